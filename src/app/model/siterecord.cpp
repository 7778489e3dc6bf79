// Terminal application model: the site record's defaults and the address book's fix-up.
#include "app/model/siterecord.h"

#include "platform/qcodepage.h"

#ifndef NORVA_DEFAULT_SITE_NAME
#error "NORVA_DEFAULT_SITE_NAME comes from the build settings"
#endif
#ifndef NORVA_DEFAULT_SITE_HOST
#error "NORVA_DEFAULT_SITE_HOST comes from the build settings"
#endif

namespace norva {

// The string is built once, on the first call, under C++'s rules for static locals. Every later
// call returns a view of that same string, which stays valid for the rest of the program.
std::string_view DefaultSiteName() {
    // The build setting is UTF-8; the record holds Big5 bytes. The build refuses a name
    // Big5 cannot hold (src/app/CMakeLists.txt); were one to come, the host stands in.
    static const std::string name = [] {
        std::string s = FromUnicodeStrict(QString::fromUtf8(NORVA_DEFAULT_SITE_NAME), CodePage::Big5)
                            .value_or(std::string(DefaultSiteHost()));
        // Name is a ShortString<30>, so the cut is bounded by 30, but its length comes from
        // PairSafeLength rather than a plain 30.
        return s.substr(0, PairSafeLength(s, 30));
    }();
    return name;
}

std::string_view DefaultSiteHost() {
    // Host is a ShortString<40>, so a longer build setting is cut: a 45-character host keeps its
    // first 40 bytes.
    static const std::string host = std::string(NORVA_DEFAULT_SITE_HOST).substr(0, 40);
    return host;
}

void InitSiteRecord(TSiteRecord& rec) {
    rec.Host = DefaultSiteHost();
    rec.Port = "23";
    rec.Name = DefaultSiteName();
    rec.BeforeLoginCmd = "";
    rec.KeyMode = 1;
    rec.Cols = 80;
    rec.Rows = 24;
    rec.AutoWrap = 0;
    rec.BackRows = 0;
    rec.NoScrollBar = 1;
    rec.ParseURL = 1;
    // This goes through SetBoardKind rather than writing the byte, so BBSType receives Maple's
    // byte, 0.
    SetBoardKind(rec, TBoardKind::Maple);
    rec.EscKey = 1;
    rec.ReplyKey = 1;
    rec.IsBBS = 1;
    rec.ColorScheme = 0;
    rec.FontSize = 12;
    rec.FontName = "\xb2\xd3\xa9\xfa\xc5\xe9";  // 細明體
    rec.CaretType = 1;
    rec.Reserved240 = 0;
    rec.TermType = "vt100";
    rec.AutoLogin = 0;
    // Big5 matches the bytes held in Name and FontName.
    rec.Charset = kCharsetBig5;
    rec.UseSSH = 0;
}

TBoardKind BoardKind(const TSiteRecord& rec) {
    // Bytes 0..2 map straight to a family. Any byte above Smth's 2 reads as Other: 3 and 7 both
    // give Other.
    return rec.BBSType <= static_cast<uint8_t>(TBoardKind::Smth) ? static_cast<TBoardKind>(rec.BBSType)
                                                                 : TBoardKind::Other;
}

void SetBoardKind(TSiteRecord& rec, TBoardKind kind) {
    // Other is never written, so asking for Other on a record holding 1 leaves the 1.
    if (kind != TBoardKind::Other) rec.BBSType = static_cast<uint8_t>(kind);
}

void ClearCredentials(TSiteRecord& rec) {
    rec.AutoLogin = 0;
    rec.LoginUser = "";
    rec.LoginPassword = "";
    rec.SSHUser = "";
    rec.SSHPassword = "";
}

void FixUpLoadedRecord(TSiteRecord& rec) {
    // A zero byte 184 marks the current layout and leaves BBSType as read. Otherwise {2, x, y, z}
    // gives BBSType 2 and {0, 0, 0, z}: byte 187 is kept.
    if (rec.Legacy184[0] == 0) return;
    rec.BBSType = rec.Legacy184[0];
    rec.Legacy184[0] = rec.Legacy184[1] = rec.Legacy184[2] = 0;
}

}  // namespace norva
