// Terminal application form: "連接", the dialog that confirms a link before it is opened.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "app/model/urlrules.h"

namespace Ui {
class TUrlForm;
}

class QLineEdit;
class QPushButton;

namespace norva {

struct Desktop;

class TUrlForm : public QDialog {
    Q_OBJECT
public:
    // Result of every button but btnCancel; btnCancel gives kCancel.
    static constexpr int kGo = 1;
    static constexpr int kCancel = 2;

    explicit TUrlForm(QWidget* owner = nullptr);
    ~TUrlForm() override;

    QLineEdit* edUrl = nullptr;
    QPushButton *btnGo = nullptr, *btnCancel = nullptr, *btnNewIE = nullptr, *btnhttp = nullptr,
                *btnFTP = nullptr, *btntelnet = nullptr;
    bool OpenInNewBrowser = false;

    // A button's completion of the text, then closes with its result.
    void ButtonClick(TUrlButton button);

private:
    std::unique_ptr<Ui::TUrlForm> ui_;
};

// Confirms a link in the link dialog under parent and opens what it routes to: an address
// with the desktop's handler, a program with its arguments; a link it refuses, or one
// nothing opens, is said in a box.
void ConfirmAndOpenLink(Desktop& d, const std::string& link, QWidget* parent = nullptr);

}  // namespace norva
