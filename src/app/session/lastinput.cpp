// Session layer: the user's last input for the idle watch, from the platform's idle source
// (the X screen saver, or the program's own input events); kept out of the models, which
// build without the GUI platform.
#include "app/model/global.h"

#include "platform/idle/idle.h"

namespace norva {

bool CallGetLastInputInfo(uint32_t& lastInputTick) { return LastInputTick(lastInputTick); }

}  // namespace norva
