// Terminal application: what a face chosen in a font dialog is stored as.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QFont>

namespace norva {

// True when family is storedFace itself or one of its stand-ins (letter case aside).
bool IsStoredFaceStandIn(const QString& family, const QString& storedFace);

// The face name to store (Big5 bytes) for a font the user chose, when the shown font was
// made from storedFace: a family that is storedFace's stand-in keeps the stored name, so a
// Windows face survives a round trip through the dialog; any other family is its own name.
// A family Big5 cannot name: nullopt, *why (when given) the refusal naming the face.
std::optional<std::string> ChosenFaceName(const QFont& chosen, std::string_view storedFace,
                                          QString* why = nullptr);

// The font that shows a stored face at a point size (the stand-in when the face is
// Windows's).
QFont StoredFaceFont(std::string_view storedFace, int pointSize);

}  // namespace norva
