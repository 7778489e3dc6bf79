// Platform (desktop language): Qt's Traditional-Chinese translation.
#include "platform/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace norva {

bool LoadDesktopLanguage(QCoreApplication& app) {
    // The programs speak Traditional Chinese whatever the desktop's locale, so Qt's
    // texts follow that rather than the locale.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qt_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace norva
