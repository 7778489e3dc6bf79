// Test harness: runs lrzsz's sz or rz on a socket pair and pumps bytes to and from a core.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/readfile.h"
#include "net/zmodem/zpcore.h"

namespace norva::test {

// True when the program is installed.
bool HaveProgram(const std::string& name);

// A file of the given bytes.
void WriteFile(const std::string& path, const std::string& data);
using testkit::ReadFile;
std::string RandomBytes(std::size_t n, unsigned seed);
// Bytes dense in the values the framing must escape or the links may eat.
std::string HostileBytes(std::size_t n);

struct PumpOptions {
    bool telnet = false;      // escape the peer's output (IAC IAC, CR NUL) and undo ours
    int limitMs = 60000;      // the whole run
    // The upload timer ticks while less than this waits to go to the peer: how much the
    // line between holds (a host's buffers can hold megabytes).
    std::size_t lineBytes = 65536;
    // Called with every chunk from the peer before the core sees it (to damage it).
    std::function<void(std::string&)> mangle;
    // Called after each chunk; may cancel, kill the peer, ...
    std::function<void(TZModemCore&, int pid)> afterChunk;
};

struct PumpResult {
    int exitStatus = -1;     // the peer's exit code, or 128 + signal
    bool timedOut = false;
};

// Runs argv in folder cwd with its stdin and stdout on a socket pair. The core is wired
// to the pair (SendBytes, upload timer ticked as fast as the pair takes data); the pump
// runs until the core leaves its transfer and the peer has exited.
PumpResult RunPeer(TZModemCore& core, const std::vector<std::string>& argv, const std::string& cwd,
                   const PumpOptions& opt, const std::function<void()>& start);

}  // namespace norva::test
