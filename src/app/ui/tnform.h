// Terminal application: the main window TTelnetForm — the tab strip with one session a
// tab, the current session's bookkeeping, opening, reusing, switching and closing tabs,
// fitting the window to the terminal and the font to the window, and the shut-down order.
//
// The operations are spread over files by concern: tnform.cpp (creation, show, the
// settings seam), tnform_tabs.cpp (tabs and sessions), tnform_fit.cpp (fitting),
// tnform_actions.cpp (the session commands, the address book and the site dialog, and
// their update events), tnform_commands.cpp
// (the action list driving menus, bars and keys; function-key commands, the key bar,
// help, keyboard and font), tnform_timers.cpp (blink, keep-alive, away mode),
// tnform_close.cpp (closing tabs and the window), tnform_keys.cpp (the key preview),
// tnform_dialogs.cpp (the small dialogs and tool windows), tnform_docks.cpp (where the
// bars sit), tnform_tray.cpp (the tray, balloons, the bell's sound, the activation hot
// key), tnform_instance.cpp (start targets and the hand-over from a second start),
// tnform_reader.cpp (the article reader following the current tab, and the capture
// commands).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/model/actions.h"
#include "app/model/notices.h"
#include "app/model/settings.h"
#include "app/model/siterecord.h"
#include "app/session/tabimage.h"
#include "app/ui/desktop.h"
#include "term/funckeys.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;

namespace Ui { class TTelnetForm; }

namespace norva {

class TAddBBSForm;
class TTnEmulVTPanel;
class TCommandBars;
class TSoundSink;

class TGlobalHotkey;
class TTrayNotice;

class TTelnetForm : public QMainWindow, public SettingsWindow {
    Q_OBJECT
public:
    // args: the command line after the program name (the first one is the start target).
    explicit TTelnetForm(Desktop& desktop, QStringList args = {}, QWidget* parent = nullptr);
    ~TTelnetForm() override;
    // The desktop this window and the dialogs it opens reach.
    Desktop& GetDesktop() const { return desktop_; }

    // --- the window's state (SettingsLoaded, CurrentSite and the sound files are the
    // settings seam's) ------------------------------------------------------------------
    // The client size the font fit scales the base font size from.
    int32_t BaseWidth() const { return baseWidth_; }
    int32_t BaseHeight() const { return baseHeight_; }
    // The tab page of the last message balloon shown at the tray icon (nullptr: none, or
    // the page is gone).
    QWidget* BalloonSheet() const { return balloonSheet_; }

    // --- operations -------------------------------------------------------------------
    void ResetPalettes();
    // Opens CurrentSite in the current tab (when its session is closed) or a new one.
    void ConnectSite();
    QWidget* NewSessionTab(const std::string& name);
    // Binds a tab's panel to a site; opens no connection.
    void StartSession(QWidget* sheet, const TSiteRecord& site);
    // The panel of the active tab (nullptr without one); it becomes the current one.
    TTnEmulVTPanel* GetCurrentPanel();
    void UpdateSessionActions();
    void ShowSessionState();
    bool CloseCurrentTab();
    void ResetLastTab();
    bool CloseAllTabs();
    void NextTab();
    // Writes CurrentSite back into the address book file.
    void StoreCurrentSite();
    // keepOnScreen: a window the fit takes past the screen's edge is moved back onto it.
    void FitWindowToTerminal(bool growOnly, bool keepOnScreen = false);
    void FitFontToWindow();
    // Sends text unchanged (no macro escapes) to the current session when connected.
    void SendText(std::string_view text);

    // --- handlers -----------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormActivate();
    // The key preview: true when the key was used up here (it never is: keys go on).
    bool FormKeyDown(int key, Qt::KeyboardModifiers mods);
    void FormKeyPress();
    void FormResize();
    bool FormCloseQuery();
    void FormDestroy();
    void TermPageChange();
    void TermPageResize() override;
    void TermPageButtonDblClk(int index);
    void TermPageRButtonDown(const QPoint& pos);

    // The session commands bound here.
    void acConnectExecute();
    void acDisConnectExecute();
    void acAddrBookExecute();
    void acQuickConnectExecute();
    void acSetCurHostExecute();
    // Binds a site dialog's colour-scheme and sound buttons to this window's commands
    // (the dialog of the current tab and those the address book opens).
    void BindSiteDialog(TAddBBSForm& dlg);
    void acCloseCurTabExecute();
    void acExitExecute();
    // The update events of acConnect/acDisConnect and acCloseCurTab, run together on a
    // short coalescing timer (RequestActionUpdate) and at a steady pace while idle.
    void acConnectUpdate();
    void acCloseCurTabUpdate();
    void RequestActionUpdate();

