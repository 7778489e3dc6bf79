// Platform fonts: Windows face names mapped to faces fontconfig has here.
#include "platform/fonts/fontalias.h"

#include <QFontDatabase>

namespace norva {
namespace {

struct Alias {
    const char* face;  // UTF-8
    const char* const* standIns;
};

const char* const kMingTW[] = {"AR PL UMing TW", "Noto Sans Mono CJK TC", "Noto Sans CJK TC",
                               "AR PL UMing HK", "WenQuanYi Zen Hei Mono", nullptr};
const char* const kSongCN[] = {"AR PL UMing CN", "Noto Sans Mono CJK SC", "Noto Sans CJK SC",
                               "WenQuanYi Zen Hei Mono", "AR PL UMing TW", nullptr};
const char* const kKaiTW[] = {"AR PL UKai TW", "AR PL UMing TW", "Noto Serif CJK TC", nullptr};
const char* const kHeiCN[] = {"Noto Sans CJK SC", "WenQuanYi Zen Hei", "AR PL UMing CN", nullptr};
const char* const kMono[] = {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Monospace",
                             nullptr};

// Several names share one list; lookups compare case-insensitively and stop at the first matching
// row.
const Alias kAliases[] = {
    {"細明體", kMingTW},      {"新細明體", kMingTW},    {"MingLiU", kMingTW},
    {"PMingLiU", kMingTW},    {"細明體_HKSCS", kMingTW}, {"標楷體", kKaiTW},
    {"DFKai-SB", kKaiTW},     {"宋体", kSongCN},        {"新宋体", kSongCN},
    {"SimSun", kSongCN},      {"NSimSun", kSongCN},     {"黑体", kHeiCN},
    {"SimHei", kHeiCN},       {"Fixedsys", kMono},      {"Terminal", kMono},
    {"Courier New", kMono},   {"Courier", kMono},       {"Lucida Console", kMono},
    {"Consolas", kMono},
};

bool Installed(const QString& family) {
    // The installed families are read on the first call and kept for the rest of the process.
    static const QStringList families = QFontDatabase::families();
    return families.contains(family, Qt::CaseInsensitive);
}

}  // namespace

QStringList FontAliases(const QString& face) {
    QStringList out;
    for (const Alias& a : kAliases) {
        if (face.compare(QString::fromUtf8(a.face), Qt::CaseInsensitive) != 0) continue;
        for (const char* const* s = a.standIns; *s; ++s) out << QString::fromLatin1(*s);
        break;
    }
    return out;
}

QString ResolveFontFamily(const QString& face) {
    for (const QString& s : FontAliases(face))
        if (Installed(s)) return s;
    if (!face.isEmpty() && Installed(face)) return face;
    for (const char* const* s = kMingTW; *s; ++s)
        if (Installed(QString::fromLatin1(*s))) return QString::fromLatin1(*s);
    return QStringLiteral("Monospace");
}

// Unlike ResolveFontFamily there is no general fallback, so an unknown face that is not installed
// gives false.
bool IsFontAvailable(const QString& face) {
    for (const QString& s : FontAliases(face))
        if (Installed(s)) return true;
    return Installed(face);
}

QFont MakeTerminalFont(const QString& face, int pointSize) {
    QFont f(ResolveFontFamily(face));
    // A zero or negative size becomes 12 points.
    f.setPointSize(pointSize > 0 ? pointSize : 12);
    f.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    f.setFixedPitch(true);
    f.setKerning(false);
    return f;
}

QFont DialogFont() {
    QFont f;
    f.setFamilies({QStringLiteral("細明體"), QStringLiteral("AR PL UMing TW"),
                   QStringLiteral("Noto Sans CJK TC")});
    f.setPixelSize(12);
    return f;
}

}  // namespace norva
