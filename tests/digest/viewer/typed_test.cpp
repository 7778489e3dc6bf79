// What the user types into the viewer: captions renamed through the tree view are kept
// whole in the tree file, and a font face its settings file cannot name is refused.
#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include "common/configparser.h"
#include "digest/tree/captions.h"
#include "fixture.h"
#include "platform/qcodepage.h"

using namespace norva;
using namespace norva::test;

namespace {

QString Hex(const QByteArray& bytes) { return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex()); }

// Renames the current node as the user does: F2, the text committed by the input
// method over the old caption, Enter.
void Rename(TDigestForm& form, const QString& text) {
    QTest::keyClick(form.Tree(), Qt::Key_F2);
    ASSERT_TRUE(form.Tree()->Editing());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(editor, &commit);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits queued
}

}  // namespace

TEST_F(ViewerTest, RenamedCaptionsAreKeptWholeInTheTreeFile) {
    struct Case {
        const char* caption;
        std::string title;  // the record's Big5 title: the caption's Big5 form, cut to 80 bytes
    } cases[] = {
        {"改名", FromHex("A7 EF A6 57")},
        {"这站 naïve", ""},  // no Big5 for 这 and ï: the title holds nothing else instead
        {"長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題"
         "長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題長標題",
         ""},  // 90 characters: more than the title holds
    };
    cases[2].title = UnicodeToBig5(QString::fromUtf8(cases[2].caption)).substr(0, 80);
    Write("norva2zendrix.ini", "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=batch\r\nPOSTNUM=3\r\n"
                               "POSTNAME0=a.txt\r\nPOSTTITLE0=a\r\nPOSTNAME1=b.txt\r\nPOSTTITLE1=b\r\n"
                               "POSTNAME2=c.txt\r\nPOSTTITLE2=c\r\n");
    Write("archive/b.txt", "line\r\n");
    {
        auto form = Open();
        TDigestModel* m = form->Model();
        const QModelIndex batch = m->index(0, 0);
        form->Tree()->setExpanded(batch, true);
        for (int i = 0; i < 3; ++i) {
            form->Tree()->setCurrentIndex(m->index(i, 0, batch));
            Rename(*form, QString::fromUtf8(cases[i].caption));
            EXPECT_EQ(m->index(i, 0, batch).data().toString(), QString::fromUtf8(cases[i].caption));
        }
        // The post's title above the reader is the caption too.
        form->Tree()->setCurrentIndex(m->index(1, 0, batch));
        QTest::keyClick(form->Tree(), Qt::Key_Return);
        EXPECT_EQ(form->TitleLabel()->text(), QString::fromUtf8(cases[1].caption));
        form->findChild<QAction*>("SaveBtn")->trigger();
    }
    // The file as an independent reader sees it: the whole caption, the title beside it.
    const QStringList lines = ParseWithTool(QStringLiteral("captions")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i + 1], QStringLiteral("1 %1 %2").arg(Hex(QByteArray::fromStdString(cases[i].title)),
                                                             Hex(QByteArray(cases[i].caption))))
            << cases[i].caption;
    // The next start shows them whole, and writes them back as they were.
    const std::string saved = Read("zendrix.vst");
    auto again = Open();
    const QModelIndex batch = again->Model()->index(0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again->Model()->index(i, 0, batch).data().toString(), QString::fromUtf8(cases[i].caption));
    EXPECT_EQ(Read("zendrix.vst"), saved);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ViewerTest, AFontFaceTheSettingsCannotNameIsRefused) {
    QFont chosen;
    dialogs.ChooseFont = [&chosen](QWidget*, QFont& f) {
        f = chosen;
        return true;
    };
    const std::string designed = "Font=" + FromHex("B2 D3 A9 FA C5 E9") + ",12,0000,clWhite\r\n";  // 細明體
    struct Case {
        const char* face;
        bool taken;
        const char* missing;  // the characters the refusal names
        std::string stored;   // the settings file's Font key after the close
    } cases[] = {
        {"文泉驿正黑", false, "「驿」", designed},
        {"나눔고딕", false, "「나、눔、고、딕」", designed},
        {"標楷體", true, "", "Font=" + FromHex("BC D0 B7 A2 C5 E9") + ",12,0000,clWhite\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        QFile::remove(QString::fromStdString(Path("zendrix.ini")));
        errors.clear();
        {
            auto form = Open();
            const QString before = form->View()->font().family();
            chosen = form->View()->font();
            chosen.setFamily(QString::fromUtf8(c.face));
            form->findChild<QAction*>("btnFont")->trigger();
            if (c.taken) {
                EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
                EXPECT_EQ(form->View()->font().family(), QString::fromUtf8(c.face));
            } else {
                ASSERT_EQ(errors.size(), 1);
                EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.face))) << errors[0].toStdString();
                EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.missing))) << errors[0].toStdString();
                EXPECT_EQ(form->View()->font().family(), before);
            }
            form->close();
        }
        const std::string ini = Read("zendrix.ini");
        EXPECT_NE(ini.find(c.stored), std::string::npos) << ini;
        // Python reads the face back as it was chosen (or the one kept).
        const QString face = QString::fromUtf8(c.taken ? c.face : "細明體");
        EXPECT_TRUE(testini::ReadWithConfigParser(Path("zendrix.ini")).contains("TextView Font=" + face + ","))
            << testini::ReadWithConfigParser(Path("zendrix.ini")).toStdString();
    }
}
