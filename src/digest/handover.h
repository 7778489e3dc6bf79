// Digest viewer: the hand-over file norva2zendrix.ini, in which the terminal leaves
// batches of saved articles.
//
//   [CURRENT]  SECTIONNUM=n
//   [SECTIONs] SECTIONNAME=<folder title>  POSTNUM=m  POSTNAME<i>=<file in archive/>  POSTTITLE<i>=<title>
//
// Texts are Big5 bytes; missing texts read as "", missing numbers as 0. Names match
// without regard to ASCII case, as in the settings-file class.
#pragma once

#include <string>
#include <vector>

namespace norva {

struct HandoverPost {
    std::string FileName;
    std::string Title;
};
struct HandoverBatch {
    std::string Name;
    std::vector<HandoverPost> Posts;
};

// What reading a hand-over file found.
enum class THandoverState {
    Missing,     // no such file: no batches
    Whole,       // every batch and post the counts announce, nothing else
    Damaged,     // the counts announce what the file does not hold, or the file holds
                 // batches or posts outside them: what it holds was read
    Unreadable,  // not a regular file, larger than the read bound, not readable, or
                 // holding no batch at all: nothing read
};

struct THandoverRead {
    THandoverState State = THandoverState::Missing;
    std::vector<HandoverBatch> Batches;
};

// The batches of a hand-over file. Only what the file holds is read, so a count is never
// a size: the sections "SECTION<s>" present with 1 <= s <= SECTIONNUM in number order,
// and of each the posts whose POSTNAME<i> or POSTTITLE<i> is present with
// 0 <= i < POSTNUM, in index order (a missing one of the pair reads as ""). A section or
// post number missing below its count, one at or past it, or a number not written as the
// terminal writes it (decimal, no sign, no leading zero) makes the file Damaged; the
// sections and posts that are there still read.
THandoverRead ReadHandoverFile(const std::string& path);

// Takes the hand-over file of folder (with a trailing '/') out of the terminal's way:
// under the hand-over lock it is renamed to a private name that starts with
// "norva2zendrix.ini.import-" and that no other file has. Returns that name; the
// hand-over file itself when it cannot be renamed; empty when there is none. Whatever
// has the name is taken (also what is not a regular file), so the reader can set it aside.
std::string TakeHandoverFile(const std::string& folder);

}  // namespace norva
