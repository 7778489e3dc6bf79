// What the viewer stores reads back as written: font sizes kept to the range the font
// dialog offers, and files kept as symbolic links (a synced folder) written through to
// where they point, the links left in place.
#include <QAction>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "common/configparser.h"
#include "fixture.h"
#include "shared/iniplus.h"

using namespace norva;
using namespace norva::test;

namespace {

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

QStringList Names(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name); }

}  // namespace

// A stored size past the dialog's list is read as the nearest size it offers (3000 once
// took the viewer past 1.5 GB before its window came up), and the next close writes that
// size; a size typed into the dialog past its list is kept within it too.
TEST_F(ViewerTest, FontSizesAreKeptToTheDialogsRange) {
    const struct {
        int stored, read;
    } cases[] = {{3000, kMaxFontSize}, {kMaxFontSize + 1, kMaxFontSize}, {16, 16},
                 {kMinFontSize, kMinFontSize}, {2, kMinFontSize}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Write("zendrix.ini", "[TextView]\r\nFont=AR PL UMing TW," + std::to_string(c.stored) + ",0000,clWhite\r\n");
        auto form = Open();
        EXPECT_EQ(form->View()->font().pointSize(), c.read);
        form->close();
        const QString back = testini::ReadWithConfigParser(Path("zendrix.ini"));
        EXPECT_TRUE(back.contains(QStringLiteral("TextView Font=AR PL UMing TW,%1,0000,clWhite").arg(c.read)))
            << back.toStdString();
    }
    dialogs.ChooseFont = [](QWidget*, QFont& f) {
        f.setPointSize(500);
        return true;
    };
    auto form = Open();
    form->findChild<QAction*>("btnFont")->trigger();
    EXPECT_EQ(form->View()->font().pointSize(), kMaxFontSize);
}

// zendrix.ini and zendrix.vst linked from a synced folder: the save writes the file the
// link names (made beside it), the link stays, and no stray file is left in either folder.
TEST_F(ViewerTest, FilesKeptAsLinksStayLinksAfterASave) {
    QTemporaryDir synced;
    ASSERT_TRUE(synced.isValid());
    const std::string there = synced.path().toStdString() + "/";
    const struct {
        const char* file;
        const char* save;
        const char* holds;  // what the saved file holds afterwards
    } cases[] = {
        {"zendrix.ini", "close", "BackColor=clBlack"},
        {"zendrix.vst", "btnNewFolder", "New Folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        {
            auto first = Open();  // a tree and a settings file, as the viewer writes them
            first->close();
        }
        ASSERT_TRUE(Exists(c.file));
        ASSERT_EQ(::rename(Path(c.file).c_str(), (there + c.file).c_str()), 0);
        // A relative link, as a synced folder beside the program's is often linked.
        const std::string relative = QDir(QString::fromStdString(folder)).relativeFilePath(synced.path()).toStdString();
        ASSERT_EQ(::symlink((relative + "/" + c.file).c_str(), Path(c.file).c_str()), 0);
        const QStringList here = Names(QString::fromStdString(folder)), away = Names(synced.path());
        const std::string before = Read(c.file);
        {
            auto form = Open();
            if (std::string(c.save) == "close")
                form->close();
            else
                form->findChild<QAction*>(c.save)->trigger();
            EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
        }
        EXPECT_TRUE(IsLink(Path(c.file)));
        char target[512] = {};
        ASSERT_GT(::readlink(Path(c.file).c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), relative + "/" + c.file);
        std::string saved;
        ASSERT_TRUE(ReadWholeFile(there + c.file, saved));
        EXPECT_NE(saved.find(c.holds), std::string::npos);
        if (std::string(c.file) == "zendrix.vst") {
            EXPECT_NE(saved, before);
            EXPECT_TRUE(ParseWithTool().contains(QString::fromLatin1(QByteArray("New Folder").toHex())));
        } else {
            EXPECT_TRUE(testini::ReadWithConfigParser(there + c.file).contains(QStringLiteral("TextView BackColor=clBlack")));
        }
        EXPECT_EQ(Names(QString::fromStdString(folder)), here);
        EXPECT_EQ(Names(synced.path()), away);
        ::unlink(Path(c.file).c_str());
        ::unlink((there + c.file).c_str());
    }
}
