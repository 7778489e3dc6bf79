// The viewer end to end in a folder of its own: import, tree file, posts, delete, settings, drops.
#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>

#include <optional>
#include <sys/wait.h>
#include <unistd.h>

#include "common/heldchild.h"
#include "digest/handover.h"
#include "digest/tree/captions.h"
#include "digest/tree/treefile.h"
#include "fixture.h"
#include "platform/qcodepage.h"
#include "shared/opentexts.h"

using namespace norva;
using namespace norva::test;

namespace {

const std::string kTest = FromHex("B4 FA B8 D5");  // "測試"
const std::string kLongTitle = std::string(79, 'x') + kTest;  // cut at 80 inside a character

std::string Handover() {
    return "[SECTION1]\r\nSECTIONNAME=2026/12/16 10:00:00: " + kTest + "\r\nPOSTNUM=2\r\n"
           "POSTNAME0=BPAM000-L4B6B10.txt\r\nPOSTTITLE0=[" + kTest + "] one\r\n"
           "POSTNAME1=BPAM001-L4B6B11.txt\r\nPOSTTITLE1=" + kLongTitle + "\r\n"
           "[SECTION2]\r\nSECTIONNAME=second\r\nPOSTNUM=0\r\n"
           "[CURRENT]\r\nSECTIONNUM=2\r\n";
}

// A coloured post: an author line, the title line, a red line.
std::string Post(const std::string& title) {
    return "\x1b[1;33;44m" + FromHex("A7 40 AA CC") + ": someone\x1b[m\r\n" + FromHex("BC D0 C3 44") + ": " + title +
           "\r\n\x1b[31mred text\x1b[m and plain\r\n";
}

std::string OneFolderTree(const char* title) {
    DigestNode root;
    root.AddChild()->Data = MakeDigestRecord(kDigestFolder, title);
    return WriteTree(root, DigestTextHooks());
}

std::string HexOf(std::string_view b) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) out += {d[c >> 4], d[c & 15]};
    return out;
}

}  // namespace

