// Terminal application: actions, menus, bars and themes.
#include "app/ui/commandbars.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <QToolButton>

#include "platform/qcodepage.h"

namespace norva {

namespace {

// Uses the view's length explicitly, so the text needs no terminating NUL and may hold embedded
// ones.
QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// A caption as an item text: '&' is no mnemonic in user texts.
QString Plain(const QString& s) {
    // Doubling each ampersand makes Qt draw it literally: a caption "A&B" becomes "A&&B" and shows
    // as "A&B" instead of underlining B as a shortcut key.
    QString out = s;
    return out.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A theme's style for the bars, keeping the program's 50 ms pause before a hint shows.
class TThemeStyle : public QProxyStyle {
public:
    explicit TThemeStyle(QStyle* base) : QProxyStyle(base) {}
    // Only the tooltip wake-up delay is replaced; every other hint comes from the wrapped theme
    // style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay) return kHintPauseMs;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

}  // namespace

// The object is parented to the window and freed with it; every registry change goes through
// OnChanged to sync, so the bound QAction follows the registry.
TCommandBars::TCommandBars(QWidget* window, TActionRegistry& registry)
    : QObject(window), window_(window), reg_(registry) {
    reg_.OnChanged = [this](Act a) { sync(a); };
}

// Clearing the hook keeps the registry from calling sync on a freed object.
TCommandBars::~TCommandBars() { reg_.OnChanged = nullptr; }

void TCommandBars::BindActions(const std::function<QIcon(Act)>& icon) {
    for (const TActionInfo& info : ActionTable()) {
        const QString name = Text(info.Name);
        QAction* a = window_ ? window_->findChild<QAction*>(name) : nullptr;
        // Records whether the window's form already had this action, which decides at the end of
        // the loop whose state wins: the form's or the registry's.
        const bool own = a != nullptr;
        if (!a) {
            a = new QAction(window_);
            a->setObjectName(name);
        }
        a->setText(Text(info.Caption));
        a->setToolTip(Text(info.Caption));
        a->setStatusTip(Text(info.Caption));
        // Either flag makes the item checkable.
        const bool checkable = (info.Flags & (afAutoCheck | afSelfFlip)) != 0;
        a->setCheckable(checkable);
        if (!info.Shortcut.empty()) {
            a->setShortcut(QKeySequence(Text(info.Shortcut)));
            // WindowShortcut limits the key to when this window is active.
            a->setShortcutContext(Qt::WindowShortcut);
        }
        if (icon) {
            const QIcon ic = icon(info.Id);
            if (!ic.isNull()) a->setIcon(ic);
        }
        const Act id = info.Id;
        connect(a, &QAction::triggered, this, [this, id, a] {
            // Undo the toolkit's own toggle: the registry flips the mark, once. (A radio
            // item is checked either way.)
            if (a->isCheckable() && ActionInfo(id).Group == 0) {
                // When triggered fires, Qt has already toggled the mark, so the negation is the
                // state before the click. It is put back with signals blocked, because otherwise
                // the changed handler below would copy the toggled state into the registry.
                const bool before = !a->isChecked();
                {
                    const QSignalBlocker block(a);
                    a->setChecked(before);
                }
                reg_.SetChecked(id, before);
            }
            reg_.Run(id);
            // Runs after the command, so any state the command changed is shown on the action too.
            sync(id);  // a radio item the toolkit unchecked is checked again
        });
        // The window's own steps may set an action's state directly; the registry follows.
        connect(a, &QAction::changed, this, [this, id, a] {
            // Changes that sync makes itself would otherwise echo back into the registry.
            if (syncing_) return;
            reg_.SetEnabled(id, a->isEnabled());
            if (a->isCheckable()) reg_.SetChecked(id, a->isChecked());
        });
        // The array is indexed by the action's id, so action() and sync find it without searching.
        actions_[static_cast<int>(id)] = a;
        // For a newly made action, the registry's state is kept instead.
        if (own) {  // the window's action keeps the state its form gave it
            reg_.SetEnabled(id, a->isEnabled());
            if (checkable) reg_.SetChecked(id, a->isChecked());
        }
        // For a window-owned action this only re-applies the state just taken; for a new one it
        // applies the registry's values.
        sync(id);
    }
}

// Returns early for ids not bound yet. The previous flag is restored rather than cleared, so a
// sync nested inside another keeps the guard up until the outer one ends. Items with their own
// text receive only the enabled state, not a check mark.
void TCommandBars::sync(Act a) {
    QAction* act = actions_[static_cast<int>(a)];
    if (!act) return;
    const bool was = syncing_;
    syncing_ = true;
    act->setEnabled(reg_.Enabled(a));
    if (act->isCheckable()) act->setChecked(reg_.Checked(a));
    syncing_ = was;
    for (auto& [id, twin] : twins_)
        if (id == a && twin) twin->setEnabled(reg_.Enabled(a));
}

// Recurses into submenus and passes onRestore down, so a Restore item works at any depth.
void TCommandBars::FillMenu(QMenu* menu, const std::vector<TBarItem>& items,
                            const std::function<void()>& onRestore) {
    for (const TBarItem& it : items) {
        switch (it.K) {
        case TBarItem::Separator: menu->addSeparator(); break;
        case TBarItem::Submenu: {
            QMenu* sub = menu->addMenu(Text(it.Text));
            FillMenu(sub, it.Items, onRestore);
            break;
        }
        case TBarItem::Restore: {
            QAction* r = menu->addAction(Text(it.Text));
            r->setObjectName(QStringLiteral("mnRestore"));
            // The Restore item becomes the menu's default action.
            menu->setDefaultAction(r);
            connect(r, &QAction::triggered, this, [onRestore] {
                if (onRestore) onRestore();
            });
            break;
        }
        case TBarItem::Action:
            if (it.Text.empty()) {
                // No text of its own: the shared QAction is added, so the menu and the bars show
                // the same object and state.
                menu->addAction(action(it.A));
            } else {
                // The separate item runs the registry directly and never carries a check mark. It
                // is kept in twins_ so that sync can enable or disable it with its action.
                QAction* twin = menu->addAction(Text(it.Text));
                const Act id = it.A;
                twin->setProperty("norvaAction", Text(ActionInfo(id).Name));
                twin->setEnabled(reg_.Enabled(id));
                connect(twin, &QAction::triggered, this, [this, id] { reg_.Run(id); });
                twins_.emplace_back(id, twin);
            }
            break;
        }
    }
}

// Clears the bar first, so calling this again rebuilds the menus rather than adding to them. No
// Restore callback is passed.
void TCommandBars::FillMenuBar(QMenuBar* bar) {
    bar->clear();
    for (const TMenuSpec& m : MainMenus()) {
        QMenu* menu = bar->addMenu(Text(m.Title));
        FillMenu(menu, m.Items);
    }
}

// Only separators and actions are placed; submenu and Restore items are skipped on a tool bar.
void TCommandBars::FillToolBar(QToolBar* bar, const std::vector<TBarItem>& items) {
    bar->clear();
    for (const TBarItem& it : items) {
        if (it.K == TBarItem::Separator)
            bar->addSeparator();
        else if (it.K == TBarItem::Action)
            bar->addAction(action(it.A));
    }
}

void TCommandBars::BuildKeyBar(QToolBar* bar, const std::vector<TKeyBarItem>& items,
                               const std::function<void(int)>& onClick) {
    // An empty bar first gets the script action as item 0, which the removal loop below always
    // leaves in place.
    QList<QAction*> existing = bar->actions();
    if (existing.isEmpty()) {
        bar->addAction(action(Act::acScript));
        existing = bar->actions();
    }
    // Painting is off while items are swapped, so the bar is not redrawn for each change.
    bar->setUpdatesEnabled(false);
    // Only objects this bar owns are freed. Shared actions are just removed. deleteLater frees
    // them once control is back in the event loop.
    for (int i = 1; i < existing.size(); ++i) {
        QAction* a = existing[i];
        bar->removeAction(a);
        // A category goes with its menu (which owns its items and its own action).
        if (QMenu* menu = a->menu(); menu && menu->parent() == bar)
            menu->deleteLater();
        else if (a->parent() == bar)
            a->deleteLater();
    }
    // onClick is captured by value, because the referenced parameter does not outlive this call.
    auto plain = [&](QObject* owner, const TKeyBarItem& item) {
        auto* a = new QAction(Plain(Big5ToUnicode(item.Caption)), owner);
        a->setToolTip(Big5ToUnicode(item.Hint));
        a->setStatusTip(Big5ToUnicode(item.Hint));
        const int entry = item.Entry;
        connect(a, &QAction::triggered, this, [onClick, entry] {
            if (onClick) onClick(entry);
        });
        return a;
    };
    for (const TKeyBarItem& item : items) {
        if (!item.IsSubmenu()) {
            bar->addAction(plain(bar, item));
            continue;
        }
        // Parenting the menu to the bar lets the next rebuild recognise it as the bar's own and
        // delete it.
        auto* menu = new QMenu(bar);
        menu->setToolTipsVisible(true);
        for (const TKeyBarItem& child : item.Children) menu->addAction(plain(menu, child));
        QAction* m = menu->menuAction();
        m->setText(Plain(Big5ToUnicode(item.Caption)));
        bar->addAction(m);
        // InstantPopup opens the menu on a plain click, since the menu's action runs no command of
        // its own.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(m)))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    bar->setUpdatesEnabled(true);
}

void TCommandBars::ApplyTheme(QMainWindow* window, TBarTheme theme) {
    const TThemeLook look = ThemeLook(theme);
    // Stripes is built on the Windows style; every other theme is built on Fusion.
    const QLatin1String styleName(theme == TBarTheme::Stripes ? "Windows" : "Fusion");
    // The docked bars: a single border or none; Office XP's flat buttons light up under
    // the pointer; Stripes paints its bars in bands.
    QString sheet = look.Border ? QStringLiteral("QToolBar { border: 1px solid palette(mid); margin: 1px; }\n")
                                : QStringLiteral("QToolBar { border: none; margin: 0px; }\n");
    if (theme == TBarTheme::OfficeXP)
        sheet += QStringLiteral("QToolBar { background: palette(base); }\n"
                                "QToolButton { border: 1px solid transparent; padding: 1px; }\n"
                                "QToolButton:hover, QToolButton:checked { background: #C1D2EE; "
                                "border: 1px solid #316AC5; }\n");
    if (theme == TBarTheme::Stripes)
        sheet += QStringLiteral("QToolBar { background: qlineargradient(spread:repeat, x1:0, y1:0, x2:0, y2:0.25, "
                                "stop:0 palette(light), stop:0.5 palette(light), stop:0.5 palette(button), "
                                "stop:1 palette(button)); }\n");
    // Only bars that are direct children of the window are themed.
    for (QToolBar* bar : window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        // The previous theme style is found by name and deleted only after the new one is set,
        // since the bar uses it until then. If the style cannot be created, the bar keeps its old
        // style but still gets the new sheet.
        QStyle* old = bar->findChild<QStyle*>(QStringLiteral("norvaThemeStyle"), Qt::FindDirectChildrenOnly);
        if (QStyle* base = QStyleFactory::create(styleName)) {
            auto* style = new TThemeStyle(base);
            style->setObjectName(QStringLiteral("norvaThemeStyle"));
            // Parented to the bar, the style is freed with it; QProxyStyle takes ownership of the
            // base style.
            style->setParent(bar);
            bar->setStyle(style);
            delete old;
        }
        bar->setProperty("norvaTheme", QLatin1String(look.Name.data()));
        bar->setProperty("norvaStretch", look.Stretch);
        bar->setSizePolicy(look.Stretch ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                           bar->sizePolicy().verticalPolicy());
        bar->setStyleSheet(sheet);
    }
    // The top dock's bound lines: a line round the menu bar's side of the dock.
    if (QMenuBar* menu = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        menu->setStyleSheet(look.BoundLines
                                ? QStringLiteral("QMenuBar { border: 1px solid palette(mid); }")
                                : QString());
    window->setProperty("norvaBoundLines", look.BoundLines);
}

}  // namespace norva
