// Terminal application session: the panel's instant messages — bell, detection, automatic
// answer, outgoing capture and the message log.
#include "app/session/tnemulvtpanel.h"

namespace norva {

void TTnEmulVTPanel::BellRung() {}
void TTnEmulVTPanel::DetectIncomingMessage() {}
void TTnEmulVTPanel::AutoReply() {}
void TTnEmulVTPanel::CaptureOutgoingMessage() {}
void TTnEmulVTPanel::LoadMessageLog() {}
void TTnEmulVTPanel::SaveMessageLog() {}

}  // namespace norva
