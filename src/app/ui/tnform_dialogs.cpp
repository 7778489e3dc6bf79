// Terminal application: the small dialogs and tool windows opened from the main window.
#include "app/ui/tnform_dialogs.h"

#include <QPushButton>

#include "app/model/global.h"
#include "app/model/options.h"
#include "app/model/settings.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/dialogs/about.h"
#include "app/ui/dialogs/ansischeme.h"
#include "app/ui/dialogs/memounit.h"
#include "app/ui/dialogs/msglogform.h"
#include "app/ui/dialogs/optset.h"
#include "app/ui/dialogs/qconn.h"
#include "app/ui/dialogs/ringscheme.h"
#include "app/ui/dialogs/script.h"
#include "app/ui/dialogs/uproxy.h"
#include "app/ui/tnform.h"
#include "platform/fieldtext.h"
#include "shared/qtbinding.h"

namespace norva::dialogs {

namespace {

// When the desktop has no ShowError callback set, a failed write is not reported to the user.
void ReportSaveFailure(TTelnetForm& form, const std::string& why) {
    if (form.GetDesktop().ShowError)
        form.GetDesktop().ShowError(&form, QStringLiteral("NORVA"),
                               QStringLiteral("設定檔無法寫入：%1").arg(QString::fromStdString(why)));
}


// The reason that SaveSettings writes into why is shown only on failure. The bool result goes back
// to the caller, so the options and script dialogs can tell a failed save.
bool Save(TTelnetForm& form) {
    std::string why;
    if (SaveSettings(form, &why)) return true;
    ReportSaveFailure(form, why);
    return false;
}

}  // namespace

void QuickConnect(TTelnetForm& form) {
    // The dialog is looked up by object name among the window's children. It is made only the
    // first time and then reused, so its fields carry over from one run to the next.
    auto* qc = form.findChild<TQuickConnectForm*>(QStringLiteral("QuickConnectForm"));
    if (!qc) {
        qc = new TQuickConnectForm(&form, form.GetDesktop());
        qc->setObjectName(QStringLiteral("QuickConnectForm"));
        // Capturing form by reference holds because the dialog is found as one of form's children
        // and so ends with it.
        qc->BookNotice = [&form](const QString& text) {
            if (form.GetDesktop().ShowError) form.GetDesktop().ShowError(&form, QStringLiteral("NORVA"), text);
        };
    }
    // Only an accepted dialog replaces CurrentSite and connects. Cancelling leaves the current
    // site as it was.
    if (RunDialog(form.GetDesktop(), *qc) != QDialog::Accepted) return;
    form.CurrentSite = qc->Site;
    form.ConnectSite();
}

void SocksProxy(TTelnetForm& form) {
    TTnEmulVTPanel* panel = form.GetCurrentPanel();
    if (!panel) return;
    // The dialog works on the current tab's site proxy slot. With no tab open, nothing is shown.
    TProxyForm dlg(panel->GetSite().ProxySlot, &form, form.GetDesktop());
    RunDialog(form.GetDesktop(), dlg);
}

void SetupAnsiColor(TTelnetForm& form) {
    TTnEmulVTPanel* panel = form.GetCurrentPanel();
    if (!panel) return;
    Tansischemeform dlg(&form, form.GetDesktop());
    dlg.LoadSchemes(form.CurrentSite.ColorScheme);
    if (RunDialog(form.GetDesktop(), dlg) != QDialog::Accepted) return;
    dlg.ApplyToPalettes();
    // The current terminal takes its site's scheme at once; others at their next start.
    int scheme = form.CurrentSite.ColorScheme;
    // An index out of range, such as -1 or kPaletteCount, falls back to palette 0, so
    // ShowColorScheme always gets a valid palette.
    if (scheme < 0 || scheme >= kPaletteCount) scheme = 0;
    panel->ShowColorScheme(scheme);
}

void SetupRing(TTelnetForm& form) {
    TRingForm dlg(&form, form.GetDesktop());
    // The three file names travel as button texts. They are read back only on accept, so
    // cancelling keeps the old ones.
    dlg.btnSelFile1()->setText(QString::fromStdString(form.WaveFile1));
    dlg.btnSelFile2()->setText(QString::fromStdString(form.WaveFile2));
    dlg.btnSelFile3()->setText(QString::fromStdString(form.MsgFile));
    if (RunDialog(form.GetDesktop(), dlg) != QDialog::Accepted) return;
    form.WaveFile1 = dlg.btnSelFile1()->text().toStdString();
    form.WaveFile2 = dlg.btnSelFile2()->text().toStdString();
    form.MsgFile = dlg.btnSelFile3()->text().toStdString();
}

void ExecPath(TTelnetForm& form) {
    TToolsPathForm dlg(&form, form.GetDesktop());
    dlg.btnSelFile()->setText(QString::fromStdString(FtpApp));
    // The global FtpApp changes only when the dialog is accepted.
    if (RunDialog(form.GetDesktop(), dlg) == QDialog::Accepted) FtpApp = dlg.btnSelFile()->text().toStdString();
}

void OptSet(TTelnetForm& form) {
    TOptSetForm dlg(&form, form.GetDesktop());
    dlg.SetOptions(CurrentOptions());
    if (RunDialog(form.GetDesktop(), dlg) != QDialog::Accepted) return;
    // ApplyOptions reaches the window only through these hooks.
    OptionHooks h;
    h.SetAutoAwayTimer = [&form](bool on) { form.SetIdleTimerEnabled(on); };
    h.StartIdleWatch = [&form] { form.StartIdleWatch(); };
    h.StopIdleWatch = [&form] { form.StopIdleWatch(); };
    h.RegisterActivateHotKey = [&form] { form.RegisterActivateHotKey(); };
    h.SetTray = [&form](bool) { form.ApplyMiniToTray(); };
    h.ApplyToCurrentTab = [&form] {
        TTnEmulVTPanel* panel = form.GetCurrentPanel();
        if (!panel) return;
        panel->SetSingleCharPaint(SingleCharPaint);
        panel->SetAutoReplyText(AutoReplyText);
        // Default bold is applied only to BBS tabs. Other tabs keep their own setting.
        if (panel->GetSite().IsBBS) panel->SetDefaultBold(DefaultHighlight);
        panel->Repaint();
    };
    // A failed save shows its reason here and returns false to ApplyOptions.
    h.SaveSettings = [&form] { return Save(form); };
    ApplyOptions(dlg.GetOptions(), h);
}

void About(TTelnetForm& form) {
    TAboutForm dlg(&form);
    RunDialog(form.GetDesktop(), dlg);
}

void Script(TTelnetForm& form) {
    TScriptForm dlg(&form, form.GetDesktop());
    // A QPointer is used so that, if the tab closes while the dialog is open, a macro is dropped
    // instead of going to a deleted panel.
    QPointer<TTnEmulVTPanel> panel = form.GetCurrentPanel();
    dlg.SendMacro = [panel](const std::string& macro) {
        if (panel) panel->SendMacro(macro, FieldName(QStringLiteral("鍵值")));
    };
    dlg.SaveSettings = [&form] { return Save(form); };
    RunDialog(form.GetDesktop(), dlg);
    // The key bar is rebuilt whatever the dialog's result, since the dialog may have saved keys
    // through SaveSettings.
    form.BuildUserKeyBar();
}

void InputWnd(TTelnetForm& form) {
    // The window has no parent relation with the memo, so its lifetime is tied by hand below. The
    // callbacks go through a QPointer: once the window is gone, the code page falls back to Big5
    // and sending does nothing.
    auto* memo = new TMemoForm(form.GetDesktop());
    QPointer<TTelnetForm> owner(&form);
    memo->TabCodePage = [owner] {
        TTnEmulVTPanel* panel = owner ? owner->GetCurrentPanel() : nullptr;
        return panel ? panel->TextCodePage() : CodePage::Big5;
    };
    memo->SendText = [owner](const std::string& bytes) {
        if (owner) owner->SendText(bytes);
    };
    // It ends with the main window: closed when the window's close is accepted, and
    // freed with the window at the latest.
    QObject::connect(&form, &TTelnetForm::Closed, memo, &QWidget::close);
    // The memo is the connection's context, so if the memo was already deleted, the connection is
    // gone and no second delete happens.
    QObject::connect(&form, &QObject::destroyed, memo, [memo] { delete memo; });
    memo->setWindowIcon(form.windowIcon());
    // The window's top-left corner is placed so that its centre lands on the centre of the main
    // window's frame.
    memo->move(form.frameGeometry().center() - memo->rect().center());
    memo->show();
}

void MsgLog(TTelnetForm& form) {
    TTnEmulVTPanel* panel = form.GetCurrentPanel();
    // Only BBS tabs have a message log. For any other tab, or with no tab, the command does
    // nothing.
    if (!panel || !panel->GetSite().IsBBS) return;
    TMsgLogForm dlg(&form, form.GetDesktop());
    dlg.ShowLog(panel->GetMsgList());
    RunDialog(form.GetDesktop(), dlg);
}

}  // namespace norva::dialogs

namespace norva {

// The window's own small-dialog commands: quick connect, and the site dialog's
// colour-scheme and sound buttons.
void TTelnetForm::acQuickConnectExecute() { dialogs::QuickConnect(*this); }
// These window members only forward to the dialogs functions with the window itself.
void TTelnetForm::SetupAnsiColor() { dialogs::SetupAnsiColor(*this); }
void TTelnetForm::SetupRing() { dialogs::SetupRing(*this); }

}  // namespace norva
