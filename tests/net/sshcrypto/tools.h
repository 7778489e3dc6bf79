// Test helpers for the SSH groups: hex, random bytes, running peer programs, scratch folders.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <openssl/rand.h>

#include "common/hex.h"

namespace sshtest {

using testhex::FromHex;
using testhex::Hex;

// n random bytes from OpenSSL's generator.
inline std::string RandomString(size_t n) {
    std::string s(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), int(n));
    return s;
}

// Runs a shell command line built by the test itself (no outside input); returns its
// standard output, and its exit status through status.
inline std::string RunTool(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) { if (status) *status = -1; return out; }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int rc = pclose(f);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

inline bool HaveProgram(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

inline std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// A fresh folder removed with everything in it at the end of the scope.
class ScratchDir {
public:
    ScratchDir() {
        std::string t = (std::filesystem::temp_directory_path() / "norva-ssh-XXXXXX").string();
        if (mkdtemp(t.data())) path_ = t;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, std::string_view data) const {
        std::ofstream(File(name), std::ios::binary).write(data.data(), std::streamsize(data.size()));
    }
    std::string Read(const std::string& name) const {
        std::ifstream f(File(name), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

private:
    std::string path_;
};

inline const char* kPython = "/usr/bin/python3";

}  // namespace sshtest
