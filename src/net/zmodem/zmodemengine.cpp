// Transfer component: the factory the connection uses to make its ZModem engine.
#include "net/zmodem/zmodemengine.h"

#include "net/zmodem/zpmodem.h"

namespace norva {

std::unique_ptr<TZModemEngine> CreateZModemEngine(TTnCnx& owner) {
    return std::make_unique<TzpModem>(owner);
}

}  // namespace norva
