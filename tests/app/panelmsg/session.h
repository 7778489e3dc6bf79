// Panel tests: a real tab on the scripted board, with the notices and bells it gives.
#pragma once

#include <QFile>
#include <QTest>

#include <string>
#include <vector>

#include "app/session/tnemulvtpanel.h"
#include "common/paneltest.h"
#include "term/tnemulvt.h"

inline bool HaveBoard() { return QFile::exists("/usr/bin/python3"); }

struct BoardTab {
    paneltest::FakeBoard board;
    paneltest::RecordingDesktop desk;
    norva::TTnEmulVTPanel panel{norva::TheDesktop()};
    std::vector<QString> notices;   // "title|text"
    int beeps = 0;

    explicit BoardTab(const QString& scene, uint8_t kind = 0, int cols = 80) : board(scene) {
        norva::TSiteRecord r = paneltest::BoardSite(board.Port(), kind);
        r.Cols = cols;
        panel.SetSite(r);
        panel.ShowMessageBalloon = [this](QWidget*, const QString& title, const QString& text) {
            notices.push_back(title + "|" + text);
        };
        panel.SetMoreBeep([this](norva::TTnEmulVTPanel*) { ++beeps; });
        panel.resize(1100, 500);
        panel.show();
    }
    // Connects and waits for the first screen.
    bool Open() {
        if (board.Port() == 0) return false;
        panel.Connect();
        return board.WaitEvent("CONNECT") && board.WaitFor([&] { return panel.IsDataSeen(); });
    }
    bool Wait(const std::function<bool()>& done, int ms = 8000) { return board.WaitFor(done, ms); }
    // The client pixel at the centre of a cell.
    QPoint Cell(int row, int col) const {
        const norva::TRect r = panel.GetEmulator()->Geo().CellRect(row, col);
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};
