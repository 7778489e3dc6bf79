// Terminal application: the program start of norva, from the toolkit to the event loop.
// main() is only a call of RunNorva, so a benchmark can time the same start step by step
// (platform/startsteps.h names each step as it ends).
#pragma once

namespace norva {

// The whole run: the toolkit, the settings pre-pass, the hand-over to a running copy, the
// main window shown, then the event loop; the process's exit code.
int RunNorva(int argc, char** argv);

}  // namespace norva
