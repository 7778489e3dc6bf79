// Digest viewer: the main window TDigestForm (article tree, reader page, hand-over import).
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QUrl>

#include "digest/digestmodel.h"
#include "digest/digesttreeview.h"
#include "shared/filedrop.h"
#include "shared/textview.h"

namespace Ui {
class TDigestForm;
}

namespace norva {

// What the window asks of the desktop; each empty member uses the real dialog or call.
struct DigestDialogs {
    // The file a post is saved as (proposed: the suggested name); empty: cancelled.
    std::function<QString(QWidget* parent, const QString& proposed)> SaveFileName;
    std::function<bool(QWidget* parent, QFont& font)> ChooseFont;
    std::function<bool(QWidget* parent, QColor& color)> ChooseColor;
    std::function<void(QWidget* parent, const QString& text)> ShowError;
    // Opens a document with the desktop's program for it; false when nothing opened it.
    std::function<bool(const QUrl& url)> OpenUrl;
    std::function<void()> Beep;
};

// The viewer's window. Its files live in the program folder: zendrix.vst (the tree),
// zendrix.ini (settings), norva2zendrix.ini (the hand-over file), archive/ (the posts),
// Zendrix.txt (help). The tree is loaded at construction, the hand-over file imported at
// the first show, and the tree saved then, on "Save Tree", "Delete", "New Folder" and at
// close when it changed. A tree file that could not be read whole is moved aside to
// zendrix.vst.bad before anything is saved; when that fails, saving is refused. A
// settings file that cannot be read is moved aside the same way. Each is said once,
// from the event loop after the window is up. A hand-over file that cannot be read whole is moved aside as
// norva2zendrix.ini.bad with a message: after the tree holding what it held is saved,
// or at once when nothing of it could be read.
class TDigestForm : public QMainWindow {
    Q_OBJECT
public:
    // folder: the program folder (a trailing '/' is added when missing).
    explicit TDigestForm(std::string folder, DigestDialogs dialogs = {}, QWidget* parent = nullptr);
    ~TDigestForm() override;

    // Imports every batch the terminal has handed over: the hand-over file is first
    // renamed to a private name, imported from there and deleted once the tree is saved;
    // private files left by an earlier run whose save failed are imported first. Then
    // saves the tree. Runs at the first show and on each request of a second viewer.
    void ImportHandover();
    // Writes the tree file whole; reports a failure and returns false.
    bool SaveTree();

    void ShowFocusedPost();
    void ShowHelp();
    void NewFolder();
    void DeleteSelectedNodes();
    void NextPost(int step);  // +1 next sibling, -1 previous
    void SavePost();
    void CopyPost(bool selectAll);
    void ChooseFont();
    void ChooseBackColor();
    void LoadDroppedFile(const QString& path);
    void OpenStatusFile();

    TDigestModel* Model() const { return model_; }
    TDigestTreeView* Tree() const;
    TTextView* View() const;
    QLabel* TitleLabel() const { return titleLabel_; }
    QString StatusText() const;
    int PageIndex() const;
    bool AnsiMode() const;
    const std::string& Folder() const { return folder_; }
    // The tree file was unreadable and could not be set aside: saves are refused.
    bool SaveRefused() const { return saveRefused_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Parts of the constructor: the buttons' icons, the text view as designed, the tree.
    void SetUpIcons();
    void SetUpView();
    void SetUpTree();
    void LoadTree();
    void LoadSettings();
    void SaveSettings();
    void SetStatus(const QString& text);
    void FocusChanged(const QModelIndex& current);
    void ShowPage(int page);
    // Renames a hand-over file that could not be read whole aside, as
    // norva2zendrix.ini.bad (numbered), and says so; false when it could not be moved.
    bool SetAsideHandover(const std::string& file, bool imported);
    // Tells the user of a file set aside, from the event loop (after the window is up).
    void Say(const QString& text);

    std::unique_ptr<Ui::TDigestForm> ui_;
    std::string folder_;
    DigestDialogs dialogs_;
    TDigestModel* model_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    TFileDrop* fileDrop_ = nullptr;
    std::string statusFile_;             // FileName bytes behind the status text
    std::vector<std::string> imported_;  // private hand-over files imported, not yet saved
    std::set<std::string> damaged_;      // those of them that could not be read whole
    QStringList notices_;                // to be said from the event loop
    bool shown_ = false;
    bool saveRefused_ = false;
};

}  // namespace norva
