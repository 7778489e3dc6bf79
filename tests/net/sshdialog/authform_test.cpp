/*
 * Checks the SSH login dialog: its captions and size, which field gets focus first, how Enter,
 * arrows and Escape move focus or close it, and how OK refuses text Big5 can't encode. It also
 * checks what OK hands on as Big5 bytes. Each test opens the form through ShownForm and drives it
 * with simulated keys and clicks. The refusal message box is found and closed through RefusalBox
 * and CloseBox. Result 1 means accepted and 2 cancelled.
 */
#include "net/sshsession/sshauthfrm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>


using namespace norva;

namespace {

// Opens a form the way a connection does (window-modal, no loop of its own) and waits
// until it has focus.
struct ShownForm {
    TSSHAuthForm form;
    // open() shows the form without a nested loop, so the test keeps control. Waiting until the
    // form is active makes key clicks land on it.
    explicit ShownForm(bool focusPassword) {
        form.SetFocusPassword(focusPassword);
        form.open();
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
    // Neither button is default, so Enter is left to the form. That is why Enter in the user field
    // moves to the password instead of pressing OK.
    EXPECT_FALSE(form.OKBtn()->isDefault() || form.OKBtn()->autoDefault());
    EXPECT_FALSE(form.CancelBtn()->isDefault() || form.CancelBtn()->autoDefault());
}

TEST(AuthForm, InitialFocusFollowsRequest) {
    for (bool focusPassword : {false, true}) {
        ShownForm s(focusPassword);
        // The first focus depends on the SetFocusPassword call made before open().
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
    // Enter in the user field moves focus and in the password field accepts (result 1); Escape
    // cancels (2). Down and Up walk the tab order, and three Downs from the user field land on
    // CancelBtn.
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
        // Each key goes to whatever has focus at that moment, so a sequence follows focus as it
        // moves.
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

// The refusal box the form shows, once it is up.
QMessageBox* RefusalBox(TSSHAuthForm& form) {
    QMessageBox* box = nullptr;
    // Polls for a visible QMessageBox child for up to 10 s; on timeout it returns null and the
    // caller's ASSERT stops the case.
    const bool up = QTest::qWaitFor([&] {
        box = form.findChild<QMessageBox*>();
        return box && box->isVisible();
    }, 10000);
    return up ? box : nullptr;
}

// Closes the refusal box and waits until it is gone.
void CloseBox(QMessageBox* box) {
    // The QPointer becomes null only when the box is destroyed, so the wait checks that the box is
    // gone, not merely hidden.
    QPointer<QMessageBox> gone(box);
    box->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 10000));
}

TEST(AuthForm, OkRefusesTextBig5CannotHoldNamingTheField) {
    struct Case {
        const char* name;
        QString user, pass;
        bool byEnter;
        const char* named;    // the field the refusal names
        const char* shown;    // the characters it lists ("" for a password: none shown)
        const char* focused;  // where the dialog waits after the box
    };
    // ä and ö are the characters refused. A password refusal names the field but lists no
    // characters, so the password is never shown. A user-name refusal lists the offending
    // character.
    const Case cases[] = {
        {"password_by_button", "guest", QStringLiteral("pässwörd"), false, "「密碼」", "", "edPass"},
        {"password_by_enter", "guest", QStringLiteral("pässwörd"), true, "「密碼」", "", "edPass"},
        {"user_name", QStringLiteral("jörg"), QStringLiteral("pässwörd"), false, "「帳號」", "「ö」", "edUser"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownForm s(true);
        s.form.edUser()->setText(c.user);
        s.form.edPass()->setText(c.pass);
        if (c.byEnter)
            QTest::keyClick(s.form.edPass(), Qt::Key_Return);
        else
            s.form.OKBtn()->click();
        QMessageBox* box = RefusalBox(s.form);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(s.form.isVisible());
        EXPECT_NE(s.form.result(), 1);
        const QString text = box->text();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Big5"))) << text.toStdString();
        if (*c.shown) EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << text.toStdString();
        else EXPECT_FALSE(text.contains(u'ä') || text.contains(u'ö')) << text.toStdString();
        CloseBox(box);
        // Focus returns to the refused field only after the box is gone, so it is polled rather
        // than read at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.form.focusWidget() && s.form.focusWidget()->objectName() == c.focused; }, 10000));
        EXPECT_TRUE(s.form.isVisible());
        // A refusal reads neither field: both byte strings stay empty.
        EXPECT_TRUE(s.form.UserBytes().empty() && s.form.PasswordBytes().empty());
    }
}

// What OK hands on: the fields whole in Big5, read only when both can be; a refusal
// leaves them unread, Cancel (after a refusal too) hands on nothing.
TEST(AuthForm, OkHandsOnTheFieldsInBig5AndCancelNothing) {
    {
        ShownForm s(true);
        s.form.edUser()->setText(QStringLiteral("中文"));
        s.form.edPass()->setText("n3w");
        QTest::keyClick(s.form.edPass(), Qt::Key_Return);
        EXPECT_EQ(s.form.result(), 1);
        // The user field is converted whole into Big5. WipePassword clears both the stored bytes
        // and the text in the field.
        EXPECT_EQ(s.form.UserBytes(), "\xA4\xA4\xA4\xE5");
        EXPECT_EQ(s.form.PasswordBytes(), "n3w");
        s.form.WipePassword();
        EXPECT_TRUE(s.form.PasswordBytes().empty());
        EXPECT_TRUE(s.form.edPass()->text().isEmpty());
    }
    {   // refused, then mended
        ShownForm s(true);
        s.form.edUser()->setText("guest");
        s.form.edPass()->setText(QStringLiteral("pässwörd"));
        QTest::keyClick(s.form.edPass(), Qt::Key_Return);
        QMessageBox* box = RefusalBox(s.form);
        ASSERT_NE(box, nullptr);
        CloseBox(box);
        // After the refusal is mended, OK accepts and both fields are encoded; the earlier refusal
        // leaves nothing behind.
        s.form.edPass()->setText(QStringLiteral("密碼ok"));
        s.form.OKBtn()->click();
        EXPECT_EQ(s.form.result(), 1);
        EXPECT_EQ(s.form.UserBytes(), "guest");
        EXPECT_EQ(s.form.PasswordBytes(), "\xB1\x4B\xBD\x58ok");
    }
    {   // refused, then cancelled
        ShownForm s(false);
        s.form.edUser()->setText(QStringLiteral("jörg"));
        // The user name alone is enough for a refusal, even with the password empty. Cancel
        // afterwards gives 2 and hands on no bytes.
        s.form.OKBtn()->click();
        QMessageBox* box = RefusalBox(s.form);
        ASSERT_NE(box, nullptr);
        CloseBox(box);
        s.form.CancelBtn()->click();
        EXPECT_EQ(s.form.result(), 2);
        EXPECT_TRUE(s.form.UserBytes().empty() && s.form.PasswordBytes().empty());
    }
}

}  // namespace
