// Platform layer: a system-wide hot key (Ctrl+Alt+letter) for the program's window.
// On X11 the key is grabbed on the root window, also with Caps Lock and Num Lock on; on
// any other platform (Wayland, offscreen) there is no hot key, as if the system refused it.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

namespace norva {

class TGlobalHotkey : public QObject {
    Q_OBJECT
public:
    explicit TGlobalHotkey(QObject* parent = nullptr);
    ~TGlobalHotkey() override;  // ungrabs

    // Grabs Ctrl+Alt+`letter` ('A'..'Z'); any earlier key is ungrabbed first. False when
    // there is no hot key (not a letter, no X11, or another program holds it).
    bool Register(char letter);
    void Unregister();
    bool Registered() const;
    // Whether hot keys can exist here at all.
    static bool Available();

    std::function<void()> OnPressed;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace norva
