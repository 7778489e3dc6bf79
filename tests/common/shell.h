// Test support: the output of a command run through the shell, for the Python readers and
// command-line peers the tests ask (stderr folded in, trailing line ends dropped).
#pragma once

#include <cstdio>
#include <string>

namespace testshell {

inline std::string Output(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    std::string out;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace testshell
