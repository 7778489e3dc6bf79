// Terminal application model: the 480-byte site record, a file format of the address book.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/shortstring.h"

namespace norva {

// One site as stored: copied whole between the address book, the main window's current
// site, quick connect and each tab. Every byte keeps its offset; gaps, the legacy bytes
// and the reserved byte carry no meaning but are kept as read.
// What a book node's block stands for, as its first byte stores it (a record quick connect
// made may carry 0, neither).
enum class TNodeKind : uint8_t { Folder = 1, Site = 2 };

struct TSiteRecord {
    uint8_t NodeKind;                 //   0: 1 folder, 2 site
    ShortString<40> Host;             //   1
    ShortString<5> Port;              //  42
    ShortString<30> Name;             //  48
    ShortString<80> BeforeLoginCmd;   //  79
    int32_t KeyMode;                  // 160: 0 VT100, 1 BBS, 2 XTERM, 3 VT220
    int32_t Cols;                     // 164
    int32_t Rows;                     // 168
    uint8_t AutoWrap;                 // 172
    uint8_t Gap173[3];                // 173
    int32_t BackRows;                 // 176
    uint8_t NoScrollBar;              // 180
    uint8_t ParseURL;                 // 181
    uint8_t Gap182;                   // 182
    uint8_t BBSType;                  // 183: 0 Maple, 1 Firebird, 2 SMTH
    uint8_t Legacy184[4];             // 184: byte 184 may hold an older layout's board kind
    int32_t EscKey;                   // 188: 0 Ctrl-U, 1 ESC ESC
    int32_t ReplyKey;                 // 192: 0 Ctrl-R, 1 Ctrl-Z
    uint8_t IsBBS;                    // 196
    uint8_t UseProxy;                 // 197
    uint8_t Gap198[2];                // 198
    int32_t ColorScheme;              // 200: palette 0..2
    int32_t FontSize;                 // 204: points
    ShortString<20> FontName;         // 208
    uint8_t Gap229[3];                // 229
    int32_t BackColor;                // 232: 0x00BBGGRR
    int32_t CaretType;                // 236: 0 underline, 1 block, 2 I-beam
    uint8_t Reserved240;              // 240
    uint8_t Gap241[3];                // 241
    int32_t RingType;                 // 244: 0 none, 1 beep, 2 ring 1, 3 ring 2
    ShortString<20> TermType;         // 248
    uint8_t AutoLogin;                // 269
    ShortString<20> LoginUser;        // 270
    ShortString<40> LoginPassword;    // 291: plain in memory
    int32_t ProxySlot;                // 332: slot 0..4
    uint8_t Charset;                  // 336: kCharsetBig5, kCharsetGB2312
    ShortString<80> AfterLoginCmd;    // 337
    uint8_t UseSSH;                   // 418
    uint8_t Gap419;                   // 419
    int32_t SSHVersion;               // 420: 0 SSH-1, 1 SSH-2
    ShortString<20> SSHUser;          // 424
    ShortString<30> SSHPassword;      // 445: plain in memory
    uint8_t ZModem;                   // 476
    uint8_t Trailing477[3];           // 477

    // A record of zero bytes: what a new record, or a current site never set, holds.
    TSiteRecord() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    static constexpr std::size_t kSize = 480;
    // The stored bytes, and a record from them (exactly kSize bytes; false otherwise).
    std::string ToBytes() const {
        return std::string(reinterpret_cast<const char*>(this), kSize);
    }
    bool FromBytes(std::string_view bytes) {
        if (bytes.size() != kSize) return false;
        std::memcpy(static_cast<void*>(this), bytes.data(), kSize);
        return true;
    }

    TNodeKind Kind() const { return static_cast<TNodeKind>(NodeKind); }
    void SetKind(TNodeKind k) { NodeKind = static_cast<uint8_t>(k); }
};

static_assert(sizeof(TSiteRecord) == 480, "the site record is a 480-byte file format");
static_assert(std::endian::native == std::endian::little,
              "the record's integers are stored little-endian as they lie in memory");
static_assert(offsetof(TSiteRecord, Host) == 1 && offsetof(TSiteRecord, Port) == 42 &&
              offsetof(TSiteRecord, Name) == 48 && offsetof(TSiteRecord, BeforeLoginCmd) == 79 &&
              offsetof(TSiteRecord, KeyMode) == 160 && offsetof(TSiteRecord, Cols) == 164 &&
              offsetof(TSiteRecord, Rows) == 168 && offsetof(TSiteRecord, AutoWrap) == 172 &&
              offsetof(TSiteRecord, BackRows) == 176 && offsetof(TSiteRecord, NoScrollBar) == 180 &&
              offsetof(TSiteRecord, ParseURL) == 181 && offsetof(TSiteRecord, BBSType) == 183 &&
              offsetof(TSiteRecord, Legacy184) == 184 && offsetof(TSiteRecord, EscKey) == 188 &&
              offsetof(TSiteRecord, ReplyKey) == 192 && offsetof(TSiteRecord, IsBBS) == 196 &&
              offsetof(TSiteRecord, UseProxy) == 197 && offsetof(TSiteRecord, ColorScheme) == 200 &&
              offsetof(TSiteRecord, FontSize) == 204 && offsetof(TSiteRecord, FontName) == 208 &&
              offsetof(TSiteRecord, BackColor) == 232 && offsetof(TSiteRecord, CaretType) == 236 &&
              offsetof(TSiteRecord, Reserved240) == 240 && offsetof(TSiteRecord, RingType) == 244 &&
              offsetof(TSiteRecord, TermType) == 248 && offsetof(TSiteRecord, AutoLogin) == 269 &&
              offsetof(TSiteRecord, LoginUser) == 270 && offsetof(TSiteRecord, LoginPassword) == 291 &&
              offsetof(TSiteRecord, ProxySlot) == 332 && offsetof(TSiteRecord, Charset) == 336 &&
              offsetof(TSiteRecord, AfterLoginCmd) == 337 && offsetof(TSiteRecord, UseSSH) == 418 &&
              offsetof(TSiteRecord, SSHVersion) == 420 && offsetof(TSiteRecord, SSHUser) == 424 &&
              offsetof(TSiteRecord, SSHPassword) == 445 && offsetof(TSiteRecord, ZModem) == 476 &&
              offsetof(TSiteRecord, Trailing477) == 477,
              "every field keeps its stored offset");

// The board family a site's screens follow, stored as the byte BBSType (0, 1, 2). Other:
// a byte no family has; the board rules then find nothing of their own on its screens.
enum class TBoardKind : uint8_t { Maple, Firebird, Smth, Other };
// The kind BBSType holds, and the byte of a kind (Other leaves the byte as it is).
TBoardKind BoardKind(const TSiteRecord& rec);
void SetBoardKind(TSiteRecord& rec, TBoardKind kind);

// The default site (a build setting): name and address written by InitSiteRecord and
// stored as "HOST1" when no site was ever opened.
std::string_view DefaultSiteName();  // Big5 bytes
std::string_view DefaultSiteHost();

// Writes the defaults into rec in place (and byte 240 := 0); every other byte is kept.
void InitSiteRecord(TSiteRecord& rec);

// Drops the accounts a record carries (the login's and SSH's user and password) and turns
// automatic login off: a record made from another site or from a typed address never
// logs in as someone else.
void ClearCredentials(TSiteRecord& rec);

// The address book's fix-up of every record it reads: a non-zero byte 184 (an older
// layout's board kind) moves into BBSType and bytes 184..186 become zero.
void FixUpLoadedRecord(TSiteRecord& rec);

}  // namespace norva
