// The dialogs as a user sees them: fields at their full height, the title-bar buttons,
// the hotkey editor a fixed dialog.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QTest>

#include "app/model/global.h"
#include "app/model/options.h"
#include "app/ui/dialogs/about.h"
#include "app/ui/dialogs/msglogform.h"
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

TEST(DialogLook, TitleBarButtons) {
    TAboutForm about;
    TMsgLogForm log;
    const struct {
        const char* label;
        Qt::WindowFlags flags;
        bool minimise, close;
    } cases[] = {
        {"about: none", about.windowFlags(), false, false},
        {"message log: minimise and the close box", log.windowFlags(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(c.flags & Qt::CustomizeWindowHint);  // only the buttons asked for
        EXPECT_FALSE(c.flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(bool(c.flags & Qt::WindowMinimizeButtonHint), c.minimise);
        EXPECT_EQ(bool(c.flags & Qt::WindowCloseButtonHint), c.close);
    }
}

TEST(DialogLook, HotkeyEditorIsAFixedDialog) {
    if (!g_haveX) GTEST_SKIP() << "no Xvfb";
    TScriptForm script;
    Show(script);
    EXPECT_EQ(script.minimumSize(), script.maximumSize());
}

}  // namespace
