// Terminal application: the stored name of a chosen face.
#include "app/ui/fontchoice.h"

#include "platform/fonts/fontalias.h"
#include "platform/qcodepage.h"

namespace norva {

std::string ChosenFaceName(const QFont& chosen, std::string_view storedFace) {
    const QString stored = Big5ToUnicode(storedFace);
    const QString family = chosen.family();
    if (!stored.isEmpty() &&
        (family.compare(stored, Qt::CaseInsensitive) == 0 ||
         family.compare(ResolveFontFamily(stored), Qt::CaseInsensitive) == 0))
        return std::string(storedFace);
    return UnicodeToBig5(family);
}

QFont StoredFaceFont(std::string_view storedFace, int pointSize) {
    return MakeTerminalFont(Big5ToUnicode(storedFace), pointSize > 0 ? pointSize : 12);
}

}  // namespace norva
