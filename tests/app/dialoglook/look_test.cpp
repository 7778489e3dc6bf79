// The dialogs as a user sees them: fields at their full height, the title-bar buttons,
// the hotkey editor a fixed dialog.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/model/global.h"
#include "app/model/options.h"
#include "app/ui/dialogs/about.h"
#include "app/ui/dialogs/msglogform.h"
#include "app/ui/dialogs/optset.h"
#include "app/ui/dialogs/qconn.h"
#include "app/ui/dialogs/script.h"
#include "app/ui/dialogs/uproxy.h"
#include "common/xdisplay.h"

extern bool g_haveX;

using namespace norva;

namespace {

void Show(QWidget& dlg) {
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, testkit::kWindowShownMs));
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
    TProxyForm proxy(0, nullptr, TheDesktop());
    Show(proxy);
    ExpectEditsAtFullHeight(proxy);

    TOptSetForm opt(nullptr, TheDesktop());
    opt.SetOptions(CurrentOptions());
    Show(opt);
    ExpectEditsAtFullHeight(opt);
}

TEST(DialogLook, TitleBarButtons) {
    TAboutForm about;
    TMsgLogForm log(nullptr, TheDesktop());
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

// The swatches and the sample as drawn: black and $804000, the sample's text on its
// background, and a click on the blue swatch repaints the sample.
TEST(DialogLook, QuickConnectSwatchesAndSample) {
    if (!g_haveX) GTEST_SKIP() << "no Xvfb";
    ResetPalettesToStandard();
    TQuickConnectForm q(nullptr, TheDesktop());
    Show(q);
    auto centre = [&](const char* name) {
        auto* w = q.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        if (!w) return QColor();
        const QImage img = q.grab().toImage();
        return img.pixelColor(w->mapTo(&q, w->rect().center()) * img.devicePixelRatio());
    };
    EXPECT_EQ(centre("pnlBackBlack"), QColor(0, 0, 0));
    EXPECT_EQ(centre("pnlBackBlue"), QColor(0x00, 0x40, 0x80));
    auto* sample = q.pnlFont();
    const QPoint corner = sample->mapTo(&q, QPoint(3, 3));
    EXPECT_EQ(q.grab().toImage().pixelColor(corner), QColor(0, 0, 0));
    q.pnlBackBlueClick();
    EXPECT_EQ(q.grab().toImage().pixelColor(corner), QColor(0x00, 0x40, 0x80));
}

TEST(DialogLook, HotkeyEditorIsAFixedDialog) {
    if (!g_haveX) GTEST_SKIP() << "no Xvfb";
    TScriptForm script(nullptr, TheDesktop());
    Show(script);
    EXPECT_EQ(script.minimumSize(), script.maximumSize());
}

}  // namespace
