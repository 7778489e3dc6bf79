// Downloads from lrzsz's sz and uploads to its rz, compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

#include "lrzsz_peer.h"

namespace norva::test {
namespace {

// Each QTemporaryDir makes a fresh folder. Src() and Dst() with no name give the folder path with
// a trailing slash.
struct Folders {
    QTemporaryDir src, dst;
    std::string Src(const std::string& name = "") const { return src.path().toStdString() + "/" + name; }
    std::string Dst(const std::string& name = "") const { return dst.path().toStdString() + "/" + name; }
};

// hostile selects HostileBytes instead of RandomBytes. telnet runs the pump in telnet mode.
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
        // The seed i+7 gives every file in a batch different content.
        std::string data = c.hostile ? HostileBytes(c.sizes[i]) : RandomBytes(c.sizes[i], static_cast<unsigned>(i + 7));
        WriteFile(f.Src(name), data);
        files.emplace_back(name, data);
        // When "-f" is the first option, the full source path is passed; otherwise the bare name
        // is passed, relative to the cwd. In both cases the file must arrive under its bare name
        // in Dst, which is what full_path_stripped checks.
        argv.push_back(c.options.size() && c.options[0] == "-f" ? f.Src(name) : name);
    }
    TZModemCore core;
    PumpOptions opt;
    opt.telnet = c.telnet;
    // start runs inside RunPeer after the callbacks are wired, so the core's first bytes are
    // queued for sz.
    auto r = RunPeer(core, argv, f.Src(), opt, [&] {
        core.Reset();
        core.SetDownloadFolder(f.Dst());
        core.StartReceive();
    });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(core.Outcome(), TZModemOutcome::Done) << core.OutcomeText();
    EXPECT_EQ(core.State(), kRxDone);
    for (auto& [name, data] : files) {
        std::string got = ReadFile(f.Dst(name));
        EXPECT_EQ(got.size(), data.size()) << name;
        EXPECT_TRUE(got == data) << name << " differs";
    }
    if (!files.empty()) {
        // After a batch, ReceivedPath must name the last file received.
        EXPECT_EQ(core.ReceivedPath(), f.Dst(files.back().first));
    }
}

// Each label becomes the test name. The sizes straddle 1024 and 4096, and the options are passed
// to sz verbatim.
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
    // seen counts bytes across all chunks, so the target offsets are 40000, 90000, 140000 and so
    // on. A target that holds 24 or 'h' is left alone, and damage moves on to the next target.
    // damaged caps the flips at two.
    opt.mangle = [&](std::string& chunk) {
        for (std::size_t i = 0; i < chunk.size(); ++i, ++seen)
            if (seen % 50000 == 40000 && damaged < 2 && chunk[i] != 24 && chunk[i] != 'h') {
                chunk[i] = static_cast<char>(chunk[i] ^ 0x20);
                ++damaged;
            }
    };
    auto r = RunPeer(core, {"sz", "-q", "d.bin"}, f.Src(), opt, [&] {
        core.Reset();
        core.SetDownloadFolder(f.Dst());
        core.StartReceive();
    });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(core.Outcome(), TZModemOutcome::Done) << core.OutcomeText();
    // A non-zero counter shows that the damage was noticed. The exact file match below shows that
    // no damaged bytes were written.
    EXPECT_GE(core.BadSubpackets() + core.BadHeaders(), 1);
    EXPECT_TRUE(ReadFile(f.Dst("d.bin")) == data);
}

// Killed mid-file: the transfer does not count as received and the partial file is set aside.
TEST(DownloadRecovery, SenderKilledMidFile) {
    if (!HaveProgram("sz")) GTEST_SKIP() << "lrzsz's sz is not installed";
    // The sender is stopped once with a catchable signal and once with an uncatchable one. Neither
    // may leave a file under its complete name.
    for (int sig : {SIGINT, SIGKILL}) {
        Folders f;
        WriteFile(f.Src("big.bin"), RandomBytes(4 << 20, 5));
        TZModemCore core;
        TZModemSettings settings = core.Settings();
        // A short inactivity limit lets the core give up soon after the sender stops answering.
        settings.InactivityMs = 1500;
        core.Configure(settings);
        PumpOptions opt;
        bool killed = false;
        opt.afterChunk = [&](TZModemCore& c, int pid) {
            // Past 300000 of the 4 MiB, the signal lands mid-file. The killed flag ensures it is
            // sent only once.
            if (!killed && c.RxPos() > 300000) {
                ::kill(pid, sig);
                killed = true;
            }
        };
        auto r = RunPeer(core, {"sz", "-q", "big.bin"}, f.Src(), opt, [&] {
            core.Reset();
            core.SetDownloadFolder(f.Dst());
            core.StartReceive();
        });
        while (core.Active() && !core.CheckTimeout()) ::usleep(100000);
        EXPECT_TRUE(killed);
        EXPECT_FALSE(core.Active());
        EXPECT_NE(core.Outcome(), TZModemOutcome::Done) << "signal " << sig;
        EXPECT_TRUE(core.ReceivedPath().empty());
        struct stat st{};
        EXPECT_NE(::stat(f.Dst("big.bin").c_str(), &st), 0) << "partial file under the real name";
        EXPECT_EQ(::stat(f.Dst("big.bin.part").c_str(), &st), 0);
        (void)r;
    }
}

