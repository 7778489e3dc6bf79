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
    if (step.SendUser) SendBytes(Site.LoginUser.str() + "\r\n");
    if (step.SendPassword) SendBytes(Site.LoginPassword.str() + "\r\n");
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
