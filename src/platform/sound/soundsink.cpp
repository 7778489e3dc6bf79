// Platform layer: the sound player, over the back end module it loads on need.
#include "platform/sound/soundsink.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

#include "platform/modules.h"
#include "platform/sound/soundbackend.h"

namespace norva {

namespace {
// The module, loaded once per process and kept: each player makes its own back end.
TSoundBackEndFactory LoadFactory() {
    static TSoundBackEndFactory factory =
        reinterpret_cast<TSoundBackEndFactory>(ModuleEntry(kSoundModuleFile, kSoundFactorySymbol, "sound"));
    return factory;
}
}  // namespace

struct TSoundSink::Impl {
    std::unique_ptr<TSoundBackEnd> backEnd;
    QString path;  // the file started last
};

TSoundSink::TSoundSink(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {}

TSoundSink::~TSoundSink() = default;

bool TSoundSink::Prepare() {
    if (!d_->backEnd)
        if (TSoundBackEndFactory make = LoadFactory()) d_->backEnd.reset(make());
    return d_->backEnd != nullptr;
}

bool TSoundSink::Play(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || !Prepare()) return false;
    if (OnSound) OnSound(info.absoluteFilePath());
    d_->path = info.absoluteFilePath();
    const bool wav = info.suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0;
    d_->backEnd->Play(QUrl::fromLocalFile(info.absoluteFilePath()), wav);
    return true;
}

void TSoundSink::Beep() {
    if (OnSound) OnSound(QString());
    QApplication::beep();
}

bool TSoundSink::Playing() const { return d_->backEnd && d_->backEnd->Playing(); }

bool TSoundSink::Playing(const QString& path) const {
    return Playing() && d_->path == QFileInfo(path).absoluteFilePath();
}

}  // namespace norva
