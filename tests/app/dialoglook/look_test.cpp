// The dialogs as a user sees them: fields at their full height, the hotkey editor a fixed
// dialog.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QTest>

#include "app/model/global.h"
#include "app/model/options.h"
#include "app/ui/dialogs/optset.h"
#include "app/ui/dialogs/script.h"
#include "app/ui/dialogs/uproxy.h"

extern bool g_haveX;

using namespace norva;

namespace {

void Show(QWidget& dlg) {
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
}

// Every line edit of a shown dialog is as tall as it asks to be.
void ExpectEditsAtFullHeight(QWidget& dlg) {
    for (QLineEdit* e : dlg.findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(&dlg) || qobject_cast<QAbstractSpinBox*>(e->parentWidget())) continue;
        EXPECT_GE(e->height(), e->sizeHint().height()) << e->objectName().toStdString();
    }
}

TEST(DialogLook, FieldsAreShownAtFullHeight) {
    if (!g_haveX) GTEST_SKIP() << "no Xvfb";
    TProxyForm proxy;
    Show(proxy);
    ExpectEditsAtFullHeight(proxy);

    TOptSetForm opt;
    opt.SetOptions(CurrentOptions());
    Show(opt);
    ExpectEditsAtFullHeight(opt);
}

TEST(DialogLook, HotkeyEditorIsAFixedDialog) {
    if (!g_haveX) GTEST_SKIP() << "no Xvfb";
    TScriptForm script;
    Show(script);
    EXPECT_EQ(script.minimumSize(), script.maximumSize());
}

}  // namespace
