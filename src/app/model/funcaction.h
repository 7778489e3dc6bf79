// Terminal application model: the commands a function key of the terminal can name.
#pragma once

#include <string_view>

#include "app/model/actions.h"
#include "term/funckeys.h"

namespace norva {

struct TFuncCommand {
    enum Kind {
        None,     // not a command entry, or a name that matches no command
        Run,      // run the action as a menu would
        Handler,  // call the action's handler, whatever its enabled state
        NextTab,  // the next tab
    } K = None;
    Act A = Act::acAddrBook;
};

// The 24 command names in the order they are compared (UTF-8).
const std::array<std::string_view, 24>& FuncCommandNames();

// The command an entry names: only action entries, by their whole name (the built-in
// entries' names as FuncKeyCommandName gives them); the first equal name wins.
TFuncCommand FuncCommandFor(const TFuncKey& key);

// Performs it on the registry; NextTab calls nextTab. True when something ran.
bool PerformFuncCommand(TActionRegistry& actions, const TFuncCommand& cmd,
                        const std::function<void()>& nextTab);

}  // namespace norva
