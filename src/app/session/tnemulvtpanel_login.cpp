// Terminal application session: automatic login. Each chunk the host sends while the
// login is armed goes to the matcher (app/model/loginmatch.h); the steps it returns send
// the user name, the password and the after-login macro.
#include "app/session/tnemulvtpanel.h"

#include <QTimer>

#include "platform/fieldtext.h"

namespace norva {
namespace {

// The site dialog's field for the macro, as a refusal names it.
QString AfterLoginField() { return FieldName(QStringLiteral("登入後命令")); }

}  // namespace

void TTnEmulVTPanel::RunLogin(const char* buffer, int len) {
    const TLoginStep step = login_.Feed(std::string_view(buffer, len > 0 ? static_cast<size_t>(len) : 0));
    // The account is stored in Big5, as the site dialog took it; it goes out in the tab's
    // code page like the site's other texts, or not at all: then the login stops there,
    // so no password (nor the macro) lands in a prompt meant for something else.
    const QString group = QStringLiteral("自動登入");
    if (step.SendUser) {
        const auto user = TabText(Site.LoginUser.view(), FieldName(QStringLiteral("帳號"), group));
        if (!user) return login_.Disarm();
        SendBytes(*user + "\r\n");
    }
    if (step.SendPassword) {
        const auto pw = TabText(Site.LoginPassword.view(), FieldName(QStringLiteral("密碼"), group), true);
        if (!pw) return login_.Disarm();
        SendBytes(*pw + "\r\n");
    }
    if (!step.RunAfterLogin || Site.AfterLoginCmd.empty()) return;
    if (step.AfterLoginDelayMs > 0) {
        Pause(step.AfterLoginDelayMs);
        SendMacro(Site.AfterLoginCmd.str(), AfterLoginField());
        return;
    }
    // After the password, the events waiting now go first: the macro follows from the
    // event loop, outside this chunk's handler (a closed tab sends nothing).
    QTimer::singleShot(0, this, [this] { SendMacro(Site.AfterLoginCmd.str(), AfterLoginField()); });
}

}  // namespace norva