// A download cut at 70,000 of 200,000 bytes, under names up to the file system's 255
// bytes: the partial file's name fits (the name is shortened before ".part", never inside
// a character), so it never keeps the complete name; when no partial name can be had,
// the cut file is removed and the outcome says so. A long name that is taken already
// gets its number within the limit too, and arrives whole.
TEST(DownloadNames, LongNamesCutAndTaken) {
    if (!HaveProgram("sz")) GTEST_SKIP() << "lrzsz's sz is not installed";
    std::string utf8;
    while (utf8.size() < 255) utf8 += "\xE6\xB8\xAC";  // 測, three bytes: 255 in all
    struct Case {
        std::string name;
        std::string kept;        // the name the partial or the whole file has, or "" for none
        bool cut = true;
        bool taken = false;      // a file has the name already
        bool partsTaken = false;  // every partial name is taken
    } cases[] = {
        {"short.bin", "short.bin.part"},
        {std::string(251, 'a'), std::string(250, 'a') + ".part"},
        {std::string(255, 'b'), std::string(250, 'b') + ".part"},
        {utf8, utf8.substr(0, 249) + ".part"},
        {std::string(255, 'c'), "", true, false, true},
        {std::string(255, 'd'), std::string(253, 'd') + ".1", false, true},
    };
    // The expected names follow the 255-byte limit. 251 'a' is cut to 250 + ".part". The UTF-8
    // name is cut to 249 bytes (83 whole characters), because 250 would split a character, giving
    // 254 bytes. A taken name of 255 'd' becomes 253 + ".1".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + " bytes, " + c.kept);
        Folders f;
        const std::string data = RandomBytes(200000, 12);
        WriteFile(f.Src(c.name), data);
        if (c.taken) WriteFile(f.Dst(c.name), "mine");
        // Blocks ".part" through ".part999" with folders, each name shortened to fit 255 bytes:
        // ".part" leaves 250 bytes of name and ".part999" leaves 247.
        for (int i = 0; c.partsTaken && i < 1000; ++i) {
            const std::string suffix = ".part" + (i ? std::to_string(i) : std::string());
            ASSERT_EQ(::mkdir(f.Dst(c.name.substr(0, 255 - suffix.size()) + suffix).c_str(), 0700), 0);
        }
        TZModemCore core;
        TZModemSettings settings = core.Settings();
        settings.InactivityMs = 1500;
        core.Configure(settings);
        PumpOptions opt;
        bool killed = false;
        // Cut cases kill sz once more than 70000 of the 200000 bytes have arrived. Uncut cases run
        // to the end.
        if (c.cut)
            opt.afterChunk = [&](TZModemCore& z, int pid) {
                if (!killed && z.RxPos() > 70000) {
                    ::kill(pid, SIGKILL);
                    killed = true;
                }
            };
        RunPeer(core, {"sz", "-q", c.name}, f.Src(), opt, [&] {
            core.Reset();
            core.SetDownloadFolder(f.Dst());
            core.StartReceive();
        });
        while (core.Active() && !core.CheckTimeout()) ::usleep(100000);
        EXPECT_EQ(killed, c.cut);
        std::vector<std::string> files;  // what the folder holds, the obstacles left out
        // Directories are skipped, so the folders that block partial names are not counted.
        for (const auto& e : std::filesystem::directory_iterator(f.Dst()))
            if (!e.is_directory()) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        std::vector<std::string> expected;
        if (!c.kept.empty()) expected.push_back(c.kept);
        if (c.taken) expected.push_back(c.name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected);
        if (c.taken) {
            EXPECT_EQ(ReadFile(f.Dst(c.name)), "mine");
        }
        if (!c.cut) {
            EXPECT_EQ(core.Outcome(), TZModemOutcome::Done) << core.OutcomeText();
            EXPECT_EQ(core.ReceivedPath(), f.Dst(c.kept));
            EXPECT_TRUE(ReadFile(f.Dst(c.kept)) == data);
            continue;
        }
        EXPECT_NE(core.Outcome(), TZModemOutcome::Done);
        EXPECT_TRUE(core.ReceivedPath().empty());
        // When no partial name is free, the cut file is removed and the outcome text must say both
        // things.
        if (c.kept.empty()) {
            EXPECT_NE(core.OutcomeText().find("could not be renamed"), std::string::npos) << core.OutcomeText();
            EXPECT_NE(core.OutcomeText().find("removed"), std::string::npos) << core.OutcomeText();
        } else {
            const std::string part = ReadFile(f.Dst(c.kept));
            // The partial file must be larger than the kill point, smaller than the whole file,
            // and an exact prefix of the data.
            EXPECT_GT(part.size(), 70000u);
            EXPECT_LT(part.size(), data.size());
            EXPECT_TRUE(part == data.substr(0, part.size()));
        }
    }
}

