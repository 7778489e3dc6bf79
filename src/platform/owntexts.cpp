// Platform layer: the program's own messages, listed.
#include "platform/owntexts.h"

namespace norva {

// The table is built once, on the first call, as a function-local static, and later calls return
// that same vector. Each entry pairs the constant's identifier, spelled out as a string, with the
// constant's own text, so a name always matches the text beside it.
const std::vector<TOwnText>& OwnTexts() {
    using namespace owntext;
    static const std::vector<TOwnText> texts = {
        {"PortNotUsable", PortNotUsable},
        {"ProtocolNotSupported", ProtocolNotSupported},
        {"ProxyKindUnknown", ProxyKindUnknown},
        {"FileNotOpened", FileNotOpened},
        {"FileMissing", FileMissing},
        {"FileNotRegular", FileNotRegular},
        {"FileTooLarge", FileTooLarge},
        {"FileUnreadable", FileUnreadable},
        {"ArchiveNotAFolderForTransfer", ArchiveNotAFolderForTransfer},
        {"ArticleNotWhole", ArticleNotWhole},
        {"FolderNotMade", FolderNotMade},
        {"ArchiveNotAFolder", ArchiveNotAFolder},
        {"FileNotMadeIn", FileNotMadeIn},
        {"ArticleNotWritten", ArticleNotWritten},
        {"HandoverFileFull", HandoverFileFull},
        {"BatchNotHandedOver", BatchNotHandedOver},
        {"FileNotMade", FileNotMade},
        {"ProgramNotStarted", ProgramNotStarted},
        {"MsgLogNotWritten", MsgLogNotWritten},
        {"LogIsLink", LogIsLink},
        {"LogIsFifoOrDevice", LogIsFifoOrDevice},
        {"LogNotRegular", LogNotRegular},
        {"LogOfAnotherUser", LogOfAnotherUser},
        {"LogHasOtherNames", LogHasOtherNames},
        {"LogNothingWritten", LogNothingWritten},
        {"StepOpen", StepOpen},
        {"StepStat", StepStat},
        {"StepMode", StepMode},
        {"StepWrite", StepWrite},
        {"StepTruncate", StepTruncate},
        {"ErrNoPermission", ErrNoPermission},
        {"ErrNoSuchFile", ErrNoSuchFile},
        {"ErrNotAFolder", ErrNotAFolder},
        {"ErrIsAFolder", ErrIsAFolder},
        {"ErrReadOnly", ErrReadOnly},
        {"ErrDiskFull", ErrDiskFull},
        {"ErrQuota", ErrQuota},
        {"ErrIo", ErrIo},
        {"ErrTooManyFiles", ErrTooManyFiles},
        {"ErrNameTooLong", ErrNameTooLong},
        {"ErrFileTooLarge", ErrFileTooLarge},
        {"ErrOther", ErrOther},
        {"NothingOpens", NothingOpens},
        {"HandOverOffForeignFolder", HandOverOffForeignFolder},
        {"HandOverOffOpenFolder", HandOverOffOpenFolder},
        {"CommandLineNotTaken", CommandLineNotTaken},
        {"ViewerNotAnswering", ViewerNotAnswering},
    };
    return texts;
}

// Copies text byte by byte. A "%" followed by a digit 1 to 9 whose index N-1 falls within args is
// replaced by args[N-1]. Example: "無法建立資料夾 %1：%2" with {"/a", "x"} gives "無法建立資料夾 /a：x".
std::string FillOwnText(const char* text, const std::vector<std::string>& args) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // A "%" at the very end meets the terminating NUL in p[1] and is copied as it is. "%0", or
        // a "%N" with no matching arg, stays literal. Only one digit is read, so "%10" becomes
        // args[0] followed by "0".
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && static_cast<size_t>(p[1] - '1') < args.size()) {
            out += args[static_cast<size_t>(p[1] - '1')];
            // Steps over the digit that was just consumed.
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace norva
