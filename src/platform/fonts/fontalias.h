// Platform fonts: Windows face names mapped to faces fontconfig has here.
//
// Sites and settings name Windows faces ("細明體", "Fixedsys", ...). Each such name has a
// list of stand-ins; the first one installed is used. A face with an installed stand-in
// counts as installed, so callers need not change a site's charset because the Windows
// face itself is missing.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace norva {

// The stand-ins of a face name, best first; empty for names the table does not know.
QStringList FontAliases(const QString& face);

// The family to ask Qt for: the first installed stand-in, else the face itself when it
// is installed, else a general CJK monospace stand-in.
QString ResolveFontFamily(const QString& face);

// True when the face or one of its stand-ins is installed.
bool IsFontAvailable(const QString& face);

// The font the site and SSH login dialogs are drawn in: 細明體 at 12 pixels, with its
// Traditional Chinese stand-ins named in order.
QFont DialogFont();

// A font of the resolved family at the point size, with fixed-pitch matching preferred.
QFont MakeTerminalFont(const QString& face, int pointSize);

}  // namespace norva
