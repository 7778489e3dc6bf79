// The sound after a board's bell: the current tab decides (its message flag, read once,
// then its ring setting), several bells give one sound, a non-board tab none; the window
// comes forward with acMsgJump; a message on the scripted board plays contact.wav into the
// audio server; a board that keeps ringing does not restart the sound that still plays.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "app/ui/traynotice.h"
#include "common/editsite.h"
#include "common/paneltest.h"
#include "platform/files.h"
#include "common/pulsepeer.h"
#include "platform/sound/soundsink.h"
#include "term/tnemulvt.h"

using namespace norva;

extern testkit::PulsePeer* g_pulse;

namespace {

// A mono 16-bit WAV file of quiet noise, seconds long.
QString WriteWav(const QString& path, int seconds) {
    constexpr quint32 rate = 22050;
    const quint32 bytes = rate * 2 * static_cast<quint32>(seconds);
    QByteArray wav;
    auto u32 = [&](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(36 + bytes);
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    wav += "data";
    u32(bytes);
    for (quint32 i = 0; i < bytes / 2; ++i) u16(static_cast<quint16>((i * 7919u) % 512u));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size() ? path : QString();
}

class BellTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(QString::fromStdString(ProgramFolder() + "norva.ini"));
        QFile::remove(QString::fromStdString(ProgramFolder() + "norva.str"));
        form = std::make_unique<TTelnetForm>(TheDesktop());
        form->show();
        form->MediaPlayer1()->OnSound = [this](const QString& path) {
            sounds << (path.isEmpty() ? QStringLiteral("beep") : QFileInfo(path).fileName());
        };
        const std::string dir = QStringLiteral(NORVA_SOURCE_DIR "/res/sounds/").toStdString();
        form->MsgFile = dir + "contact.wav";
        form->WaveFile1 = dir + "ringin.wav";
        form->WaveFile2 = dir + "notify.wav";
        first = Panel(0);
        second = Panel(form->TermPage()->indexOf(form->NewSessionTab("second")));
    }
    TTnEmulVTPanel* Panel(int index) { return TTelnetForm::PanelOf(form->TermPage()->widget(index)); }
    // The first tab on the scripted message board (through the window's connect), and a
    // tab of no board that messages can arrive behind.
    void ConnectFirst() {
        board = std::make_unique<paneltest::FakeBoard>("messages");
        ASSERT_GT(board->Port(), 0);
        form->TermPage()->setCurrentIndex(0);
        form->CurrentSite = paneltest::BoardSite(board->Port(), 0);
        form->ConnectSite();
        ASSERT_EQ(form->GetCurrentPanel(), first);
        ASSERT_TRUE(board->WaitEvent("CONNECT"));
        ASSERT_TRUE(board->WaitFor([&] { return first->IsDataSeen(); }));
        quiet = Panel(form->TermPage()->indexOf(form->NewSessionTab("quiet")));
        testsite::EditSite(quiet, [](TSiteRecord& r) { r.IsBBS = 0; });
        form->TermPage()->setCurrentIndex(0);
    }
    // A message from the board on the first tab (then a board tab) while the quiet tab
    // is current: its bell's check passes in silence and the flag waits on the first tab,
    // as a message recorded before.
    void MessageBehind() {
        ASSERT_TRUE(board) << "ConnectFirst first";
        const TSiteRecord kept = first->GetSite();
        testsite::EditSite(first, [](TSiteRecord& r) { r.IsBBS = 1; });
        const int current = form->TermPage()->currentIndex();
        form->TermPage()->setCurrentIndex(form->TermPage()->indexOf(quiet->GetTabSheet()));
        const size_t before = first->GetMsgList().size();
        board->Command("ring 0 bob hello there");
        EXPECT_TRUE(board->WaitFor([&] {
            return first->GetMsgList().size() == before + 1 && !form->BeepCheckTimer()->isActive();
        }));
        EXPECT_TRUE(first->IsMsgArrived());
        form->TermPage()->setCurrentIndex(current);
        first->SetSite(kept);
    }
    // A bell on `ringer`; the current (first) tab has recorded a message before when
    // `message` is set. The sounds that followed.
    QStringList Ring(TTnEmulVTPanel* ringer, bool message) {
        if (message) MessageBehind();
        sounds.clear();
        form->SessionMoreBeep(ringer);
        testkit::WaitFor([&] { return !form->BeepCheckTimer()->isActive(); }, 3000);
        QTest::qWait(20);
        return sounds;
    }

