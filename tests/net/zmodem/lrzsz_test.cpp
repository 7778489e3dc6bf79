// Downloads from lrzsz's sz and uploads to its rz, compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "lrzsz_peer.h"

namespace norva::test {
namespace {

struct Folders {
    QTemporaryDir src, dst;
    std::string Src(const std::string& name = "") const { return src.path().toStdString() + "/" + name; }
    std::string Dst(const std::string& name = "") const { return dst.path().toStdString() + "/" + name; }
};

struct DownloadCase {
    const char* label;
    std::vector<std::size_t> sizes;
    std::vector<std::string> options;
    bool hostile = false;
    bool telnet = false;
};

class Download : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(Download, ArrivesWhole) {
    if (!HaveProgram("sz")) GTEST_SKIP() << "lrzsz's sz is not installed";
    const DownloadCase& c = GetParam();
    Folders f;
    std::vector<std::string> argv = {"sz", "-q"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        std::string name = "file" + std::to_string(i) + ".bin";
        std::string data = c.hostile ? HostileBytes(c.sizes[i]) : RandomBytes(c.sizes[i], static_cast<unsigned>(i + 7));
        WriteFile(f.Src(name), data);
        files.emplace_back(name, data);
        argv.push_back(c.options.size() && c.options[0] == "-f" ? f.Src(name) : name);
    }
    TZModemCore core;
    PumpOptions opt;
    opt.telnet = c.telnet;
    auto r = RunPeer(core, argv, f.Src(), opt, [&] {
        core.Reset();
        core.DownloadFolder = f.Dst();
        core.StartReceive();
    });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(core.Outcome, TZModemOutcome::Done) << core.OutcomeText;
    EXPECT_EQ(core.State, kRxDone);
    for (auto& [name, data] : files) {
        std::string got = ReadFile(f.Dst(name));
        EXPECT_EQ(got.size(), data.size()) << name;
        EXPECT_TRUE(got == data) << name << " differs";
    }
    if (!files.empty()) {
        EXPECT_EQ(core.ReceivedPath, f.Dst(files.back().first));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sz, Download,
    ::testing::Values(
        DownloadCase{"edge_sizes_in_one_run", {0, 1, 1023, 1024, 1025, 4096, 4097}, {}},
        DownloadCase{"one_mebibyte_random", {1 << 20}, {}},
        DownloadCase{"hostile_bytes_escape_all", {65536}, {"-e"}, true},
        DownloadCase{"eight_k_blocks", {300000}, {"-8"}},
        DownloadCase{"window_acks", {200000}, {"-w", "8192"}},
        DownloadCase{"crc16", {70000}, {"-o"}, true},
        DownloadCase{"full_path_stripped", {5000}, {"-f"}},
        DownloadCase{"over_telnet_escapes", {100000}, {}, true, true},
        DownloadCase{"over_telnet_random", {1 << 18}, {"-8"}, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

// A damaged data subpacket is not written; the receiver asks again from its position.
TEST(DownloadRecovery, DamagedDataIsResentNotWritten) {
    if (!HaveProgram("sz")) GTEST_SKIP() << "lrzsz's sz is not installed";
    Folders f;
    std::string data = RandomBytes(200000, 99);
    WriteFile(f.Src("d.bin"), data);
    TZModemCore core;
    PumpOptions opt;
    std::size_t seen = 0;
    int damaged = 0;
    opt.mangle = [&](std::string& chunk) {
        for (std::size_t i = 0; i < chunk.size(); ++i, ++seen)
            if (seen % 50000 == 40000 && damaged < 2 && chunk[i] != 24 && chunk[i] != 'h') {
                chunk[i] = static_cast<char>(chunk[i] ^ 0x20);
                ++damaged;
            }
    };
    auto r = RunPeer(core, {"sz", "-q", "d.bin"}, f.Src(), opt, [&] {
        core.Reset();
        core.DownloadFolder = f.Dst();
        core.StartReceive();
    });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(core.Outcome, TZModemOutcome::Done) << core.OutcomeText;
    EXPECT_GE(core.BadSubpackets + core.BadHeaders, 1);
    EXPECT_TRUE(ReadFile(f.Dst("d.bin")) == data);
}

// Killed mid-file: the transfer does not count as received and the partial file is set aside.
TEST(DownloadRecovery, SenderKilledMidFile) {
    if (!HaveProgram("sz")) GTEST_SKIP() << "lrzsz's sz is not installed";
    for (int sig : {SIGINT, SIGKILL}) {
        Folders f;
        WriteFile(f.Src("big.bin"), RandomBytes(4 << 20, 5));
        TZModemCore core;
        core.InactivityMs = 1500;
        PumpOptions opt;
        bool killed = false;
        opt.afterChunk = [&](TZModemCore& c, int pid) {
            if (!killed && c.RxPos > 300000) {
                ::kill(pid, sig);
                killed = true;
            }
        };
        auto r = RunPeer(core, {"sz", "-q", "big.bin"}, f.Src(), opt, [&] {
            core.Reset();
            core.DownloadFolder = f.Dst();
            core.StartReceive();
        });
        while (core.Active() && !core.CheckTimeout()) ::usleep(100000);
        EXPECT_TRUE(killed);
        EXPECT_FALSE(core.Active());
        EXPECT_NE(core.Outcome, TZModemOutcome::Done) << "signal " << sig;
        EXPECT_TRUE(core.ReceivedPath.empty());
        struct stat st{};
        EXPECT_NE(::stat(f.Dst("big.bin").c_str(), &st), 0) << "partial file under the real name";
        EXPECT_EQ(::stat(f.Dst("big.bin.part").c_str(), &st), 0);
        (void)r;
    }
}

// Cancel during a download: the abort goes out at once and the sender gives up.
TEST(DownloadRecovery, UserCancelStopsTheSender) {
    if (!HaveProgram("sz")) GTEST_SKIP() << "lrzsz's sz is not installed";
    Folders f;
    WriteFile(f.Src("big.bin"), RandomBytes(16 << 20, 8));
    TZModemCore core;
    PumpOptions opt;
    opt.limitMs = 20000;
    opt.afterChunk = [](TZModemCore& c, int) {
        if (c.Active() && c.RxPos > 300000) c.UserCancel();
    };
    auto r = RunPeer(core, {"sz", "-q", "big.bin"}, f.Src(), opt, [&] {
        core.Reset();
        core.DownloadFolder = f.Dst();
        core.StartReceive();
    });
    EXPECT_FALSE(r.timedOut) << "the sender kept going";
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_EQ(core.Outcome, TZModemOutcome::Cancelled);
    EXPECT_TRUE(core.ReceivedPath.empty());
    EXPECT_LT(ReadFile(f.Dst("big.bin.part")).size(), std::size_t{16} << 20);
}

// Names: an existing file is kept, a preset name replaces, a planted link is not followed.
TEST(DownloadNames, ExistingPresetAndLink) {
    if (!HaveProgram("sz")) GTEST_SKIP() << "lrzsz's sz is not installed";
    Folders f;
    WriteFile(f.Src("a.txt"), "new content");
    WriteFile(f.Dst("a.txt"), "old");
    WriteFile(f.Dst("victim"), "untouched");
    ASSERT_EQ(::symlink(f.Dst("victim").c_str(), f.Dst("link.txt").c_str()), 0);
    struct Case {
        std::string preset, expectPath;
        TZModemOutcome outcome;
    } cases[] = {
        {"", f.Dst("a.txt.1"), TZModemOutcome::Done},
        {"art1.txt", f.Dst("art1.txt"), TZModemOutcome::Done},
        {"art1.txt", f.Dst("art1.txt"), TZModemOutcome::Done},  // preset names are replaced
        {"link.txt", "", TZModemOutcome::Failed},
    };
    for (const auto& c : cases) {
        TZModemCore core;
        auto r = RunPeer(core, {"sz", "-q", "a.txt"}, f.Src(), {}, [&] {
            core.Reset();
            core.DownloadFolder = f.Dst();
            core.SetPresetFileName(c.preset);
            core.StartReceive();
        });
        EXPECT_EQ(core.Outcome, c.outcome) << c.preset << ": " << core.OutcomeText;
        EXPECT_EQ(core.ReceivedPath, c.expectPath);
        if (!c.expectPath.empty()) {
            EXPECT_EQ(ReadFile(c.expectPath), "new content");
        }
        (void)r;
    }
    EXPECT_EQ(ReadFile(f.Dst("a.txt")), "old");
    EXPECT_EQ(ReadFile(f.Dst("victim")), "untouched");
}

struct UploadCase {
    const char* label;
    std::size_t size;
    std::vector<std::string> options;
    bool hostile = false;
    bool telnet = false;
    std::size_t lineBytes = 65536;
};

class Upload : public ::testing::TestWithParam<UploadCase> {};

void StartUpload(TZModemCore& core, const std::string& path) {
    core.OnChooseFile = [&core, path] { core.FileChosen(path); };
    core.StartSend();
    core.Reset();
    core.State = kTxInit;
}

TEST_P(Upload, ArrivesWhole) {
    if (!HaveProgram("rz")) GTEST_SKIP() << "lrzsz's rz is not installed";
    const UploadCase& c = GetParam();
    Folders f;
    std::string data = c.hostile ? HostileBytes(c.size) : RandomBytes(c.size, 3);
    WriteFile(f.Src("up.bin"), data);
    TZModemCore core;
    std::vector<std::string> argv = {"rz", "-q"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    PumpOptions opt;
    opt.telnet = c.telnet;
    opt.lineBytes = c.lineBytes;
    auto r = RunPeer(core, argv, f.Dst(), opt, [&] { StartUpload(core, f.Src("up.bin")); });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(core.Outcome, TZModemOutcome::Done) << core.OutcomeText;
    EXPECT_EQ(core.State, kTxDone);
    std::string got = ReadFile(f.Dst("up.bin"));
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
}

INSTANTIATE_TEST_SUITE_P(
    Rz, Upload,
    ::testing::Values(UploadCase{"empty", 0, {}}, UploadCase{"one", 1, {}}, UploadCase{"b1023", 1023, {}},
                      UploadCase{"b1024", 1024, {}}, UploadCase{"b1025", 1025, {}},
                      UploadCase{"b4096", 4096, {}}, UploadCase{"b4097", 4097, {}},
                      UploadCase{"one_mebibyte", 1 << 20, {}},
                      UploadCase{"hostile_escape_all", 65536, {"-e"}, true},
                      UploadCase{"crc_errors_resent", 300000, {"--errors", "60000"}},
                      // rz asks again while megabytes are on their way: the window
                      // keeps what it must read over within what it tolerates.
                      UploadCase{"crc_errors_deep_line", 3 << 20, {"--errors", "400000"}, false, false, 8 << 20},
                      UploadCase{"over_telnet", 100000, {}, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

// Ways an upload ends without success, each with its own outcome.
TEST(UploadEnds, RefusedCancelledAndUnreadable) {
    if (!HaveProgram("rz")) GTEST_SKIP() << "lrzsz's rz is not installed";
    struct Case {
        const char* label;
        std::function<void(TZModemCore&, const std::string&)> choose;
        bool existing;
        bool cancelMidway;
        TZModemOutcome outcome;
    } cases[] = {
        {"receiver_has_file", nullptr, true, false, TZModemOutcome::Skipped},
        {"choice_cancelled", [](TZModemCore& c, const std::string&) { c.FileChoiceCancelled(); }, false, false,
         TZModemOutcome::Cancelled},
        {"cannot_open", [](TZModemCore& c, const std::string& p) { c.FileChosen(p + ".missing"); }, false, false,
         TZModemOutcome::Failed},
        {"cancel_mid_transfer", nullptr, false, true, TZModemOutcome::Cancelled},
    };
    for (const auto& c : cases) {
        Folders f;
        std::string path = f.Src("up.bin");
        WriteFile(path, RandomBytes(2 << 20, 1));
        if (c.existing) WriteFile(f.Dst("up.bin"), "mine");
        TZModemCore core;
        PumpOptions opt;
        opt.limitMs = 20000;
        if (c.cancelMidway)
            opt.afterChunk = [](TZModemCore&, int) {};
        auto r = RunPeer(core, {"rz", "-q"}, f.Dst(), opt, [&] {
            StartUpload(core, path);
            if (c.choose) core.OnChooseFile = [&core, &c, path] { c.choose(core, path); };
            if (c.cancelMidway) {
                core.OnUploadTimer = [&core](bool run) {
                    if (run) core.UserCancel();
                };
            }
        });
        EXPECT_FALSE(r.timedOut) << c.label;
        EXPECT_FALSE(core.Active()) << c.label;
        EXPECT_EQ(core.Outcome, c.outcome) << c.label << ": " << core.OutcomeText;
        if (!c.existing) {
            std::string got = ReadFile(f.Dst("up.bin"));
            EXPECT_LT(got.size(), std::size_t{2} << 20) << c.label;
        } else {
            EXPECT_EQ(ReadFile(f.Dst("up.bin")), "mine");
            EXPECT_EQ(r.exitStatus, 0) << c.label;
        }
        if (c.choose || c.cancelMidway) {
            EXPECT_NE(r.exitStatus, 0) << c.label;
        }
    }
}

}  // namespace
}  // namespace norva::test
