// The words both programs show when the desktop has no program that opens a file or an
// address (the board client's links and files, the digest viewer's attachments): one text,
// so the two never drift apart.
#pragma once

#include <QString>

namespace norva {

// "無法開啟 what：沒有能開啟它的程式。" — what is the path or the address as shown.
QString NothingOpensText(const QString& what);

}  // namespace norva
