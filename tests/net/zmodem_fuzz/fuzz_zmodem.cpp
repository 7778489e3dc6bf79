// Fuzz harness: arbitrary link bytes into the ZModem receiver or sender, in arbitrary chunks.
#include <cstdint>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "net/zmodem/zpcore.h"

namespace {

// Built once per process through a static local: a fresh temporary folder holding up.bin, 9000
// bytes of i*31 & 0xFF, removed at exit; mkdtemp failing aborts the run.
std::string Folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/zfuzzXXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        std::string f = tmpl;
        // std::atexit takes only a function without captures, so the path is kept in a static the
        // lambda can reach.
        static std::string removeAtExit = f;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        std::string up = f + "/up.bin";
        if (FILE* fp = std::fopen(up.c_str(), "wb")) {
            for (int i = 0; i < 9000; ++i) std::fputc(i * 31 & 0xFF, fp);
            std::fclose(fp);
        }
        return f;
    }();
    return folder;
}

}  // namespace

// Bit 0 of the first byte sets IsSSH, bit 1 chooses sending, and bit 2 drops the preset name; the
// second byte sets the chunk size, e.g. 70 gives 1 + 70 % 64 = 7. The rest is fed in.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    norva::TZModemCore core;
    std::size_t out = 0;
    core.SendBytes = [&](const std::string& d) { out += d.size(); };
    core.IsSSH = [&] { return (data[0] & 1) != 0; };
    std::int64_t now = 0;
    core.NowMs = [&] { return now; };
    bool sending = (data[0] & 2) != 0;
    int chunk = 1 + data[1] % 64;
    core.Reset();
    if (sending) {
        core.OnChooseFile = [&] { core.FileChosen(Folder() + "/up.bin"); };
        core.StartSend();
    } else {
        core.SetDownloadFolder(Folder() + "/");
        core.SetPresetFileName((data[0] & 4) ? "" : "in.bin");
        core.StartReceive();
    }
    for (std::size_t i = 2; i < size; i += static_cast<std::size_t>(chunk)) {
        int n = static_cast<int>(std::min(size - i, static_cast<std::size_t>(chunk)));
        const char* p = reinterpret_cast<const char*>(data + i);
        if (sending) {
            core.SendData(p, n);
            core.SendTimer();
        } else {
            core.ReceiveData(p, n);
        }
        // Each chunk moves the clock 1000 ms, so CheckTimeout can reach its timeouts within one
        // input.
        now += 1000;
        core.CheckTimeout();
    }
    return 0;
}