// Cancel during a download: the abort goes out at once and the sender gives up.
TEST(DownloadRecovery, UserCancelStopsTheSender) {
    if (!HaveProgram("sz")) GTEST_SKIP() << "lrzsz's sz is not installed";
    Folders f;
    // 16 MiB keeps the sender busy past the cancel. limitMs of 20000 turns a sender that ignores
    // the abort into a timeout.
    WriteFile(f.Src("big.bin"), RandomBytes(16 << 20, 8));
    TZModemCore core;
    PumpOptions opt;
    opt.limitMs = 20000;
    opt.afterChunk = [](TZModemCore& c, int) {
        // Checking Active stops UserCancel from being called again after the transfer has ended.
        if (c.Active() && c.RxPos() > 300000) c.UserCancel();
    };
    auto r = RunPeer(core, {"sz", "-q", "big.bin"}, f.Src(), opt, [&] {
        core.Reset();
        core.SetDownloadFolder(f.Dst());
        core.StartReceive();
    });
    EXPECT_FALSE(r.timedOut) << "the sender kept going";
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_EQ(core.Outcome(), TZModemOutcome::Cancelled);
    EXPECT_TRUE(core.ReceivedPath().empty());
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
    // The cases run in order against the same Dst folder, so each one sees what the previous one
    // left. The first finds a.txt taken and gets a.txt.1. The third replaces the art1.txt written
    // by the second. The fourth names a symlink and must fail.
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
            core.SetDownloadFolder(f.Dst());
            core.SetPresetFileName(c.preset);
            core.StartReceive();
        });
        EXPECT_EQ(core.Outcome(), c.outcome) << c.preset << ": " << core.OutcomeText();
        EXPECT_EQ(core.ReceivedPath(), c.expectPath);
        if (!c.expectPath.empty()) {
            EXPECT_EQ(ReadFile(c.expectPath), "new content");
        }
        (void)r;
    }
    // After all four cases, both the original a.txt and the link's target must still hold their
    // old content.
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

// OnChooseFile is set before StartSend so that the core gets the path as soon as it asks. The
// lambda holds the core by reference, so the core must outlive it.
void StartUpload(TZModemCore& core, const std::string& path) {
    core.OnChooseFile = [&core, path] { core.FileChosen(path); };
    core.Reset();
    core.StartSend();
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
    // rz runs in Dst, so the file lands there under the name that was sent.
    auto r = RunPeer(core, argv, f.Dst(), opt, [&] { StartUpload(core, f.Src("up.bin")); });
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(core.Outcome(), TZModemOutcome::Done) << core.OutcomeText();
    EXPECT_EQ(core.State(), kTxDone);
    std::string got = ReadFile(f.Dst("up.bin"));
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
}

// crc_errors_deep_line lets up to 8 MiB queue toward rz, so its repeated requests arrive while
// megabytes are still in flight.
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
            // Replaces the chooser that StartUpload installed. The expected outcomes depend on the
            // core calling OnChooseFile only after start returns.
            if (c.choose) core.OnChooseFile = [&core, &c, path] { c.choose(core, path); };
            if (c.cancelMidway) {
                // This overwrites the OnUploadTimer hook that RunPeer installed before start. The
                // pump's timer flag therefore never becomes true, and the first time the core
                // turns the timer on, it cancels instead.
                core.OnUploadTimer = [&core](bool run) {
                    if (run) core.UserCancel();
                };
            }
        });
        EXPECT_FALSE(r.timedOut) << c.label;
        EXPECT_FALSE(core.Active()) << c.label;
        EXPECT_EQ(core.Outcome(), c.outcome) << c.label << ": " << core.OutcomeText();
        // Without a preexisting file, whatever rz wrote must be shorter than the 2 MiB source.
        if (!c.existing) {
            std::string got = ReadFile(f.Dst("up.bin"));
            EXPECT_LT(got.size(), std::size_t{2} << 20) << c.label;
        } else {
            EXPECT_EQ(ReadFile(f.Dst("up.bin")), "mine");
            EXPECT_EQ(r.exitStatus, 0) << c.label;
        }
        // When the file choice is replaced or the upload is cancelled, rz must end with a non-zero
        // status.
        if (c.choose || c.cancelMidway) {
            EXPECT_NE(r.exitStatus, 0) << c.label;
        }
    }
}

}  // namespace
}  // namespace norva::test
