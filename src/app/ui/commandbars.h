// Terminal application: the main window's commands as Qt actions, run through the one
// action registry, and the menus, bars and themes that show them.
#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/model/actions.h"
#include "app/model/userkeys.h"

class QAction;
class QIcon;
class QMainWindow;
class QMenu;
class QMenuBar;
class QToolBar;

namespace norva {

// How long the pointer rests on an item before its hint shows.
constexpr int kHintPauseMs = 50;

class TCommandBars : public QObject {
    Q_OBJECT
public:
    TCommandBars(QWidget* window, TActionRegistry& registry);
    ~TCommandBars() override;

    // Takes the window's own action of each name (a child QAction "acCopy") or makes
    // it; captions, shortcuts and icons are set, and every trigger runs the registry
    // (the toolkit's own toggle is undone first, so a check mark flips once).
    void BindActions(const std::function<QIcon(Act)>& icon = {});
    QAction* action(Act a) const { return actions_[static_cast<int>(a)]; }

    // Fills a menu, bar or context menu with items; a menu text of its own is an item of
    // its own that runs the action and is enabled with it. Restore items call onRestore.
    void FillMenu(QMenu* menu, const std::vector<TBarItem>& items,
                  const std::function<void()>& onRestore = {});
    void FillMenuBar(QMenuBar* bar);
    void FillToolBar(QToolBar* bar, const std::vector<TBarItem>& items);

    // The user key bar: everything after the first item removed, then the hotkeys (the
    // first item, the hotkey editor's button, is put there when the bar is empty).
    // onClick receives the hotkey's entry in the list.
    void BuildKeyBar(QToolBar* bar, const std::vector<TKeyBarItem>& items,
                     const std::function<void(int entry)>& onClick);

    // The theme's look on the window's docked bars: style, borders, stretch and the dock's
    // bound lines.
    static void ApplyTheme(QMainWindow* window, TBarTheme theme);

    // The registry's state onto the actions (run after changes; the registry reports
    // changes itself).

private:
    void sync(Act a);

    QPointer<QWidget> window_;
    TActionRegistry& reg_;
    std::array<QAction*, kActionCount> actions_{};
    bool syncing_ = false;  // the registry is being copied onto the actions
    // Items with their own text, per action.
    std::vector<std::pair<Act, QPointer<QAction>>> twins_;
};

}  // namespace norva
