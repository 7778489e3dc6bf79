/*
 * Fills the shared no-program-opens message with the shown path or address.
 */
#include "shared/opentexts.h"

#include "platform/owntexts.h"

namespace norva {

QString NothingOpensText(const QString& what) {
    return QString::fromUtf8(owntext::NothingOpens).arg(what);
}

}  // namespace norva
