// The program's own messages are Traditional Chinese: every text of the table has Chinese
// characters, no English words (names of programs, protocols and units aside) and none of
// the simplified forms of common characters; the table lists every text its header holds,
// so a message added there in another language, or left out of the table, fails here.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include "platform/owntexts.h"

using namespace norva;

namespace {

// Latin words a Chinese message may name.
const QSet<QString> kNames = {"NORVA", "norva", "Zendrix", "zendrix", "TCP", "HTTP", "SOCKS", "FIFO", "MiB", "UID"};
// Simplified forms of characters these messages use (the traditional ones are right).
const QString kSimplified = QStringLiteral("这们个为对开关时无没发动过还进选择连线网络设档击输录启执无");

bool HasHan(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}

}  // namespace

TEST(OwnTexts, EveryOneIsTraditionalChinese) {
    ASSERT_FALSE(OwnTexts().empty());
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (const TOwnText& t : OwnTexts()) {
        SCOPED_TRACE(t.Name);
        const QString text = QString::fromUtf8(t.Text);
        EXPECT_TRUE(HasHan(text)) << t.Text;
        for (auto m = word.globalMatch(text); m.hasNext();) {
            const QString w = m.next().captured();
            EXPECT_TRUE(kNames.contains(w)) << "an English word: " << w.toStdString() << " in " << t.Text;
        }
        for (QChar c : kSimplified) EXPECT_FALSE(text.contains(c)) << "simplified " << QString(c).toStdString();
        EXPECT_EQ(QString::fromUtf8(t.Text).toUtf8(), QByteArray(t.Text)) << "whole UTF-8";
    }
}

TEST(OwnTexts, TheTableListsEveryTextOfItsHeader) {
    QFile header(QStringLiteral(NORVA_SOURCE_DIR "/src/platform/owntexts.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(header.readAll());
    static const QRegularExpression declared(QStringLiteral("inline constexpr char (\\w+)\\[\\]"));
    QSet<QString> listed;
    for (const TOwnText& t : OwnTexts()) listed.insert(QString::fromLatin1(t.Name));
    int n = 0;
    for (auto m = declared.globalMatch(source); m.hasNext(); ++n) {
        const QString name = m.next().captured(1);
        EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is not in OwnTexts";
    }
    EXPECT_EQ(n, static_cast<int>(OwnTexts().size()));
}

TEST(OwnTexts, FillingNamesWhatTheyName) {
    EXPECT_EQ(FillOwnText("%1 與 %2，%3", {"a", "b"}), "a 與 b，%3");
    EXPECT_EQ(FillOwnText(owntext::ProtocolNotSupported, {"udp"}), "不支援通訊協定「udp」，只能使用 TCP。");
}
