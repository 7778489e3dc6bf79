// Terminal application: the hotkey editor "快捷鍵".
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/global.h"
#include "app/ui/desktop.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace Ui { class TScriptForm; }

namespace norva {

// Edits a copy of the hotkeys; every way of closing (Close, the close box, Escape) stores
// the copy into HotkeyList whole and saves the settings. There is no cancel.
class TScriptForm : public QDialog {
    Q_OBJECT
public:
    explicit TScriptForm(QWidget* parent, Desktop& desktop);
    ~TScriptForm() override;

    // The test send: the current tab's macro sender (nothing when the tab is gone).
    std::function<void(const std::string& macro)> SendMacro;
    // The main window's settings save, run when the editor closes.
    std::function<bool()> SaveSettings;

    struct Entry {
        std::string Caption;  // Big5
        TScriptObj Obj;
    };
    const std::vector<Entry>& Entries() const { return entries_; }

    void LoadHotkeys();
    void StoreHotkeys();
    void ScriptListClick();
    // Add and Edit refuse (naming the field) text Big5 cannot hold; false then.
    bool AddBtnClick();
    bool EditBtnClick();
    void DelBtnClick();
    void ExecBtnClick();
    void ShellBtnClick();
    void btnSelFileClick();
    void AppendKey(const char* macro);  // UpBtn .. EnterBtn

    QListWidget* ScriptList() const;
    QLineEdit* ScriptName() const;
    QLineEdit* ScriptCat() const;
    QLineEdit* ScriptTxt() const;
    QLineEdit* edURL() const;
    QPushButton* btnSelFile() const;
    QRadioButton* grString() const;
    QRadioButton* grExec() const;
    QRadioButton* grURL() const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool ReadFields(TScriptObj& obj, std::string& caption, bool keepWithoutKind);
    std::unique_ptr<Ui::TScriptForm> ui_;
    Desktop& desktop_;
    std::vector<Entry> entries_;
    bool stored_ = false;
};

}  // namespace norva
