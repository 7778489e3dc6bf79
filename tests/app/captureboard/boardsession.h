// Test support for the capture against the scripted article board: a session of one
// board tab with its reader, and the article lines the board draws.
#pragma once

#include "app/model/capture.h"
#include "platform/qcodepage.h"
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "common/paneltest.h"
#include "platform/files.h"
#include "shared/textview.h"
#include "term/tnemulvt.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <string>
#include <vector>

namespace boardtest {

using namespace norva;
using paneltest::FakeBoard;
using paneltest::RecordingDesktop;

inline bool HaveBoard() { return QFile::exists("/usr/bin/python3"); }

inline std::string B5(const QString& s) { return UnicodeToBig5(s); }

// Line n of article a as the board draws it (boardscene.py's line()).
inline std::string ArticleLine(int a, int n) { return B5(QString("第%1篇 第%2行 ").arg(a).arg(n)) + "text"; }

inline std::vector<std::string> NonBlank(const TColorStringList& a) {
    std::vector<std::string> out;
    for (int i = 0; i < a.Count(); ++i) {
        std::string t = a.Line(i);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

inline std::vector<std::string> Expected(int a, int pages, const std::string& last) {
    int before = pages == 1 ? 0 : 23 + 22 * (pages - 2);
    int n = before + (pages == 1 ? 23 : last == "clear" ? 16 : last == "overlap" ? 15 : 3);
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(ArticleLine(a, i));
    return out;
}

inline size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

struct Session {
    RecordingDesktop desk;
    std::unique_ptr<FakeBoard> board;
    std::unique_ptr<TAnsiReadForm> reader;
    QPointer<TTnEmulVTPanel> panel;
    int kind;
    std::vector<QString> errors;   // what the program reported

    // scene: the board's scene ("articles": the article board with options).
    Session(int kind, const QString& options, const QString& scene = "articles") : kind(kind) {
        TheDesktop().ShowError = [this](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        QDir(QString::fromStdString(ProgramFolder() + "archive")).removeRecursively();
        QDir(QString::fromStdString(ProgramFolder() + "zdownload")).removeRecursively();
        QFile::remove(QString::fromStdString(ProgramFolder() + "norva2zendrix.ini"));
        board = std::make_unique<FakeBoard>(scene, "big5", QStringList{"--board", options});
        reader = std::make_unique<TAnsiReadForm>();
        panel = new TTnEmulVTPanel(TheDesktop());
        panel->Reader = [r = QPointer<TAnsiReadForm>(reader.get())]() -> TArticleReader* { return r.data(); };
        panel->SetSite(paneltest::BoardSite(board->Port(), uint8_t(kind)));
        panel->CaptureIdleLimitMs = 3000;
        panel->BatchStallLimitMs = 3000;
        panel->show();
    }
    ~Session() { delete panel; }
    bool Open() {
        if (board->Port() == 0) return false;
        panel->Connect();
        return board->WaitFor([&] { return IsArticleList(panel->GetEmulator()->Screen, BoardKind(panel->GetSite())); });
    }
    // Connected, with the board's first screen shown (any screen).
    bool Connected() {
        if (board->Port() == 0) return false;
        panel->Connect();
        return board->WaitFor([&] { return panel->IsDataSeen() && panel->GetEmulator()->IsConnected(); });
    }
    std::string Received() { return board->Received(); }
    // Serves events until the tab's capture, batch and subject read are over (or the tab
    // is gone); false when that takes longer than limitMs.
    bool Settle(int limitMs = 60000) { return Settled(panel, limitMs); }
    static bool Settled(const QPointer<TTnEmulVTPanel>& p, int limitMs = 60000) {
        return testkit::WaitFor([&] { return p.isNull() || !p->CaptureBusy(); }, limitMs);
    }
};

}  // namespace boardtest
