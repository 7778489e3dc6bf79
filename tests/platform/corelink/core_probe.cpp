// Links only the core platform library: its headers and Qt Core build.
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/qcodepage.h"
#include "platform/singleinstance/singleinstance.h"
#include "platform/wsocket/wsocket.h"

int main() { return norva::Big5ToUnicode("\xa4\xa4").size() == 1 ? 0 : 1; }
