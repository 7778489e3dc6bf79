#include "net/sshsession/sshauthfrm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace norva;

namespace {

// Shows a form the way the prompt does and waits until it has focus.
struct ShownForm {
    TSSHAuthForm form;
    explicit ShownForm(bool focusPassword) {
        form.SetFocusPassword(focusPassword);
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

TEST(AuthForm, LayoutAndCaptions) {
    TSSHAuthForm form;
    EXPECT_EQ(form.windowTitle(), "SSH Authentication");
    EXPECT_EQ(form.size(), QSize(263, 146));
    EXPECT_EQ(form.OKBtn()->text(), "確定");
    EXPECT_EQ(form.CancelBtn()->text(), "取消");
    EXPECT_EQ(form.edPass()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.OKBtn()->isDefault() || form.OKBtn()->autoDefault());
    EXPECT_FALSE(form.CancelBtn()->isDefault() || form.CancelBtn()->autoDefault());
}

TEST(AuthForm, InitialFocusFollowsRequest) {
    for (bool focusPassword : {false, true}) {
        ShownForm s(focusPassword);
        EXPECT_EQ(s.form.focusWidget(), focusPassword ? static_cast<QWidget*>(s.form.edPass())
                                                      : static_cast<QWidget*>(s.form.edUser()));
    }
}

struct KeyCase {
    const char* name;
    bool startOnPassword;
    std::vector<Qt::Key> keys;
    const char* expectFocus;  // objectName, or "" when the dialog closed
    int expectResult;
};

TEST(AuthForm, KeysMoveFocusOrClose) {
    const KeyCase cases[] = {
        {"enter_on_user_moves_to_password", false, {Qt::Key_Return}, "edPass", 0},
        {"keypad_enter_too", false, {Qt::Key_Enter}, "edPass", 0},
        {"enter_on_password_is_ok", true, {Qt::Key_Return}, "", 1},
        {"down_then_up", false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "edPass", 0},
        {"down_walks_tab_order", false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "CancelBtn", 0},
        {"escape_cancels", false, {Qt::Key_Escape}, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownForm s(c.startOnPassword);
        for (Qt::Key k : c.keys) QTest::keyClick(QApplication::focusWidget(), k);
        if (*c.expectFocus) {
            ASSERT_TRUE(s.form.isVisible());
            EXPECT_EQ(s.form.focusWidget()->objectName(), c.expectFocus);
        } else {
            EXPECT_FALSE(s.form.isVisible());
            EXPECT_EQ(s.form.result(), c.expectResult);
        }
    }
}

// Runs the real prompt, typing into it with `drive` once it is up.
bool RunPrompt(std::string& user, std::string& pass, bool focusPassword,
               std::function<void(TSSHAuthForm&)> drive, QString* site = nullptr) {
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TSSHAuthForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        QApplication::setActiveWindow(form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        if (site) *site = form->lblsite()->text();
        drive(*form);
    });
    return PromptSSHCredentials("bbs.example.tw", user, pass, focusPassword);
}

TEST(AuthForm, PromptStoresOnOkOnly) {
    std::string user = "guest", pass = "old";
    QString site;
    // Prefilled values, host on the label, Big5 text typed in and stored as CP950 bytes.
    ASSERT_TRUE(RunPrompt(user, pass, true, [](TSSHAuthForm& f) {
        EXPECT_EQ(f.edUser()->text(), "guest");
        EXPECT_EQ(f.edPass()->text(), "old");
        EXPECT_EQ(QApplication::focusWidget(), f.edPass());
        f.edUser()->setText(QStringLiteral("中文"));
        f.edPass()->setText("n3w");
        QTest::keyClick(f.edPass(), Qt::Key_Return);
    }, &site));
    EXPECT_EQ(site, "bbs.example.tw");
    EXPECT_EQ(user, "\xA4\xA4\xA4\xE5");
    EXPECT_EQ(pass, "n3w");

    EXPECT_FALSE(RunPrompt(user, pass, false, [](TSSHAuthForm& f) {
        f.edUser()->setText("other");
        f.CancelBtn()->click();
    }));
    EXPECT_EQ(user, "\xA4\xA4\xA4\xE5");
    EXPECT_EQ(pass, "n3w");
}

}  // namespace
