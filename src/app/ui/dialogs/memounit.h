// Terminal application: the input window "輔助輸入窗", a free text area sent to the current tab.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ui/desktop.h"
#include "platform/codepage.h"

class QPlainTextEdit;

namespace Ui { class TMemoForm; }

namespace norva {

// A top-level window of its own, freed when closed; any number may be open.
class TMemoForm : public QWidget {
    Q_OBJECT
public:
    explicit TMemoForm(Desktop& desktop);
    ~TMemoForm() override;

    // The current tab's code page, and the main window's sender (nothing when the tab is
    // not connected).
    std::function<CodePage()> TabCodePage;
    std::function<void(const std::string& bytes)> SendText;

    // Loads a text file (lines split at CR LF, LF or CR), decoded in the tab's code page.
    bool LoadFile(const QString& path);
    void btnOpenClick();
    // The text with CR LF between lines, encoded in the tab's code page; characters the
    // code page lacks are refused with a message naming them, and nothing is sent.
    void btnSendClick();
    // Rewrites the text wrapped at WrapLen with CR LF breaks; nothing is sent. Text the
    // code page cannot hold is refused as Send refuses it, and stays as it is.
    void btnWrapClick();
    // The bytes Send would send; empty optional when a character cannot be encoded (the
    // refusal then in *why).
    std::optional<std::string> EncodedText(QString* why = nullptr) const;

    QPlainTextEdit* Memo1() const;

private:
    CodePage Page() const { return TabCodePage ? TabCodePage() : CodePage::Big5; }
    std::optional<std::string> TextOrRefuse();
    std::unique_ptr<Ui::TMemoForm> ui_;
    Desktop& desktop_;
};

}  // namespace norva
