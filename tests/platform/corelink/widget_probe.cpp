// Links only the core platform library and asks for a widget: this must not build.
#include "platform/codepage.h"

#include <QWidget>

int main() { return QWidget().isVisible() ? 1 : 0; }
