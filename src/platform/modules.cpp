// Platform layer: loading the program's own modules.
#include "platform/modules.h"

#include "platform/files.h"

#include <QLibrary>

#include <cstdio>
#include <string>

namespace norva {

TModuleEntry ModuleEntry(const char* fileName, const char* symbol, const char* what) {
    const std::string path = ResourcePath(fileName);
    QLibrary module(path.empty() ? QString::fromLatin1(fileName) : QString::fromStdString(path));
    TModuleEntry entry = module.load() ? module.resolve(symbol) : nullptr;
    if (!entry) std::fprintf(stderr, "norva: no %s: %s\n", what, module.errorString().toLocal8Bit().constData());
    return entry;  // the QLibrary object goes; the module stays loaded until the run ends
}

}  // namespace norva