TEST_F(ViewerTest, ImportSavesTreeRemovesHandoverAndReopensSame) {
    Write("zendrix.vst", OneFolderTree("Old"));
    Write("norva2zendrix.ini", Handover());
    Write("archive/BPAM000-L4B6B10.txt", Post("[" + kTest + "] one"));
    {
        auto form = Open();
        const DigestNode& root = form->Model()->Root();
        ASSERT_EQ(root.Children.size(), 3u);
        EXPECT_EQ(root.Children[0]->Data.Title, "Old");
        const DigestNode& batch = *root.Children[1];
        EXPECT_EQ(batch.Data.Kind, kDigestFolder);
        EXPECT_EQ(batch.Data.Title.str(), "2026/12/16 10:00:00: " + kTest);
        ASSERT_EQ(batch.Children.size(), 2u);
        EXPECT_EQ(batch.Children[1]->Data.Title.str(), kLongTitle.substr(0, 80));
        EXPECT_EQ(batch.Children[1]->Data.FileName, "BPAM001-L4B6B11.txt");
        EXPECT_TRUE(root.Children[2]->Children.empty());
        EXPECT_FALSE(Exists("norva2zendrix.ini"));
        // Only the lock file the two programs share stays.
        EXPECT_EQ(QDir(dir.path()).entryList({"norva2zendrix*"}, QDir::Files), QStringList{"norva2zendrix.ini.lock"});

        // The saved file, read by the independent tool.
        QStringList lines = ParseWithTool().split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines[2].toStdString(), "1 2 129 18 5b" + HexOf(kTest) + "5d206f6e65 " + HexOf("BPAM000-L4B6B10.txt"));
        EXPECT_EQ(lines[3].section(' ', 4, 4).toStdString(), HexOf(kLongTitle.substr(0, 80)));
        EXPECT_EQ(lines[4].toStdString(), "0 1 129 18 " + HexOf("second") + " -");

        // Expand the batch and select a post: the states are kept at close.
        QModelIndex batchIdx = form->Model()->index(1, 0);
        form->Tree()->setExpanded(batchIdx, true);
        form->Tree()->selectionModel()->select(form->Model()->index(0, 0, batchIdx),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        form->grab().save(NORVA_BIN_DIR "/../zendrix-tree.png");
        form->close();
    }
    std::string saved = Read("zendrix.vst");
    auto again = Open();
    const DigestNode& root = again->Model()->Root();
    ASSERT_EQ(root.Children.size(), 3u);
    EXPECT_TRUE(root.Children[1]->Has(kNodeExpanded));
    EXPECT_TRUE(root.Children[1]->Children[0]->Has(kNodeSelected));
    EXPECT_TRUE(again->Tree()->isExpanded(again->Model()->index(1, 0)));
    EXPECT_EQ(again->Tree()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(Read("zendrix.vst"), saved);  // the start-up save wrote the same tree
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ViewerTest, BatchesHandedOverWhileRunningAndLeftOverAreImportedOnce) {
    // A private copy left by an earlier run whose save failed is imported first.
    Write("norva2zendrix.ini.import-1", "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=left over\r\n");
    auto form = Open();
    ASSERT_EQ(form->Model()->Root().Children.size(), 1u);
    EXPECT_FALSE(Exists("norva2zendrix.ini.import-1"));
    // The terminal hands a batch over while the viewer runs; a second start asks it in.
    Write("norva2zendrix.ini", "[SECTION1]\r\nSECTIONNAME=third\r\nPOSTNUM=1\r\nPOSTNAME0=a.txt\r\n"
                               "[CURRENT]\r\nSECTIONNUM=1\r\n");
    form->ImportHandover();
    ASSERT_EQ(form->Model()->Root().Children.size(), 2u);
    EXPECT_EQ(form->Model()->Root().Children[1]->Data.Title, "third");
    form->ImportHandover();  // nothing new
    EXPECT_EQ(form->Model()->Root().Children.size(), 2u);
    DigestNode back;
    ReadTree(Read("zendrix.vst"), back);
    EXPECT_EQ(back.Children.size(), 2u);
}

TEST_F(ViewerTest, ShowPostNavigateAndGoBack) {
    Write("norva2zendrix.ini", "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=batch\r\nPOSTNUM=2\r\n"
                               "POSTNAME0=BPAM000-L4B6B10.txt\r\nPOSTTITLE0=[" + kTest + "] one\r\n"
                               "POSTNAME1=BPAM001-L4B6B11.txt\r\nPOSTTITLE1=two\r\n");
    Write("archive/BPAM000-L4B6B10.txt", Post("[" + kTest + "] one"));
    Write("archive/BPAM001-L4B6B11.txt", Post("two"));
    auto form = Open();
    TDigestModel* m = form->Model();
    QModelIndex batch = m->index(0, 0);
    m->AppendNode(m->NodeOf(batch), MakeDigestRecord(kDigestFolder, "sub"));
    form->Tree()->setCurrentIndex(m->index(0, 0, batch));
    QTest::keyClick(form->Tree(), Qt::Key_Return);
    EXPECT_EQ(form->PageIndex(), 1);
    EXPECT_EQ(form->TitleLabel()->text(), "[" + Big5ToUnicode(kTest) + "] one");
    EXPECT_EQ(form->StatusText(), " FILE:  BPAM000-L4B6B10.txt");
    ASSERT_EQ(form->View()->GetLines().size(), 3u);
    EXPECT_EQ(form->View()->GetLines()[2], "red text and plain");

    form->resize(640, 360);
    QApplication::processEvents();
    form->grab().save(NORVA_BIN_DIR "/../zendrix-post.png");

    form->NextPost(1);
    EXPECT_EQ(form->TitleLabel()->text(), "two");
    EXPECT_EQ(form->StatusText(), " FILE:  BPAM001-L4B6B11.txt");
    form->NextPost(1);  // the folder after it shows the tree
    EXPECT_EQ(form->PageIndex(), 0);
    form->NextPost(1);  // the last node: shown again
    EXPECT_EQ(form->PageIndex(), 0);
    form->NextPost(-1);
    EXPECT_EQ(form->PageIndex(), 1);
    QTest::keyClick(form->View(), Qt::Key_Escape);
    EXPECT_EQ(form->PageIndex(), 0);

    // A double click opens a post, never its caption editor; Enter in the editor only renames.
    QModelIndex first = m->index(0, 0, batch);
    form->Tree()->setCurrentIndex(first);
    QApplication::processEvents();
    QPoint at = form->Tree()->visualRect(first).center();
    QTest::mouseClick(form->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(form->Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(form->PageIndex(), 1);
    EXPECT_FALSE(form->Tree()->Editing());
    QTest::keyClick(form->View(), Qt::Key_Escape);
    QTest::keyClick(form->Tree(), Qt::Key_F2);
    ASSERT_TRUE(form->Tree()->Editing());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText(QString::fromUtf8("改名"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits queued
    EXPECT_EQ(form->PageIndex(), 0);
    EXPECT_EQ(m->NodeOf(first)->Data.Title.str(), FromHex("A7 EF A6 57"));
    EXPECT_TRUE(m->Modified());
    form->NextPost(1);

    form->OpenStatusFile();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(Path("archive/BPAM001-L4B6B11.txt"))));
    EXPECT_TRUE(errors.isEmpty());
    // With nothing on the desktop to open it, a box says so, naming the file.
    opens = false;
    form->OpenStatusFile();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], NothingOpensText(QString::fromStdString(Path("archive/BPAM001-L4B6B11.txt"))))
        << "the board client's words";
}

TEST_F(ViewerTest, DeleteRemovesFilesOfNodesBelowButKeepsSharedOnes) {
    auto form = Open();
    TDigestModel* m = form->Model();
    DigestNode* top = m->AppendNode(&m->Root(), MakeDigestRecord(kDigestFolder, "top"));
    DigestNode* sub = m->AppendNode(top, MakeDigestRecord(kDigestFolder, "sub"));
    DigestNode* deep = m->AppendNode(sub, MakeDigestRecord(kDigestPost, "deep", "deep.txt"));
    DigestNode* onPost = m->AppendNode(deep, MakeDigestRecord(kDigestPost, "child of a post", "child.txt"));
    (void)onPost;
    DigestNode* other = m->AppendNode(&m->Root(), MakeDigestRecord(kDigestFolder, "other"));
    DigestNode* single = m->AppendNode(other, MakeDigestRecord(kDigestPost, "single", "single.txt"));
    DigestNode* shared = m->AppendNode(other, MakeDigestRecord(kDigestPost, "shared", "shared.txt"));
    for (const char* f : {"deep.txt", "child.txt", "single.txt", "shared.txt", "keep.txt"})
        Write(std::string("archive/") + f, "x\r\n");
    // A copy of "shared" inside "top" refers to the same file.
    ASSERT_TRUE(m->MoveNodes({shared}, top, -1, true));

    auto* sel = form->Tree()->selectionModel();
    sel->select(m->IndexOf(top), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(m->IndexOf(deep), QItemSelectionModel::Select | QItemSelectionModel::Rows);  // goes with top
    sel->select(m->IndexOf(single), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->DeleteSelectedNodes();
    EXPECT_FALSE(Exists("archive/deep.txt"));
    EXPECT_FALSE(Exists("archive/child.txt"));
    EXPECT_FALSE(Exists("archive/single.txt"));
    EXPECT_TRUE(Exists("archive/shared.txt"));  // still shown by the node in "other"
    EXPECT_TRUE(Exists("archive/keep.txt"));
    DigestNode back;
    ReadTree(Read("zendrix.vst"), back, DigestTextHooks());
    ASSERT_EQ(back.Children.size(), 1u);
    EXPECT_EQ(back.Children[0]->Data.Title, "other");
    ASSERT_EQ(back.Children[0]->Children.size(), 1u);

    sel->clearSelection();
    sel->select(m->IndexOf(shared), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->DeleteSelectedNodes();
    EXPECT_FALSE(Exists("archive/shared.txt"));
}

TEST_F(ViewerTest, HostileFileNamesTouchNothingOutsideArchive) {
    QDir(dir.path()).mkdir("outside");
    Write("outside.txt", "keep\r\n");
    Write("outside/x.txt", "keep\r\n");
    Write("archive/inner.txt", "keep\r\n");
    ASSERT_EQ(::symlink(Path("outside/x.txt").c_str(), Path("archive/link.txt").c_str()), 0);
    const std::string names[] = {"../outside.txt", Path("outside/x.txt"), "a\\..\\..\\b", "", ".", "..",
                                 "link.txt", "../archive/inner.txt"};
    std::string ini = "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=hostile\r\nPOSTNUM=8\r\n";
    for (int i = 0; i < 8; ++i) ini += "POSTNAME" + std::to_string(i) + "=" + names[i] + "\r\nPOSTTITLE" + std::to_string(i) + "=t\r\n";
    Write("norva2zendrix.ini", ini);
    auto form = Open();
    TDigestModel* m = form->Model();
    QModelIndex batch = m->index(0, 0);
    ASSERT_EQ(m->rowCount(batch), 8);
    for (int i = 0; i < 8; ++i) {
        errors.clear();
        form->Tree()->setCurrentIndex(m->index(i, 0, batch));
        form->ShowFocusedPost();
        EXPECT_TRUE(form->View()->GetLines().empty()) << names[i];
        EXPECT_EQ(errors.size(), 1) << names[i];
        form->OpenStatusFile();
    }
    EXPECT_TRUE(opened.isEmpty());
    form->Tree()->selectionModel()->select(batch, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    form->DeleteSelectedNodes();
    EXPECT_TRUE(Exists("outside.txt"));
    EXPECT_TRUE(Exists("outside/x.txt"));
    EXPECT_TRUE(Exists("archive/inner.txt"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("archive"))).isDir());
}

TEST_F(ViewerTest, UnreadableTreeIsSetAsideNeverOverwritten) {
    DigestNode root;
    for (const char* t : {"a", "b", "c"}) root.AddChild()->Data = MakeDigestRecord(kDigestFolder, t);
    const std::string good = WriteTree(root, DigestTextHooks());
    const std::size_t block = (good.size() - 16) / 3;
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t kept;
    } cases[] = {
        {"cut inside a node", good.substr(0, 16 + block + 30), 1},
        {"cut at a node boundary", good.substr(0, 16 + 2 * block), 2},
        {"bit flipped in an anchor", good.substr(0, 16 + block) + "\x02" + good.substr(17 + block), 1},
    };
    for (const Case& c : cases) {
        QFile::remove(QString::fromStdString(Path("zendrix.vst.bad")));
        Write("zendrix.vst", c.bytes);
        errors.clear();
        {
            auto form = Open();
            EXPECT_EQ(form->Model()->Root().Children.size(), c.kept) << c.name;
            EXPECT_EQ(Read("zendrix.vst.bad"), c.bytes) << c.name;
            // Said once, naming the file and where the original went.
            ASSERT_EQ(errors.size(), 1) << c.name;
            EXPECT_TRUE(errors[0].contains(QString::fromStdString(Path("zendrix.vst")) + " ")) << c.name;
            EXPECT_TRUE(errors[0].contains(QString::fromStdString(Path("zendrix.vst.bad")))) << c.name;
            form->NewFolder();
            form->close();
        }
        EXPECT_EQ(Read("zendrix.vst.bad"), c.bytes) << c.name;
        DigestNode back;
        EXPECT_TRUE(ReadTree(Read("zendrix.vst"), back).Complete()) << c.name;
        EXPECT_EQ(back.Children.size(), c.kept + 1) << c.name;
        EXPECT_EQ(errors.size(), 1) << c.name << ": " << errors.join("\n").toStdString();
    }
}

TEST_F(ViewerTest, SavePostProposesTitleAndWritesPlainOrColour) {
    auto form = Open(false);
    Write("post.txt", "\x1b[1;31mhead\x1b[m\r\n" + FromHex("BC D0 C3 44") + ": a:b?c \r\n\x1b[32mgreen\x1b[m\r\n");
    form->LoadDroppedFile(QString::fromStdString(Path("post.txt")));
    saveAs = QString::fromStdString(Path("plain.txt"));
    form->SavePost();
    EXPECT_EQ(proposedName, "a_b_c.txt");
    EXPECT_EQ(Read("plain.txt"), "head\r\n" + FromHex("BC D0 C3 44") + ": a:b?c \r\ngreen\r\n");

    QTest::mouseClick(form->View(), Qt::LeftButton);  // harmless; the toggle is what counts
    form->findChild<QAction*>("btnAnsiCheck")->trigger();
    ASSERT_TRUE(form->AnsiMode());
    saveAs = QString::fromStdString(Path("colour.txt"));
    form->SavePost();
    std::string colour = Read("colour.txt");
    EXPECT_NE(colour.find("\x1b["), std::string::npos);
    EXPECT_NE(colour.find("green"), std::string::npos);

    Write("one.txt", "only line\r\n");
    form->LoadDroppedFile(QString::fromStdString(Path("one.txt")));
    form->SavePost();
    EXPECT_EQ(proposedName, "empty.txt");
}

TEST_F(ViewerTest, SettingsDefaultsWriteAndWindowsFile) {
    {
        auto form = Open();
        EXPECT_EQ(form->View()->Color(), 0);  // black at the first start
        form->close();
    }
    std::string ini = Read("zendrix.ini");
    EXPECT_NE(ini.find("BackColor=clBlack\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Font=" + FromHex("B2 D3 A9 FA C5 E9") + ",12,0000,clWhite\r\n"), std::string::npos) << ini;
    int keys = 0;
    for (const char* k : {"Top=", "Left=", "Width=", "Height=", "BackColor=", "Font="})
        keys += ini.find(std::string("\n") + k) != std::string::npos;
    EXPECT_EQ(keys, 6);
    EXPECT_EQ(std::count(ini.begin(), ini.end(), '='), 6);

    Write("zendrix.ini", "[window]\r\ntop=10\r\nleft=20\r\nwidth=700\r\nheight=400\r\n[textview]\r\n"
                         "backcolor=$00804000\r\nfont=Courier New,10,1000,clYellow\r\n");
    auto form = Open(false);
    EXPECT_EQ(form->View()->Color(), 0x804000);
    EXPECT_EQ(form->View()->FontColor(), 0x00FFFF);
    EXPECT_TRUE(form->View()->font().bold());
    EXPECT_EQ(form->width(), 700);
}

TEST_F(ViewerTest, FilesDroppedOnTheNotebookShowTheFirst) {
    Write("a.txt", "line one\r\n" + FromHex("BC D0 C3 44") + ": dropped title\r\n");
    Write("b.txt", "other\r\n");
    auto form = Open();
    QWidget* notebook = form->findChild<QStackedWidget*>("Notebook1");
    ASSERT_TRUE(notebook);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("a.txt"))),
                  QUrl::fromLocalFile(QString::fromStdString(Path("b.txt")))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(notebook, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(notebook, &drop);
    EXPECT_EQ(form->PageIndex(), 1);
    EXPECT_EQ(form->TitleLabel()->text(), "dropped title");
    EXPECT_EQ(form->StatusText(), "");
    EXPECT_TRUE(form->Model()->Root().Children.empty());
}

TEST_F(ViewerTest, NewFolderIsTheOnlySelectionAndHelpShows) {
    Write("norva2zendrix.ini", "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=b\r\nPOSTNUM=1\r\nPOSTNAME0=p.txt\r\n");
    auto form = Open();
    form->Tree()->selectionModel()->select(form->Model()->index(0, 0), QItemSelectionModel::Select);
    form->NewFolder();
    QModelIndexList sel = form->Tree()->selectionModel()->selectedRows();
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(form->Model()->NodeOf(sel[0])->Data.Title, "New Folder");
    EXPECT_NE(form->Tree()->currentIndex(), sel[0]);
    DigestNode back;
    ReadTree(Read("zendrix.vst"), back, DigestTextHooks());
    ASSERT_EQ(back.Children.size(), 2u);
    EXPECT_TRUE(back.Children[1]->Has(kNodeSelected));

    form->ShowHelp();
    EXPECT_EQ(form->PageIndex(), 1);
    EXPECT_EQ(form->TitleLabel()->text(), "Zendrix Help");
    EXPECT_GT(form->View()->GetLines().size(), 5u);
    form->resize(720, 400);
    QApplication::processEvents();
    form->grab().save(NORVA_BIN_DIR "/../zendrix-help.png");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(ViewerTest, WhenTheUnreadableTreeCannotBeSetAsideNothingIsSaved) {
    const std::string cut = OneFolderTree("a").substr(0, 40);
    Write("zendrix.vst", cut);
    // Every copy name taken by a folder that is not empty: a rename onto one fails, even for root.
    for (int i = 1; i <= kMaxBadCopies; ++i)
        QDir(dir.path()).mkpath(QString("zendrix.vst.bad%1/full").arg(i == 1 ? QString() : QString::number(i)));
    Write("norva2zendrix.ini", "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=kept\r\n");
    {
        auto form = Open();
        EXPECT_TRUE(form->SaveRefused());
        EXPECT_EQ(errors.size(), 1);
        EXPECT_FALSE(form->SaveTree());
        form->close();
    }
    EXPECT_EQ(Read("zendrix.vst"), cut);
    // The batch waits in its private copy for a start that can save.
    EXPECT_EQ(QDir(dir.path()).entryList({"norva2zendrix.ini.import-*"}, QDir::Files).size(), 1);
}

TEST_F(ViewerTest, PostsWithBig5FileNamesOpenAndAreDeleted) {
    // 測試.txt, and 許功蓋.txt whose three trail bytes are all 0x5C.
    const std::string names[] = {FromHex("B4 FA B8 D5") + ".txt", FromHex("B3 5C A5 5C BB 5C") + ".txt"};
    Write("norva2zendrix.ini", "[CURRENT]\r\nSECTIONNUM=1\r\n[SECTION1]\r\nSECTIONNAME=big5\r\nPOSTNUM=2\r\n"
                               "POSTNAME0=" + names[0] + "\r\nPOSTTITLE0=a\r\nPOSTNAME1=" + names[1] +
                               "\r\nPOSTTITLE1=b\r\n");
    for (const std::string& n : names) Write("archive/" + n, Post(n));
    auto form = Open();
    TDigestModel* m = form->Model();
    QModelIndex batch = m->index(0, 0);
    for (int i = 0; i < 2; ++i) {
        form->Tree()->setCurrentIndex(m->index(i, 0, batch));
        form->ShowFocusedPost();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        ASSERT_EQ(form->View()->GetLines().size(), 3u) << i;
        EXPECT_EQ(form->StatusText(), " FILE:  " + Big5ToUnicode(names[i]));
    }
    form->Tree()->selectionModel()->select(batch, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    form->DeleteSelectedNodes();
    for (const std::string& n : names) EXPECT_FALSE(Exists("archive/" + n)) << n;
}

TEST_F(ViewerTest, TakingTheHandoverWaitsForTheTerminalsLock) {
    Write("norva2zendrix.ini", "[CURRENT]\r\nSECTIONNUM=0\r\n");
    testkit::HeldChild child([&] { return TakeHandoverFile(folder).empty() ? 1 : 0; });
    ASSERT_TRUE(child.Started());
    std::optional<TFileLock> writer(std::in_place, Path("norva2zendrix.ini.lock"));
    ASSERT_TRUE(writer->Held());
    ASSERT_TRUE(child.Go());
    usleep(300 * 1000);
    EXPECT_TRUE(Exists("norva2zendrix.ini"));  // still waiting for the lock
    writer.reset();
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_FALSE(Exists("norva2zendrix.ini"));
    EXPECT_EQ(QDir(dir.path()).entryList({"norva2zendrix.ini.import-*"}, QDir::Files).size(), 1);
    EXPECT_TRUE(TakeHandoverFile(folder).empty());
}