    paneltest::RecordingDesktop seam;
    std::unique_ptr<paneltest::FakeBoard> board;   // outlives the window's link to it
    std::unique_ptr<TTelnetForm> form;
    TTnEmulVTPanel *first = nullptr, *second = nullptr, *quiet = nullptr;
    QStringList sounds;
};

}  // namespace

TEST_F(BellTest, CurrentTabDecidesTheSound) {
    struct Case {
        const char* what;
        bool currentBBS, ringerBBS, message;
        int ringType;
        const char* missing;  // a sound file taken away
        QStringList want;
    } cases[] = {
        {"message", true, true, true, 0, nullptr, {"contact.wav"}},
        {"message, its file missing", true, true, true, 2, "msg", {"beep"}},
        {"ring 0: silence", true, true, false, 0, nullptr, {}},
        {"ring 1: the bell", true, true, false, 1, nullptr, {"beep"}},
        {"ring 2", true, true, false, 2, nullptr, {"ringin.wav"}},
        {"ring 2, its file missing", true, true, false, 2, "wave1", {"beep"}},
        {"ring 3", true, true, false, 3, nullptr, {"notify.wav"}},
        {"ring 7: the bell", true, true, false, 7, nullptr, {"beep"}},
        {"a board rings behind a current non-board tab", false, true, true, 1, nullptr, {}},
        {"a non-board tab rings", true, false, true, 1, nullptr, {}},
    };
    ASSERT_NO_FATAL_FAILURE(ConnectFirst());
    const std::string msg = form->MsgFile, wave1 = form->WaveFile1;
    for (const Case& c : cases) {
        form->TermPage()->setCurrentIndex(0);
        testsite::EditSite(first, [&](TSiteRecord& r) {
            r.IsBBS = c.currentBBS;
            r.RingType = c.ringType;
        });
        testsite::EditSite(second, [&](TSiteRecord& r) { r.IsBBS = c.ringerBBS; });
        form->MsgFile = c.missing && std::string(c.missing) == "msg" ? msg + ".gone" : msg;
        form->WaveFile1 = c.missing && std::string(c.missing) == "wave1" ? wave1 + ".gone" : wave1;
        EXPECT_EQ(Ring(second, c.message), c.want) << c.what;
    }
}

TEST_F(BellTest, MessageFlagIsReadOnceAndBellsWithinTheWaitGiveOneSound) {
    ASSERT_NO_FATAL_FAILURE(ConnectFirst());
    testsite::EditSite(first, [](TSiteRecord& r) {
        r.IsBBS = 1;
        r.RingType = 2;
    });
    testsite::EditSite(second, [](TSiteRecord& r) { r.IsBBS = 1; });
    form->TermPage()->setCurrentIndex(0);
    MessageBehind();  // a message from before, on the current tab
    EXPECT_EQ(Ring(second, false), QStringList{"contact.wav"});
    EXPECT_EQ(Ring(second, false), QStringList{"ringin.wav"}) << "not the message sound again";
    // Once it is over (a ring still playing plays on instead of starting again).
    ASSERT_TRUE(testkit::WaitFor([&] { return !form->MediaPlayer1()->Playing(); }, 10000));
    sounds.clear();
    for (int i = 0; i < 3; ++i) form->SessionMoreBeep(second);
    testkit::WaitFor([&] { return !form->BeepCheckTimer()->isActive(); }, 3000);
    EXPECT_EQ(sounds, QStringList{"ringin.wav"});
    EXPECT_EQ(form->TnTrayIcon()->Image(), 1) << "a bell marks the window";
    form->AppActivate();
    EXPECT_EQ(form->TnTrayIcon()->Image(), 0);
}

