// Site dialog tests: a form on a recording desktop, a reader of its controls by name, the
// records they start from and the user's typing and clicks.
#pragma once

#include "app/model/global.h"
#include "app/model/siterecord.h"
#include "common/sitemaker.h"
#include "app/ui/addbbs.h"
#include "platform/qcodepage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace norva::test {

// A desktop whose font and colour dialogs answer from fields the test sets.
struct FakeDesktop {
    Desktop desk;
    bool fontOk = true;
    QFont font;
    QFont fontShown;
    bool colorOk = true;
    QColor color;
    QColor colorShown;
    QStringList errors;
    FakeDesktop() {
        desk.ChooseFont = [this](QWidget*, QFont& f) {
            fontShown = f;
            if (fontOk) f = font;
            return fontOk;
        };
        desk.ChooseColor = [this](QWidget*, QColor& c) {
            colorShown = c;
            if (colorOk) c = color;
            return colorOk;
        };
        desk.ShowError = [this](QWidget*, const QString&, const QString& text) {
            errors << text;
        };
    }
};

template <class W>
W* Child(TAddBBSForm& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// One control's state as text: "Name" gives a line edit's text, a box's 0/1, a spin
// edit's value or a list's index; "Name.enabled" and "Name.visible" what they say.
inline std::string Probe(TAddBBSForm& form, const std::string& key) {
    std::string name = key, what;
    if (auto dot = key.find('.'); dot != std::string::npos) {
        name = key.substr(0, dot);
        what = key.substr(dot + 1);
    }
    QWidget* w = form.findChild<QWidget*>(QString::fromStdString(name));
    if (!w) return "<no " + name + ">";
    if (what == "enabled") return w->isEnabled() ? "1" : "0";
    if (what == "visible") return w->isVisibleTo(&form) ? "1" : "0";
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* s = qobject_cast<QSpinBox*>(w)) return std::to_string(s->value());
    if (auto* c = qobject_cast<QComboBox*>(w)) return std::to_string(c->currentIndex());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? "1" : "0";
    return "<? " + name + ">";
}

// Checks "Key=value Key=value ..." against the form.
inline void ExpectState(TAddBBSForm& form, const std::string& expected, const std::string& row) {
    std::istringstream in(expected);
    std::string item;
    while (in >> item) {
        auto eq = item.find('=');
        ASSERT_NE(eq, std::string::npos) << item;
        EXPECT_EQ(Probe(form, item.substr(0, eq)), item.substr(eq + 1))
            << row << ": " << item.substr(0, eq);
    }
}

// A user's choice in a list: the index moves and the list reports the activation.
inline void Choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

inline std::string Big5(const char* utf8) { return UnicodeToBig5(QString::fromUtf8(utf8)); }

// A site as the book might hold it: every byte 0xEE first, then the fields.
inline TSiteRecord BaseSite() {
    TSiteRecord fill;
    fill.FromBytes(std::string(TSiteRecord::kSize, '\xEE'));
    TSiteRecord r = testsite::Site(Big5("批踢踢實業坊"), "ptt.cc", "23", fill);
    r.BeforeLoginCmd = "";
    r.KeyMode = 1;
    r.Cols = 80;
    r.Rows = 24;
    r.AutoWrap = 0;
    r.BackRows = 0;
    r.NoScrollBar = 1;
    r.ParseURL = 1;
    r.BBSType = 0;
    r.EscKey = 1;
    r.ReplyKey = 1;
    r.IsBBS = 1;
    r.UseProxy = 0;
    r.ColorScheme = 0;
    r.FontSize = 12;
    r.FontName = Big5("細明體");
    r.BackColor = 0;
    r.CaretType = 1;
    r.RingType = 1;
    r.TermType = "vt100";
    r.AutoLogin = 0;
    r.LoginUser = "";
    r.LoginPassword = "";
    r.ProxySlot = 0;
    r.Charset = 136;
    r.AfterLoginCmd = "";
    r.UseSSH = 0;
    r.SSHVersion = 1;
    r.SSHUser = "";
    r.SSHPassword = "";
    r.ZModem = 0;
    return r;
}

// The site dialog's tests start from the standard palettes and leave them so.
class SiteDialog : public ::testing::Test {
protected:
    void SetUp() override { ResetPalettesToStandard(); }
    void TearDown() override { ResetPalettesToStandard(); }
};

// BaseSite as a Unix host: scroll-back, wrap, the normal key map, xterm.
inline TSiteRecord UnixSite() {
    TSiteRecord r = BaseSite();
    r.IsBBS = 0;
    r.NoScrollBar = 0;
    r.BackRows = 1000;
    r.AutoWrap = 1;
    r.KeyMode = 0;
    r.ColorScheme = 1;
    r.RingType = 0;
    r.TermType = "xterm";
    return r;
}

// Types text one character at a time, as a keyboard or input method delivers it.
inline void Type(QWidget* w, const QString& text) {
    for (char32_t c : text.toUcs4()) {
        QString one = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
        QApplication::sendEvent(w, &release);
    }
}

inline void Click(TAddBBSForm& form, const char* name) { Child<QAbstractButton>(form, name)->click(); }

}  // namespace norva::test
