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

// The batches of a hand-over file, sections 1 to SECTIONNUM, posts 0 to POSTNUM - 1.
// The counts are bounded by what the file holds: no more sections than the highest
// "SECTION<n>" present, no more posts than one past the highest POSTNAME/POSTTITLE
// index present. A missing file gives no batches.
std::vector<HandoverBatch> ReadHandoverFile(const std::string& path);

// Takes the hand-over file of folder (with a trailing '/') out of the terminal's way:
// under the hand-over lock it is renamed to a private name that starts with
// "norva2zendrix.ini.import-" and that no other file has. Returns that name; the
// hand-over file itself when it cannot be renamed; empty when there is none.
std::string TakeHandoverFile(const std::string& folder);

}  // namespace norva
