// Platform stand-in: the sound player.
#include "platform/sound/soundsink.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

namespace norva {

struct TSoundSink::Impl {
    std::unique_ptr<QSoundEffect> effect;
    std::unique_ptr<QMediaPlayer> player;
    std::unique_ptr<QAudioOutput> output;
    QString path;  // the file started last
};

TSoundSink::TSoundSink(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {}

TSoundSink::~TSoundSink() = default;

bool TSoundSink::Play(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (OnSound) OnSound(info.absoluteFilePath());
    d_->path = info.absoluteFilePath();
    if (info.suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0) {
        if (d_->player) d_->player->stop();
        // A new effect per file: QSoundEffect loads its source once.
        d_->effect = std::make_unique<QSoundEffect>();
        d_->effect->setSource(url);
        d_->effect->play();
        return true;
    }
    if (d_->effect) d_->effect->stop();
    if (!d_->player) {
        d_->player = std::make_unique<QMediaPlayer>();
        d_->output = std::make_unique<QAudioOutput>();
        d_->player->setAudioOutput(d_->output.get());
    }
    d_->player->setSource(url);
    d_->player->play();
    return true;
}

void TSoundSink::Beep() {
    if (OnSound) OnSound(QString());
    QApplication::beep();
}

bool TSoundSink::Playing() const {
    if (d_->effect && (d_->effect->isPlaying() || d_->effect->status() == QSoundEffect::Loading))
        return true;
    return d_->player && d_->player->playbackState() == QMediaPlayer::PlayingState;
}

bool TSoundSink::Playing(const QString& path) const {
    return Playing() && d_->path == QFileInfo(path).absoluteFilePath();
}

}  // namespace norva
