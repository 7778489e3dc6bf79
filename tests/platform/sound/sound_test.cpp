// The sound sink plays our bell files into the audio server; a missing file plays nothing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "platform/sound/soundsink.h"
#include "common/pulsepeer.h"

using namespace norva;

extern testkit::PulsePeer* g_pulse;

namespace {

QString Sound(const char* name) { return QStringLiteral(NORVA_SOURCE_DIR "/res/sounds/") + name; }

QByteArray PlayAndRecord(TSoundSink& sink, const QString& path, bool* started = nullptr) {
    if (!g_pulse->StartRecording()) return {};
    const bool ok = sink.Play(path);
    if (started) *started = ok;
    QElapsedTimer t;
    t.start();
    QTest::qWait(200);
    while (sink.Playing() && t.elapsed() < 5000) QTest::qWait(50);
    g_pulse->RecordPast(800);  // the sound's tail through the server
    return g_pulse->StopRecording();
}

}  // namespace

TEST(Sound, WavFilesReachTheSink) {
    if (!g_pulse->Ok()) GTEST_SKIP() << "needs pulseaudio and parec";
    TSoundSink sink;
    for (const char* name : {"contact.wav", "ringin.wav", "notify.wav"}) {
        ASSERT_TRUE(QFile::exists(Sound(name))) << name;
        bool started = false;
        const QByteArray raw = PlayAndRecord(sink, Sound(name), &started);
        EXPECT_TRUE(started) << name;
        // Each file's tone reached the sink: at least 50 ms of it above 6% of full scale.
        EXPECT_GT(testkit::LoudSamples(raw, 2000), 22050 / 20) << name << ": " << raw.size() << " bytes";
    }
}

TEST(Sound, MissingFilePlaysNothing) {
    if (!g_pulse->Ok()) GTEST_SKIP() << "needs pulseaudio and parec";
    TSoundSink sink;
    bool started = true;
    const QByteArray raw = PlayAndRecord(sink, Sound("none.wav"), &started);
    EXPECT_FALSE(started);
    EXPECT_EQ(testkit::LoudSamples(raw, 1000), 0);
}
