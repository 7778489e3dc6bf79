// SSH login dialog: asks for the user name and password of an SSH connection.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui { class TSSHAuthForm; }

namespace norva {

// The modal "SSH Authentication" dialog. Result 1 is OK, 2 Cancel (also Escape).
// Enter moves to the next control, and on edPass is OK; Down and Up move to the next and
// previous control. No button is a default button. OK closes the dialog only when Big5
// holds what both fields hold: otherwise a box names the field (a password's characters
// are never shown) and the dialog stays open on it, so nothing typed goes out changed.
class TSSHAuthForm : public QDialog {
    Q_OBJECT
public:
    explicit TSSHAuthForm(QWidget* parent = nullptr);
    ~TSSHAuthForm() override;

    QLabel* lblsite() const;
    QLineEdit* edUser() const;
    QLineEdit* edPass() const;
    QPushButton* OKBtn() const;
    QPushButton* CancelBtn() const;

    // Focus edPass when focusPassword, else edUser (applied when shown).
    void SetFocusPassword(bool focusPassword);

    // What was typed, as Big5 bytes, once the dialog closed as OK.
    const std::string& UserBytes() const { return userBytes_; }
    const std::string& PasswordBytes() const { return passwordBytes_; }
    // Clears the typed password from the field and from PasswordBytes.
    void WipePassword();

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool FormKeyPress(QKeyEvent* key);
    bool FormKeyDown(QKeyEvent* key);
    void TryOk();

    std::unique_ptr<Ui::TSSHAuthForm> ui_;
    bool focusPassword_ = false;
    std::string userBytes_, passwordBytes_;
};

}  // namespace norva
