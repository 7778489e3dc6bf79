// Terminal application session: the panel's construction, site application and connect
// sequence.
#include "app/session/tnemulvtpanel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>

#include "app/model/siteapply.h"
#include "app/session/desktopseam.h"
#include "platform/fieldtext.h"
#include "platform/qcodepage.h"
#include "platform/files.h"
#include "platform/fonts/fontalias.h"
#include "shared/qtbinding.h"
#include "term/tnemulvt.h"

namespace norva {

TTnEmulVTPanel::TTnEmulVTPanel(Desktop& desktop, QWidget* owner) : QFrame(owner), desktop_(desktop) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Emulator = new TTnEmulVT(this);
    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->setFixedWidth(16);
    layout->addWidget(Emulator, 1);
    layout->addWidget(ScrollBar);
    Emulator->SetVScrollBar(ScrollBar);
    Emulator->ClearScreen();

    Emulator->OnLinkMoveIn = [this](TTnEmulVT* s) { LinkMoveIn(s); };
    Emulator->OnLinkMoveOut = [this](TTnEmulVT* s) { LinkMoveOut(s); };
    Emulator->OnLinkClick = [this](TTnEmulVT* s, const std::string& link) { LinkClick(s, link); };
    Emulator->OnSessionConnected = [this](TTnEmulVT* s) { SessionConnected(s); };
    Emulator->OnSessionClosed = [this](TTnEmulVT* s) { SessionClosed(s); };
    Emulator->AfterDataAvailable = [this](TTnEmulVT* s, char* b, int& n) { EmuAfterData(s, b, n); };
    Emulator->OnKeyDown = [this](int& vk, uint8_t& sh, bool& lock, uint8_t& scan, bool& ext) {
        EmuKeyDown(vk, sh, lock, scan, ext);
    };
    Emulator->OnMouseDown = [this](TTnEmulVT* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        EmuMouseDown(s, b, m, x, y);
    };
    Emulator->OnMouseUp = [this](TTnEmulVT* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        EmuMouseUp(s, b, m, x, y);
    };
    Emulator->OnMouseMove = [this](TTnEmulVT* s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        EmuMouseMove(s, b, m, x, y);
    };
    Emulator->OnMouseLeave = [this](TTnEmulVT* s) { EmuMouseLeave(s); };
    Emulator->OnFuncAction = [this](TCustomEmulVT*, const TFuncKey& key) {
        if (FuncAction) FuncAction(this, key);
    };
    Emulator->ClearSelection();
    // What the terminal sends goes through the tab's queue, behind a macro's pause.
    outbox_.Write = [this](const char* d, int n) {
        try {
            return Emulator ? Emulator->TelnetCnx()->Send(d, n) : -1;
        } catch (...) {
            return -1;
        }
    };
    outbox_.Flush = [this] {
        if (TSSHWSocket* sock = Emulator ? Emulator->TelnetCnx()->Socket() : nullptr) sock->Flush();
    };
    Emulator->RawSend = [this](const char* d, int n) { return outbox_.Send(d, n); };
    login_.Clock = [this] { return desktop_.MonotonicMs ? desktop_.MonotonicMs() : 0; };
}

TTnEmulVTPanel::~TTnEmulVTPanel() {
    // A batch the tab runs ends with it: its caller hands over what was taken.
    StopBatchForClose();
    // A tab closed while connected keeps its messages, as a closed link does.
    if (Emulator->IsConnected()) SaveMessageLog();
    // The terminal and its link call back into this panel: cut them before they go.
    if (TSSHWSocket* sock = Emulator->TelnetCnx()->Socket()) sock->OnDnsLookupDone = nullptr;
    Emulator->OnLinkMoveIn = Emulator->OnLinkMoveOut = Emulator->OnMouseLeave = nullptr;
    Emulator->OnSessionConnected = Emulator->OnSessionClosed = nullptr;
    Emulator->OnLinkClick = nullptr;
    Emulator->AfterDataAvailable = nullptr;
    Emulator->OnKeyDown = nullptr;
    Emulator->OnMouseDown = Emulator->OnMouseUp = Emulator->OnMouseMove = nullptr;
    Emulator->OnFuncAction = nullptr;
    Emulator->Screen.OnBell = nullptr;
    delete Emulator;
    Emulator = nullptr;
}

int64_t TTnEmulVTPanel::Now() const { return desktop_.MonotonicMs(); }

void TTnEmulVTPanel::SetTabImage(TTabImage image) {
    if (image == tabImage_) return;
    tabImage_ = image;
    if (OnTabImageChanged) OnTabImageChanged(this, image);
}

bool TTnEmulVTPanel::IsNormalDpi() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return !screen || qRound(screen->logicalDotsPerInchX()) == 96;
}

bool TTnEmulVTPanel::NormalDpi() const { return NormalDpiProbe ? NormalDpiProbe() : IsNormalDpi(); }

