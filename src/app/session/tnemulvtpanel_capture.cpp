// Terminal application session: the panel's article capture, one board page at a time.
#include "app/session/tnemulvtpanel.h"

namespace norva {

void TTnEmulVTPanel::CaptureMaplePage(char*, int) {}
void TTnEmulVTPanel::CaptureArticlePage(char*, int) {}

}  // namespace norva
