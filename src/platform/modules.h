// Platform layer: the program's own modules (shared objects built beside the executables),
// each loaded at its first use and kept for the rest of the run.
#pragma once

#include <string>

namespace norva {

using TModuleEntry = void (*)();

// The entry point `symbol` of the module `fileName`, found beside the program as any
// resource is (else by the system loader's search). Null when the module does not load or
// lacks the entry point; the reason is said on standard error as "norva: no <what>: ..."
// and, when why is given, put there for the user. The module stays loaded. Callers keep
// the result: each loads its module once.
TModuleEntry ModuleEntry(const char* fileName, const char* symbol, const char* what, std::string* why = nullptr);

}  // namespace norva
