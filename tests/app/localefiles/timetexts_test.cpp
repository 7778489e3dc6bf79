// The files kept in Big5 whatever the user's locale: a tab's message log survives the
// next connect and the reader's hand-over names its section readably, in a child process
// started under the locale; Python reads both files back (csv, configparser, cp950).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/aread.h"
#include "app/ui/dialogs/msglogform.h"
#include "app/ui/dialogs/zovegrid.h"
#include "app/panelmsg/session.h"
#include "common/childrun.h"
#include "common/readfile.h"
#include "platform/qcodepage.h"
#include "shared/textview.h"

using namespace norva;

namespace {

constexpr char kChildFolder[] = "NORVA_LOCALE_CHILD_FOLDER";

// The child's part, in the folder the parent gave: two sessions of a board tab with a
// message each, the second starting from the entries the file gives back; then an
// article filed and its batch handed over.
void RunChild(const std::string& folder) {
    const QString locale = QString::fromLocal8Bit(std::getenv("LC_ALL")).section(u'.', 0, 0);
    ASSERT_EQ(QLocale().name(), locale);  // the switch took
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    PrivateProfile = true;
    const std::string log = GetDataFolder() + MessageLogFileName("Test board");
    const std::string before = testkit::ReadFile(log);
    const size_t lines = static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    {
        BoardTab tab("messages", 0);
        ASSERT_TRUE(tab.Open());
        EXPECT_EQ(tab.panel.GetMsgList().size(), lines);  // the lines written before
        tab.board.Command("ring 0 bob one");
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetMsgList().size() == lines + 1; }));
        tab.board.Command("close");  // the link closes: the entry is written
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.TabImage() == TTabImage::Closed; }));
        ASSERT_TRUE(tab.Open());
        ASSERT_TRUE(tab.Wait([&] { return tab.board.Of("CONNECT", 2).size() == 1; }));
        ASSERT_EQ(tab.panel.GetMsgList().size(), lines + 1);  // nothing lost on the way
        EXPECT_EQ(tab.panel.GetMsgList().back().Sender.str(), "bob");
        tab.board.Command("ring 0 amy two");
        ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetMsgList().size() == lines + 2; }));
        // The message-log window's time of day, and so its export, has no "?" either.
        TMsgLogForm window(&tab.panel, TheDesktop());
        window.ShowLog(tab.panel.GetMsgList());
        for (int row = 1; row <= static_cast<int>(lines) + 2; ++row)
            EXPECT_EQ(window.MsgGrid()->Cell(2, row).find('?'), std::string::npos) << window.MsgGrid()->Cell(2, row);
    }  // the tab closes while connected: the second entry is written

    paneltest::RecordingDesktop desk;
    std::vector<QString> reports;
    TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { reports.push_back(text); };
    TAnsiReadForm reader;
    reader.AppDir = folder + "/";
    reader.ClearArticle();
    for (const char* line : {"author", "  title: locale"}) reader.AddArticleLine(line);
    reader.RefreshView();
    ASSERT_TRUE(reader.SaveArticleToArchive(""));
    reader.SaveZendrixClick(false);
    EXPECT_EQ(reports, std::vector<QString>());
}

}  // namespace

TEST(KeptFiles, TimeTextsReadBackWhateverTheLocale) {
    if (const char* folder = std::getenv(kChildFolder)) return RunChild(folder);
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    // The locale's own text where Big5 holds it whole (and a line an earlier run wrote in
    // it still reads); the fixed form where it does not.
    const QString fixed = QStringLiteral(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)");
    const struct {
        const char* locale;
        const char* earlier;  // a line already in the log (Big5 in UTF-8 here), or none
        QString times;        // what every time text must be
    } cases[] = {
        {"ko_KR.UTF-8", nullptr, fixed},
        {"th_TH.UTF-8", nullptr, fixed},
        {"zh_TW.UTF-8", "I,\"2026/3/4 下午1:05:06\",old,kept\r\n",
         QStringLiteral(R"(\d{4}/\d{1,2}/\d{1,2} [上下]午\d{1,2}:\d\d:\d\d)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        if (c.earlier) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath("Norva")));
            std::ofstream(folder + "/Norva/" + MessageLogFileName("Test board"), std::ios::binary)
                << UnicodeToBig5(QString::fromUtf8(c.earlier));
        }
        const testkit::ChildRun child = testkit::RunCurrentTestInChild(
            {{kChildFolder, dir.path()}, {"LC_ALL", c.locale}, {"LANG", c.locale}, {"LANGUAGE", ""}});
        ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();

        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import configparser, csv, re, sys
log, ini, pattern = sys.argv[1:]
with open(log, encoding='cp950', newline='') as f:
    times = [row[1] for row in csv.reader(f)]
handover = configparser.ConfigParser(interpolation=None)
handover.read(ini, encoding='cp950')
def unquoted(v):  # one pair of quotes keeps a blank at either end, as the programs read it
    return v[1:-1] if len(v) >= 2 and v[0] == v[-1] == '"' else v
names = [unquoted(handover[s]['SECTIONNAME']).rstrip() for s in handover.sections() if s.startswith('SECTION')]
bad = [t for t in times if not re.fullmatch(pattern, t)] + [n for n in names if not re.fullmatch(pattern + ':', n)]
print(len(times), len(names), bad)
)"),
                        dir.filePath("Norva/" + QString::fromStdString(MessageLogFileName("Test board"))),
                        dir.filePath("norva2zendrix.ini"), c.times});
        ASSERT_TRUE(py.waitForFinished(20000));
        EXPECT_EQ(py.readAllStandardError(), QByteArray());
        EXPECT_EQ(py.readAllStandardOutput().trimmed().toStdString(), (c.earlier ? "3 1 []" : "2 1 []"));
    }
}
