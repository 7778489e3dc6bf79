// Terminal application: program start of norva.
#include <QApplication>
#include <QProxyStyle>

#include <cstdio>

#include "app/model/global.h"
#include "app/model/settings.h"
#include "app/model/targets.h"
#include "app/ui/aread.h"
#include "app/ui/instance.h"
#include "app/ui/tnform.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/singleinstance/singleinstance.h"

namespace {
// Tool tips show after 50 ms.
class THintPauseStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return 50;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};
}  // namespace

int main(int argc, char** argv) {
    // Arguments after "--" are start targets only: the toolkit never reads them as options.
    norva::TStartArgs start = norva::SplitStartArgs(argc, argv);
    int toolkitArgc = static_cast<int>(start.ToolkitArgv.size()) - 1;
    QApplication app(toolkitArgc, start.ToolkitArgv.data());
    QApplication::setApplicationName(QStringLiteral("norva"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("NORVA"));
    app.setStyle(new THintPauseStyle);
    norva::LoadDesktopLanguage(app);
    norva::LoadSettings(nullptr, true);
    const QStringList targets = norva::StartTargets(QApplication::arguments(), start.AfterDashes);

    norva::TSingleInstance channel(QString::fromStdString(norva::ProgramFolder()), nullptr, QStringLiteral("norva"));
    const QString text = norva::HandOverText(targets, QApplication::applicationFilePath());
    switch (norva::ActivateOtherInstance(channel, norva::SingleInstance, text)) {
    case norva::THandOver::Taken: return 0;
    case norva::THandOver::NotTaken:
        std::fprintf(stderr, "norva: the running norva did not take the command line\n");
        return 1;
    case norva::THandOver::Start: break;
    }
    norva::TTelnetForm form(targets);
    norva::TAnsiReadForm reader;  // the article reader, hidden until a capture shows it
    norva::ServeInstance(channel, form);
    form.show();
    return app.exec();
}
