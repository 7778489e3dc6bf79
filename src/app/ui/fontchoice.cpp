// Terminal application: the stored name of a chosen face.
#include "app/ui/fontchoice.h"

#include "platform/fonts/fontalias.h"
#include "platform/qcodepage.h"
#include "shared/qtbinding.h"

namespace norva {

// An empty stored face never matches; otherwise the family matches it directly or through its
// alias list, letter case aside.
bool IsStoredFaceStandIn(const QString& family, const QString& storedFace) {
    return !storedFace.isEmpty() && (family.compare(storedFace, Qt::CaseInsensitive) == 0 ||
                                     FontAliases(storedFace).contains(family, Qt::CaseInsensitive));
}

std::optional<std::string> ChosenFaceName(const QFont& chosen, std::string_view storedFace, QString* why) {
    const QString family = chosen.family();
    // On a match the stored Big5 bytes come back unchanged, not re-encoded from the family.
    if (IsStoredFaceStandIn(family, Big5ToUnicode(storedFace))) return std::string(storedFace);
    return FaceNameBig5(family, why);
}

QFont StoredFaceFont(std::string_view storedFace, int pointSize) {
    // Sizes of zero or below fall back to 12.
    return MakeTerminalFont(Big5ToUnicode(storedFace), pointSize > 0 ? pointSize : 12);
}

}  // namespace norva
