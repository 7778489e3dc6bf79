// Terminal application: the program start of norva.
#include "app/ui/programstart.h"

#include <QApplication>
#include <QProxyStyle>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/model/global.h"
#include "platform/owntexts.h"
#include "app/model/settings.h"
#include "app/model/targets.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "app/ui/instance.h"
#include "app/ui/tnform.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/singleinstance/singleinstance.h"
#include "platform/startsteps.h"

namespace norva {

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

int RunNorva(int argc, char** argv) {
    // Arguments after "--" are start targets only: the toolkit never reads them as options.
    TStartArgs start = SplitStartArgs(argc, argv);
    int toolkitArgc = static_cast<int>(start.ToolkitArgv.size()) - 1;
    QApplication app(toolkitArgc, start.ToolkitArgv.data());
    QApplication::setApplicationName(QStringLiteral("norva"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("NORVA"));
    app.setStyle(new THintPauseStyle);
    StartStep("toolkit");
    LoadDesktopLanguage(app);
    StartStep("translations");
    LoadSettings(nullptr, true);
    const QStringList targets = StartTargets(QApplication::arguments(), start.AfterDashes);
    StartStep("settings pre-pass");

    TSingleInstance channel(QString::fromStdString(ProgramFolder()), nullptr, QStringLiteral("norva"));
    const QString text = HandOverText(targets, QApplication::applicationFilePath());
    switch (ActivateOtherInstance(channel, SingleInstance, text)) {
    case THandOver::Taken: return 0;
    case THandOver::NotTaken:
        std::fprintf(stderr, "%s\n", owntext::CommandLineNotTaken);
        return 1;
    case THandOver::Start: break;
    }
    StartStep("hand-over");
    TTelnetForm form(TheDesktop(), targets);
    StartStep("main window made");
    ServeInstance(channel, form);
    // The program ends with its main window, also one closed from the tray menu while it
    // is hidden there: the toolkit ends the event loop only when the last shown window
    // closes.
    QObject::connect(&form, &TTelnetForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form.show();
    StartStep("main window shown");
    // The article reader stays hidden until a capture shows it: it is made once the main
    // window is on the screen, at the event loop's first turn, before any command can
    // reach it.
    std::unique_ptr<TAnsiReadForm> reader;
    QTimer::singleShot(0, &form, [&reader, &form] {
        reader = std::make_unique<TAnsiReadForm>();
        form.SetReaderPanel(form.GetCurrentPanel());  // the tab in front, made before it
        StartStep("article reader made");
    });
    return app.exec();
}

}  // namespace norva