TEST_F(BellTest, ABoardThatKeepsRingingDoesNotRestartTheSound) {
    if (!g_pulse->Ok()) GTEST_SKIP() << "needs pulseaudio and parec";
    QTemporaryDir dir;
    const QString ring = WriteWav(dir.filePath("long.wav"), 5);
    ASSERT_FALSE(ring.isEmpty());
    ASSERT_NO_FATAL_FAILURE(ConnectFirst());
    testsite::EditSite(first, [](TSiteRecord& r) {
        r.IsBBS = 1;
        r.RingType = 2;
    });
    testsite::EditSite(second, [](TSiteRecord& r) { r.IsBBS = 1; });
    form->WaveFile1 = ring.toStdString();
    form->TermPage()->setCurrentIndex(0);
    EXPECT_EQ(Ring(second, false), QStringList{"long.wav"});
    ASSERT_TRUE(testkit::WaitFor([&] { return form->MediaPlayer1()->Playing(ring); }, 5000));
    EXPECT_EQ(Ring(second, false), QStringList{}) << "still playing: it plays on";
    EXPECT_EQ(Ring(second, true), QStringList{"contact.wav"}) << "a message's own sound takes over";
}

TEST_F(BellTest, MessageJumpBringsTheWindowForward) {
    testsite::EditSite(first, [](TSiteRecord& r) {
        r.IsBBS = 1;
        r.RingType = 0;
    });
    testsite::EditSite(second, [](TSiteRecord& r) { r.IsBBS = 1; });
    form->TermPage()->setCurrentIndex(0);
    QAction* jump = form->Action(SavedAction::MsgJump);
    for (bool on : {false, true}) {
        jump->setChecked(on);
        form->showMinimized();
        ASSERT_TRUE(testkit::WaitFor([&] { return form->isMinimized(); }, 3000));
        EXPECT_EQ(Ring(second, false), QStringList{}) << "ring 0: silent";
        EXPECT_EQ(form->isMinimized(), !on) << "jump " << on;
        form->showNormal();
    }
}

TEST_F(BellTest, BoardMessagePlaysContactIntoTheAudioServer) {
    if (!g_pulse->Ok()) GTEST_SKIP() << "needs pulseaudio and parec";
    paneltest::FakeBoard board("messages");
    ASSERT_GT(board.Port(), 0);
    form->MsgFile = ResourcePath("contact.wav");
    ASSERT_FALSE(form->MsgFile.empty()) << "the program's own message sound";
    form->CurrentSite = paneltest::BoardSite(board.Port(), 0);
    form->ConnectSite();
    TTnEmulVTPanel* tab = form->GetCurrentPanel();
    ASSERT_TRUE(board.WaitEvent("CONNECT"));
    ASSERT_TRUE(board.WaitFor([&] { return tab->IsDataSeen(); }));
    ASSERT_TRUE(g_pulse->StartRecording());
    sounds.clear();
    board.Command("ring 0 bob hello there");
    EXPECT_TRUE(board.WaitFor([&] { return !sounds.isEmpty(); }, 10000));
    QTest::qWait(200);
    testkit::WaitFor([&] { return !form->MediaPlayer1()->Playing(); }, 5000);
    g_pulse->RecordPast(800);  // the sound's tail through the server
    const QByteArray raw = g_pulse->StopRecording();
    EXPECT_EQ(sounds, QStringList{"contact.wav"});
    EXPECT_GT(testkit::LoudSamples(raw, 2000), 22050 / 20) << raw.size() << " bytes recorded";
}