std::string TTnEmulVTPanel::PickFontName(const std::string& requested, uint8_t charset, bool& found) {
    const CodePage cp = CodePageForCharset(charset);
    // The site dialog stores a face's name in Big5, whatever the site's code page; a
    // name stored in the site's own code page (an older file) is tried next.
    for (const CodePage stored : {CodePage::Big5, cp}) {
        const QString face = ToUnicode(requested, stored);
        found = !face.isEmpty() && IsFontAvailable(face);
        if (found) return face.toStdString();
        if (stored == cp) break;
    }
    const QStringList fallbacks = cp == CodePage::Big5
                                      ? QStringList{QStringLiteral("細明體"), QStringLiteral("新細明體")}
                                      : QStringList{QStringLiteral("宋体"), QStringLiteral("新宋体")};
    for (const QString& f : fallbacks)
        if (IsFontAvailable(f)) return f.toStdString();
    return "Fixedsys";
}

TSocketState TTnEmulVTPanel::GetSessionState() const {
    if (Resolving) return wsConnecting;
    TSSHWSocket* sock = Emulator->TelnetCnx()->Socket();
    return sock ? sock->State() : wsClosed;
}

void TTnEmulVTPanel::ApplySiteRecord(TSiteRecord rec, TTnEmulVT* term) {
    if (!term) term = Emulator;
    TSSHWSocket* sock = term->TelnetCnx()->Socket();
    term->ClearSelection();
    TSiteApplyEnv env;
    // The link's setup changes only on a closed socket: its setters refuse a connecting
    // one, and a live one must not switch protocol under its session.
    env.SocketClosed = (!sock || sock->State() == wsClosed) && !(term == Emulator && Resolving);
    env.Slots = &SocksSettings;
    env.DefaultName = std::string(DefaultSiteName());
    env.DefaultHost = std::string(DefaultSiteHost());
    env.ProgramFolder = ProgramFolder();
    env.PickFont = &TTnEmulVTPanel::PickFontName;
    env.NormalDpi = NormalDpi();
    env.BlockSelect = SelectMode;
    const TSiteSettings s = ApplySiteRules(rec, env);
    ApplyLinkSettings(s, *term);
    ApplyTermSettings(s, *term);
    Site = rec;
    term->UpdateScreen();
    if (s.Center) term->CenterText();
    term->update();
}

void TTnEmulVTPanel::ApplyLinkSettings(const TSiteSettings& s, TTnEmulVT& term) {
    TSSHWSocket* sock = term.TelnetCnx()->Socket();
    if (!sock) return;
    // Where to connect, directly or through the slot's proxy.
    if (s.Target) {
        term.SetAddress(s.HostName, s.Port);
        if (s.Proxy) {
            sock->Proto = "tcp";
            sock->SetSocksServer(s.SocksServer);
            sock->SetSocksPort(s.SocksPort);
            sock->SetSocksLevel(s.SocksLevel);
            sock->SocksAuthentication = s.SocksAuth ? socksAuthenticateUsercode : socksNoAuthentication;
            sock->SocksUsercode = s.SocksUser;
            sock->SocksPassword = s.SocksPassword;
        } else {
            sock->SetSocksServer("");
            sock->SetSocksPort("");
        }
    }
    // Telnet or SSH, and the SSH account.
    if (s.SSHSetup) {
        sock->SetSSH(s.UseSSH);
        sock->VersionPreference = s.VersionPreference;
        if (s.Credentials) term.TelnetCnx()->SetSSHCredentials(s.SSHUser, s.SSHPassword);
    }
}

void TTnEmulVTPanel::ApplyTermSettings(const TSiteSettings& s, TTnEmulVT& term) {
    TTnCnx* cnx = term.TelnetCnx();
    TSSHWSocket* sock = cnx->Socket();
    // Downloads, the function-key file, links.
    cnx->SetDownloadPath(s.DownloadPath);
    std::string keyFile = ResourcePath(s.KeyFile);
    if (keyFile.empty()) keyFile = ProgramFolder() + s.KeyFile;
    term.ResetFuncKeys();
    term.LoadFuncKeys(keyFile);
    term.SetParseURL(s.ParseURL);
    // The screen size, told to the host when it changed.
    const TWindowSize before = cnx->WindowSize();
    term.SetCols(s.Cols);
    term.SetRows(s.Rows);
    if (cnx->GetIsSSH() && sock) sock->SetTermSize(s.Cols, s.Rows);
    if (before != TWindowSize{s.Cols, s.Rows}) cnx->SetWindowSize(s.Cols, s.Rows);
    // Transfers, wrapping, the telnet options, line drawing and the terminal type.
    cnx->SetZModemEnabled(s.ZModem);
    term.Screen.SetAutoWrap(s.AutoWrap);
    cnx->SetDoNaws(s.DoNaws);
    term.SetGraphicDraw(s.GraphicDraw);
    term.SetXlat(s.Xlat);
    cnx->SetTermType(s.TermType);
    // The font, its code page, the background and the row height.
    term.SetFont(QString::fromStdString(s.FontFace), s.FontSize);
    term.SetTextCodePage(CodePageForCharset(s.Charset));
    term.SetBackColor(ToQColor(static_cast<TColor>(s.BackColor)));
    term.MeasureFont();
    term.SetLineHeight(s.LineHeight);
    // The scroll bar and scroll-back, the caret and the selection's shape.
    term.SetNoScrollBar(s.NoScrollBar);
    term.SetBackRows(s.BackRows);
    static constexpr TCaretType kCarets[] = {ctBLine, ctBlock, ctBeam};
    if (s.CaretType >= 0) term.SetCaretType(kCarets[s.CaretType]);
    term.SetSelectMode(s.BlockSelect ? smBlock : smLine);
}

