// Test support (files): what a program's own file may turn out to be instead of a
// regular file it can read: a FIFO (a read would wait for ever), a link to an endless
// device, a file past the read bound (sparse, so it costs no disk).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"

namespace testkit {

struct OddFile {
    const char* name;
    bool (*make)(const std::string& path);  // makes it at path; false when it could not
    bool (*is)(const struct stat& st);      // the lstat of a name shows it
};

inline const OddFile kOddFiles[] = {
    {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
     [](const struct stat& st) { return S_ISFIFO(st.st_mode); }},
    {"a link to /dev/zero", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
     [](const struct stat& st) { return S_ISLNK(st.st_mode); }},
    {"past the size bound",
     [](const std::string& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         const bool ok = fd >= 0 && ::ftruncate(fd, off_t(norva::kMaxReadFileSize) + 1) == 0;
         if (fd >= 0) ::close(fd);
         return ok;
     },
     [](const struct stat& st) { return S_ISREG(st.st_mode) && st.st_size == off_t(norva::kMaxReadFileSize) + 1; }},
};

}  // namespace testkit
