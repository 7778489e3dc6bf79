// Terminal application: the site dialog "站台設定", which edits one site record.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>
#include <memory>

#include "app/model/siterecord.h"
#include "app/ui/desktop.h"
#include "shared/tcolor.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace Ui { class TAddBBSForm; }

namespace norva {

// Calling order: create, SetSite with the record to edit, pick a page of PageControl1()
// (the first; the address book opens the third, fourth or sixth), LockConnectionFields
// for a session that is not closed, exec(); on QDialog::Accepted GetSite into the
// caller's record; free the form.
//
// OK closes the dialog only when every field can be stored as typed: text Big5 cannot
// hold, a login password over 19 bytes, an SSH password over 14 bytes or a face name over
// 20 bytes is refused with a message naming the field. Text fields take no more bytes
// than their record field holds, cut at whole characters.
class TAddBBSForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddBBSForm(QWidget* parent, Desktop& desktop);
    ~TAddBBSForm() override;

    // Fills every control from rec (passwords plain).
    void SetSite(const TSiteRecord& rec);
    // Writes every field the dialog shows into rec and sets NodeKind to 2; all other
    // bytes of rec stay as they were.
    void GetSite(TSiteRecord& rec) const;

    // The caller's commands behind Button3 ("自定色彩方案", the colour-scheme dialog) and
    // Button4 ("鈴聲設置", the sound dialog). Unset: the buttons do nothing.
    std::function<void()> OnSetupAnsiColor;
    std::function<void()> OnSetupRing;

    // The pages, in order: tbHost, tbBBS, tbAutoLogin, tbSSH, tbTerm, tbFont.
    QTabWidget* PageControl1() const;
    enum Page { PageHost = 0, PageBBS, PageAutoLogin, PageSSH, PageTerm, PageFont };

    // A session that is not closed keeps where and how it connects: the address, port,
    // name, proxy switch, both login scripts, the SSH switch and the SSH version are
    // disabled.
    void LockConnectionFields();

    // The controls LockConnectionFields disables.
    QLineEdit* IPEdit() const;
    QLineEdit* PortEdit() const;
    QLineEdit* DescEdit() const;
    QCheckBox* chkUseSocksProxy() const;
    QLineEdit* ScriptEdit() const;
    QLineEdit* Script2Edit() const;
    QCheckBox* chkSSH() const;
    QGroupBox* rgSSHVer() const;

    // The handlers, as the user's actions run them. The address book runs chkISBBSClick
    // once after GetSite.
    void chkISBBSClick();
    void chkScrollBarClick();
    void BBSTypeClick();
    void cbFunKeyChange();
    void acISSSHExecute();
    void acAutoLoginExecute();
    void acUseSocksProxyExecute();
    void IPEditExit();
    void btnSetFontClick();
    void btnBackColorClick();
    void btnForeColorClick();
    void cbColorSchemeChange();
    void btnAnsiSettingClick();
    void btnRingSettingClick();

    // The message OK would show, naming the first field that cannot be stored as typed
    // (and the page holding it); empty when all can.
    QString CheckFields(int* page = nullptr, QWidget** field = nullptr) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's parts, in their order.
    void SetUpLook();
    void SetUpChoices();
    void LimitTextFields();
    void SetDefaults();
    void ConnectActions();
    void ShowFontSample();    // the sample's font and its two-line caption
    void ShowSampleColors();  // the sample's background and text colour

    struct Impl;
    std::unique_ptr<Ui::TAddBBSForm> ui_;
    std::unique_ptr<Impl> d_;
};

}  // namespace norva