void TTnEmulVTPanel::UpdateAndCenter() {
    Emulator->UpdateScreen();
    if (Site.IsBBS) Emulator->CenterText();
    Emulator->update();
}

void TTnEmulVTPanel::SetScreenSize(int32_t cols, int32_t rows) {
    cols = ClampCols(cols);
    rows = ClampRows(rows, 5);
    TTnCnx* cnx = Emulator->TelnetCnx();
    Emulator->SetCols(cols);
    Emulator->SetRows(rows);
    if (cnx->GetIsSSH() && cnx->Socket()) cnx->Socket()->SetTermSize(cols, rows);
    if (cnx->WindowSize() != TWindowSize{cols, rows}) {
        cnx->SetWindowSize(cols, rows);
        UpdateAndCenter();
    }
    Site.Cols = cols;
    Site.Rows = rows;
}

void TTnEmulVTPanel::ApplyFont() {
    Emulator->ClearSelection();
    TSiteApplyEnv env;
    env.PickFont = &TTnEmulVTPanel::PickFontName;
    env.NormalDpi = NormalDpi();
    TSiteSettings s;
    ApplyFontRules(Site, env, false, s);
    Emulator->SetFont(QString::fromStdString(s.FontFace), s.FontSize);
    Emulator->SetTextCodePage(CodePageForCharset(s.Charset));
    Emulator->SetBackColor(ToQColor(static_cast<TColor>(s.BackColor)));
    Emulator->MeasureFont();
    Emulator->SetLineHeight(s.LineHeight);
    Emulator->RecreateCaret();
    UpdateAndCenter();
}

void TTnEmulVTPanel::Connect() {
    Emulator->Disconnect();
    Emulator->TelnetCnx()->Close();
    ApplySiteRecord(Site, Emulator);
    Resolving = true;
    DataSeen = false;
    TSSHWSocket* sock = Emulator->TelnetCnx()->Socket();
    sock->OnDnsLookupDone = [this](TCustomWSocket*, uint16_t error) { DnsLookupDone(error); };
    // The terminal's host: the record's, or the default host for a record without one.
    sock->DnsLookup(Emulator->HostName());
}

void TTnEmulVTPanel::DnsLookupDone(uint16_t error) {
    if (TSSHWSocket* sock = Emulator->TelnetCnx()->Socket()) sock->OnDnsLookupDone = nullptr;
    Resolving = false;
    if (error == 0) {
        OpenSession();
    } else if (error != WSAEINTR) {
        Desktop& d = desktop_;
        if (d.MessageBox)
            d.MessageBox(this, QStringLiteral("主機域名錯誤"), QStringLiteral("無法解析域名!"),
                         QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
    }
}

void TTnEmulVTPanel::OpenSession() {
    LoadMessageLog();
    ConnectText = Site.BeforeLoginCmd.str();
    Emulator->Connect();
    if (TSSHWSocket* sock = Emulator->TelnetCnx()->Socket()) {
        sock->SetSendTimeout(120);
        sock->SetReceiveTimeout(120);
        sock->SetKeepAlive(false);
    }
    Emulator->Screen.OnBell = [this](TScreen&) { BellRung(); };
    Emulator->StampSend();
}

void TTnEmulVTPanel::Abort() {
    if (Resolving) {
        Emulator->TelnetCnx()->Socket()->CancelDnsLookup();
    } else {
        Emulator->Disconnect();
    }
}

void TTnEmulVTPanel::SessionConnected(TTnEmulVT* sender) {
    // A failed connect reports here too, with its error; the close report follows.
    if (sender && sender->Error() != 0) return;
    SetTabImage(Site.IsBBS ? TTabImage::Board : TTabImage::Other);
    if (!ConnectText.empty()) {
        Pause(300);
        SendMacro(ConnectText + "\r\n", FieldName(QStringLiteral("登入前命令")));
        ConnectText.clear();
    }
    PopupTick = 0;
    login_.Arm(Site.UseSSH != 0, Site.AutoLogin != 0, !Site.LoginUser.empty(),
               !Site.LoginPassword.empty(), CodePageForCharset(Site.Charset) != CodePage::Big5);
}

void TTnEmulVTPanel::SessionClosed(TTnEmulVT*) {
    outbox_.Clear();  // a macro's rest goes with the link
    EndCapture();  // a capture or batch waiting for the host ends with the link
    SaveMessageLog();
    SetTabImage(TTabImage::Closed);
    login_.Disarm();
    if (DisconnectClear) {
        Emulator->Screen.ClearAll();
        Emulator->UpdateScreen();
        Emulator->update();
    }
}

}  // namespace norva
