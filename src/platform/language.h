// Platform (desktop language): Qt's own buttons and dialogs in the programs' language.
#pragma once

class QCoreApplication;

namespace norva {

// Installs Qt's Traditional-Chinese translation on app, so the toolkit's own texts (the
// standard buttons, the file, font and colour dialogs) match the programs' own. False
// when the translation is not installed: Qt's texts then stay English.
bool LoadDesktopLanguage(QCoreApplication& app);

}  // namespace norva