    // --- commands (tnform_commands.cpp) -------------------------------------------------
    // The action list: every menu item, button, key and program step runs through it.
    TActionRegistry& Actions() { return actions_; }
    QAction* ActionOf(Act a) const;
    // Runs an action as a menu would (update, enabled test, auto-check flip, handler).
    bool RunAction(Act a) { return actions_.Run(a); }
    // A function key's command, from the tab's panel.
    void FuncAction(TTnEmulVTPanel* sender, const TFuncKey& key);
    void BuildUserKeyBar();
    // A click on the key bar's item for entry `entry` of HotkeyList.
    void UserKeyClick(int entry);
    void acHelpExecute(const char* page);
    void acSetupKeyboardExecute();
    void acFontExecute();
    void acFullReadExecute();   // the article reader's commands
    void acFullRead2Execute();
    // The menu bar's, tool bar's, tab menu's and tray menu's items; TrayPop's default
    // item restores the window.
    QMenu* TrayPop() const { return trayPop_; }
    void ApplyTheme(TBarTheme theme);

    // --- timers (tnform_timers.cpp) --------------------------------------------------------
    void BlinkMsgTimer();
    void Timer2Timer();
    void AutoAwayTitmerTimer();
    void SetAutoReplyAll(bool value);
    QTimer* MsgTimer() const { return msgTimer_; }
    QTimer* KeepAliveTimer() const { return timer2_; }
    QTimer* AutoAwayTitmer() const { return autoAwayTimer_; }
    // Whether an idle source answered when the watch started (HookReply itself is left
    // as the user set it).
    bool IdleWatchAvailable() const { return idleWatchAvailable_; }
    // Auto-reply was switched on by idleness, not by hand (the idle watch's own record).
    bool AutoAwayActive() const { return away_.AutoAwayActive; }
    // The idle watch's source: the tick of the last user input (false: no source
    // answers) and the tick it is compared with (none: the system's). The platform's idle
    // source and tick unless replaced.
    void SetIdleSource(std::function<bool(uint32_t& tick)> lastUserInput, std::function<uint32_t()> tickNow = {});

    // --- what the tabs, the tray and the dialogs ask of the window -------------------
    void SessionMoreBeep(TTnEmulVTPanel* sender);
    void AppActivate();
    void ResetTrayIcon();
    void OpenTarget(const std::string& text);
    // A command-line text: opened as its Big5 bytes; one that Big5 cannot hold names no
    // address or site, so the current site gets its defaults and nothing opens.
    void OpenTargetText(const QString& text);
    bool FindSiteByName(const std::string& name);
    void SetupAnsiColor();
    void SetupRing();
    void SetReaderPanel(TTnEmulVTPanel* panel);

    // --- tray, notices, hot key (tnform_tray.cpp) ----------------------------------------
    // Restores the window from the notification area (the tray menu's default item).
    void mnRestoreClick();
    // A balloon at the tray icon for a message on a tab, only while in the tray.
    void ShowMessageBalloon(QWidget* sheet, const QString& title, const QString& text);
    void BeepCheckTimerTimer();
    // The activation hot key was pressed.
    void HotKeyPressed();
    TTrayNotice* TnTrayIcon() const { return tray_; }
    TSoundSink* MediaPlayer1() const { return sound_; }
    TGlobalHotkey* ActivateHotKey() const { return hotkey_; }
    QTimer* BeepCheckTimer() const { return beepCheckTimer_; }

    // --- a second start's hand-over (tnform_instance.cpp) ------------------------------
    // The answer to a second start's question: the instance-reply value while
    // SingleInstance is on, else 0.
    uint32_t QueryInstance() const;
    // Says in the status bar, once the window is up, that a second start will not hand
    // over to this window (and why).
    void SayHandOverOff(const QString& why);
    // A second start's command line: opened once the window was first shown and no
    // modal dialog is open, then the window comes forward.
    void PassCommandLine(const QString& text);
    int PendingTargets() const { return static_cast<int>(pendingTargets_.size()); }

    // --- the settings seam -----------------------------------------------------------------
    int WindowTop() const override;
    int WindowLeft() const override;
    int WindowWidth() const override;
    int WindowHeight() const override;
    void SetWindowTopLeft(int top, int left) override;
    bool IsMaximized() const override;
    void MaximizeWindow() override;
    bool ActionChecked(SavedAction a) const override;
    void SetActionChecked(SavedAction a, bool checked) override;
    DockPlace BarDockPlace(SavedBar bar) const override;
    void SetBarDockPlace(SavedBar bar, const DockPlace& place) override;
    void ShowBarsByActions() override;
    int CurrentTheme() const override;
    void ExecuteThemeAction(int theme) override;
    void RegisterActivateHotKey() override;
    void SetIdleTimerEnabled(bool on) override;
    void StartIdleWatch() override;
    void StopIdleWatch() override;
    void ApplyMiniToTray() override;
    void BuildFirstTab() override;
    void SetStatusPanelText(int panel, std::string_view text) override;
    void ShowFileNotice(const std::string& text) override;

