// Platform stand-in: code-page conversions to and from Qt's strings.
#pragma once

#include "platform/codepage.h"
