// Terminal application: program start of norva.
#include <QApplication>
#include <QProxyStyle>

#include "app/model/global.h"
#include "app/model/settings.h"
#include "app/ui/tnform.h"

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norva"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("NORVA"));
    app.setStyle(new THintPauseStyle);
    norva::LoadSettings(nullptr, true);
    if (norva::SingleInstance && norva::ActivateOtherInstance()) return 0;
    QStringList args = QApplication::arguments();
    args.removeFirst();
    norva::TTelnetForm form(args);
    form.show();
    return app.exec();
}
