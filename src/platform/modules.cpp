// Platform layer: loading the program's own modules.
#include "platform/modules.h"

#include "platform/files.h"

#include <QLibrary>

#include <cstdio>
#include <string>

namespace norva {

TModuleEntry ModuleEntry(const char* fileName, const char* symbol, const char* what, std::string* why) {
    const std::string path = ResourcePath(fileName);
    QLibrary module(path.empty() ? QString::fromLatin1(fileName) : QString::fromStdString(path));
    const bool loaded = module.load();
    TModuleEntry entry = loaded ? module.resolve(symbol) : nullptr;
    if (!entry) {
        const std::string reason = loaded ? module.fileName().toStdString() + " has no entry point " + symbol
                                          : module.errorString().toStdString();
        std::fprintf(stderr, "norva: no %s: %s\n", what, reason.c_str());
        if (why) *why = reason;
    }
    return entry;  // the QLibrary object goes; the module stays loaded until the run ends
}

}  // namespace norva
