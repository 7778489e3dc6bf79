#include "net/sshsession/sshauthfrm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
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

// The refusal box the form shows, once it is up.
QMessageBox* RefusalBox(TSSHAuthForm& form) {
    QMessageBox* box = nullptr;
    const bool up = QTest::qWaitFor([&] {
        box = form.findChild<QMessageBox*>();
        return box && box->isVisible();
    }, 10000);
    return up ? box : nullptr;
}

// Closes the refusal box and waits until it is gone.
void CloseBox(QMessageBox* box) {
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.form.focusWidget() && s.form.focusWidget()->objectName() == c.focused; }, 10000));
        EXPECT_TRUE(s.form.isVisible());
        EXPECT_TRUE(s.form.UserBytes().empty() && s.form.PasswordBytes().empty());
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

TEST(AuthForm, PromptSendsNothingChangedAfterARefusal) {
    std::string user = "guest", pass = "old";
    ASSERT_TRUE(RunPrompt(user, pass, true, [](TSSHAuthForm& f) {
        f.edPass()->setText(QStringLiteral("pässwörd"));
        QTest::keyClick(f.edPass(), Qt::Key_Return);
        QMessageBox* box = RefusalBox(f);
        ASSERT_NE(box, nullptr);
        CloseBox(box);
        f.edPass()->setText(QStringLiteral("密碼ok"));
        f.OKBtn()->click();
    }));
    EXPECT_EQ(user, "guest");
    EXPECT_EQ(pass, "\xB1\x4B\xBD\x58ok");

    // Cancelled after a refusal: nothing is stored.
    EXPECT_FALSE(RunPrompt(user, pass, false, [](TSSHAuthForm& f) {
        f.edUser()->setText(QStringLiteral("jörg"));
        f.OKBtn()->click();
        QMessageBox* box = RefusalBox(f);
        ASSERT_NE(box, nullptr);
        CloseBox(box);
        f.CancelBtn()->click();
    }));
    EXPECT_EQ(user, "guest");
    EXPECT_EQ(pass, "\xB1\x4B\xBD\x58ok");
}

}  // namespace
