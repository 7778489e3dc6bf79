#include "shared/opentexts.h"

namespace norva {

QString NothingOpensText(const QString& what) {
    return QStringLiteral("無法開啟 %1：沒有能開啟它的程式。").arg(what);
}

}  // namespace norva