    // --- parts, for the other files and tests ---------------------------------------------
    QTabWidget* TermPage() const;
    QStatusBar* StatusBar1() const;
    QLabel* StatusPanel(int i) const { return statusPanels_[i]; }
    QToolBar* ToolBar2() const;
    QToolBar* UserDefineKeyBar() const;
    QMenu* PopupMenu1() const { return popupMenu1_; }
    QMenuBar* TBToolbar1() const;
    QAction* acConnect() const;
    QAction* acDisConnect() const;
    QAction* acAddrBook() const;
    QAction* acQuickConnect() const;
    QAction* acSetCurHost() const;
    QAction* acCloseCurTab() const;
    QAction* acExit() const;
    QAction* acAutoAdjust() const;
    QAction* acMouseOP() const;
    QAction* acAnsiCopy() const;
    QAction* acAutoCopyClipboard() const;
    QAction* acAutoReply() const;
    QAction* Action(SavedAction a) const;
    // The panel of a tab page (its only control), nullptr for none.
    static TTnEmulVTPanel* PanelOf(QWidget* sheet);

signals:
    // The window's close was accepted: the program ends, and its input windows with it.
    void Closed();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindActions();
    void BindCommands();
    // Its parts: the handlers by menu, then the bars built from the table.
    void BindFileAndEditCommands();
    void BindViewCommands();
    void BindToolAndOptionCommands();
    void BuildCommandBars();
    void BindTimers();
    void BindBarVisibility(QToolBar* bar, Act action);
    // The bars' places (tnform_docks.cpp).
    QToolBar* BarOf(SavedBar bar) const;
    DockPlace PlaceFromLayout(QToolBar* tb) const;
    void ArrangeBars();
    void TrackBarPlaces();
    void BuildStatusBar();
    void BindPanel(TTnEmulVTPanel* panel);
    void ShowTabImage(TTnEmulVTPanel* panel, TTabImage image);
    void SetSheetImage(QWidget* sheet, TTabImage image);
    void ApplicationTitle(const QString& title);
    void FreeSheet(QWidget* sheet);
    void FitWindowOnce(bool growOnly, bool keepOnScreen);
    void CreateNotices();
    void WindowStateChanged();
    void OpenPendingTargets();

    std::unique_ptr<Ui::TTelnetForm> ui_;
    Desktop& desktop_;
    int32_t baseHeight_ = 384, baseWidth_ = 648, baseFontSize_ = 12;
    bool creatingTab_ = false;           // NewSessionTab runs: page changes are not followed
    QPointer<QWidget> balloonSheet_;     // see BalloonSheet
    QPointer<QWidget> currentSheet_;     // the page and panel of the tab last made current
    QPointer<TTnEmulVTPanel> currentPanel_;
    std::function<bool(uint32_t& tick)> lastUserInput_;   // see SetIdleSource
    std::function<uint32_t()> tickNow_;
    QStringList args_;
    std::array<QLabel*, 3> statusPanels_{};
    QMenu* popupMenu1_ = nullptr;
    QTimer* updateTimer_ = nullptr;   // one pending run of the update events
    QTimer* idleUpdate_ = nullptr;    // the steady pace of the update events
    bool pageResizePending_ = false;
    bool targetOpened_ = false;       // the start target opens at the first show only
    TBarTheme theme_ = TBarTheme::Default;
    TTrayNotice* tray_ = nullptr;
    TSoundSink* sound_ = nullptr;
    TGlobalHotkey* hotkey_ = nullptr;
    QTimer* beepCheckTimer_ = nullptr;
    QTimer* pendingTimer_ = nullptr;   // waits for a modal dialog to close
    QStringList pendingTargets_;        // hand-overs not opened yet
    bool movingBar_ = false;          // a bar is being moved between docks
    // Each bar's place as last given or last seen shown (the tool bar, the key bar).
    std::array<DockPlace, 2> barPlaces_{{{1, 0, 1}, {1, 464, 1}}};
    TActionRegistry actions_;
    TCommandBars* bars_ = nullptr;
    QMenu* trayPop_ = nullptr;
    QTimer* msgTimer_ = nullptr;
    QTimer* timer2_ = nullptr;
    QTimer* autoAwayTimer_ = nullptr;
    TAutoAway away_;
    bool idleWatchAvailable_ = false;
    // The keep-alive's view of each terminal's sends, on the monotonic clock.
    std::vector<std::pair<QPointer<QObject>, TSendWatch>> sendWatches_;
};

}  // namespace norva
