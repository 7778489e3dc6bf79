// Placeholder until the transfer engine is built in: no engine.
#include "net/zmodem/zmodemengine.h"

namespace norva {

std::unique_ptr<TZModemEngine> CreateZModemEngine(TTnCnx&) { return nullptr; }

}  // namespace norva
