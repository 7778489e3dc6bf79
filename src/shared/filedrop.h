// Shared views: accepts local files dropped from the desktop onto one widget.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace norva {

// Watches the drop control through an event filter: drags that carry local files are
// accepted, and each drop fills Files (full paths, in the order the desktop gave them;
// links that are not local files are left out) and fires OnDrop once. The control is
// not owned; when it is destroyed first, the component simply has none.
class TFileDrop : public QObject {
    Q_OBJECT
public:
    explicit TFileDrop(QObject* owner = nullptr);
    ~TFileDrop() override;

    const QStringList& Files() const { return files_; }
    int FileCount() const { return static_cast<int>(files_.size()); }

    bool EnableDrop() const { return enableDrop_ && control_; }
    // Ignored while there is no drop control.
    void SetEnableDrop(bool on);

    QWidget* DropControl() const { return control_; }
    // Watches control (unwatching the one before) and enables dropping; null stops
    // watching and disables it. The same control again changes nothing.
    void SetDropControl(QWidget* control);

    std::function<void(TFileDrop* sender)> OnDrop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Unhook();

    QStringList files_;
    bool enableDrop_ = false;
    QPointer<QWidget> control_;
    bool hadAcceptDrops_ = false;
};

}  // namespace norva
