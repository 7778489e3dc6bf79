// Test support (files): a whole file's bytes, for comparing what a transfer wrote.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testkit {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace testkit
