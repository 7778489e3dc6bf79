// Terminal application session: the panel's ZModem capture — the board is asked to send
// the article by ZModem, the file lands in archive/ under a stamp name reserved when the
// transfer begins, and is shown and listed by the reader. The binding lasts one transfer;
// a transfer cut short or never started files nothing.
#include "app/session/tnemulvtpanel.h"

#include <QFile>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "app/model/archivename.h"
#include "app/model/capture.h"
#include "app/session/articlereader.h"
#include "app/session/desktopseam.h"
#include "net/telnet/tncnx.h"
#include "net/zmodem/zmodemengine.h"
#include "platform/files.h"
#include "platform/owntexts.h"
#include "shared/archive.h"
#include "term/tnemulvt.h"

namespace norva {

namespace {

}  // namespace

void TTnEmulVTPanel::ArchiveArticle() {
    TScreen& s = Emulator->Screen;
    const bool list = IsArticleList(s, BoardKind(Site));
    const int clickRow = TakeRightClickRow();
    if (!list && !IsMorePrompt(s) && !IsReadPrompt(s)) return;
    if (zBound_) return;  // one transfer at a time
    if (list && clickRow >= 0)
        for (const std::string& k : MoveToRowKeys(s.Row(), clickRow)) SendBytes(k);
    const std::string folder = ProgramFolder() + "archive/";
    struct stat st;
    if ((::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) || ::stat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        desktop_.ShowError(this, "NORVA", QString::fromUtf8(owntext::ArchiveNotAFolderForTransfer)
                                                  .arg(QFile::decodeName(folder.c_str())));
        return;
    }
    // Bound for this one transfer: later downloads of the tab are downloads again.
    TTnCnx* cnx = Emulator->TelnetCnx();
    zSavedBegin_ = cnx->OnRZBegin;
    zSavedEnd_ = cnx->OnRZEnd;
    zSavedPath_ = cnx->DownloadPath();
    cnx->OnRZBegin = [this](TTnCnx*) { ArchiveReceiveBegin(); };
    cnx->OnRZEnd = [this](TTnCnx*) { ArchiveReceived(); };
    cnx->SetDownloadPath(folder);
    zBound_ = true;
    zStarted_ = false;
    zSinceMs_ = Now();
    WatchArchive();
    SendBytes("\x19y\r\r");
}

void TTnEmulVTPanel::WatchArchive() {
    if (!zWatch_) {
        zWatch_ = new QTimer(this);
        zWatch_->setInterval(100);
        connect(zWatch_, &QTimer::timeout, this, [this] {
            if (!zBound_) return zWatch_->stop();
            TTnCnx* cnx = Emulator->TelnetCnx();
            const bool inTransfer = cnx->FilterState() != fsIdle;
            if (inTransfer) zStarted_ = true;
            // A cancelled transfer fires no end; one that never starts is given up.
            const bool cancelled = zStarted_ && !inTransfer;
            const bool neverStarted = !zStarted_ && Now() - zSinceMs_ > ArchiveStartLimitMs;
            if (cancelled || neverStarted || !Emulator->IsConnected()) {
                UnbindArchive();
                if (cancelled) {
                    desktop_.ShowError(this, "NORVA", QString::fromUtf8(owntext::ArticleNotWhole));
                }
            }
        });
    }
    zWatch_->start();
}

void TTnEmulVTPanel::UnbindArchive() {
    if (!zBound_) return;
    zBound_ = false;
    if (zWatch_) zWatch_->stop();
    TTnCnx* cnx = Emulator->TelnetCnx();
    cnx->OnRZBegin = zSavedBegin_;
    cnx->OnRZEnd = zSavedEnd_;
    cnx->SetDownloadPath(zSavedPath_);
    // A reserved name the transfer never filled goes.
    if (!zPreset_.empty()) {
        const std::string path = ProgramFolder() + "archive/" + zPreset_;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && st.st_size == 0) ::unlink(path.c_str());
        zPreset_.clear();
    }
}

void TTnEmulVTPanel::ArchiveReceiveBegin() {
    if (!Site.IsBBS) return;
    zStarted_ = true;
    std::string error;
    zPreset_ = ReserveArchiveFile(ProgramFolder() + "archive/", desktop_.Now(), &error);
    if (TZModemEngine* e = Emulator->TelnetCnx()->Engine(); e && !zPreset_.empty()) e->SetPresetFileName(zPreset_);
}

void TTnEmulVTPanel::ArchiveReceived() {
    if (!Site.IsBBS) return;
    TZModemEngine* e = Emulator->TelnetCnx()->Engine();
    const std::string received = e ? e->ReceivedPath() : std::string();
    const bool whole = e && e->LastTransferOk();
    const std::string folder = ProgramFolder();
    const std::string name = received.substr(received.rfind('/') + 1);
    const bool inArchive = received == folder + "archive/" + name;
    if (whole && inArchive && name == zPreset_) zPreset_.clear();  // filled: kept
    UnbindArchive();
    auto path = whole && inArchive ? ArchiveFile(folder, name) : std::nullopt;
    if (!path) {
        desktop_.ShowError(this, "NORVA", QString::fromUtf8(owntext::ArticleNotWhole));
        return;
    }
    TArticleReader* reader = ReaderNow();
    if (!reader) return;
    reader->ShowReceived(this, *path, name);
    reader->SetIndicator(TArticleReader::kGreen);
}

}  // namespace norva
