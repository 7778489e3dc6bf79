// Calls one name of the lossy encoder (chosen by NORVA_PROBE_<name>): builds only with
// leave to show host text.
#include "platform/codepage.h"
#include "platform/qcodepage.h"

int main() {
    using namespace norva;
#if defined(NORVA_PROBE_Encode)
    return Encode(U"ab", CodePage::Big5).size() == 2 ? 0 : 1;
#elif defined(NORVA_PROBE_FromUnicode)
    return FromUnicode(QStringLiteral("ab"), CodePage::GBK).size() == 2 ? 0 : 1;
#elif defined(NORVA_PROBE_UnicodeToBig5)
    return UnicodeToBig5(QStringLiteral("ab")).size() == 2 ? 0 : 1;
#elif defined(NORVA_PROBE_UnicodeToGB2312)
    return UnicodeToGB2312(QStringLiteral("ab")).size() == 2 ? 0 : 1;
#endif
}
