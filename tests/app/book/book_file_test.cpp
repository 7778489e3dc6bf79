// Address book: the file norva.str as written here and read by olefile, files written
// by hand (damaged ones too), the main window's look-up and store.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <QJsonArray>

#include "bookfixture.h"
#include "platform/storage/structstorage.h"
#include "shared/iniplus.h"

namespace norva::test {
namespace {

// Reads the whole file as raw bytes so damaged and set-aside books compare byte for byte; a file
// that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Joins the captions in the order ForEach visits them, one space apart; the expectations below
// read that order as each folder followed by what it holds, for example "T s1 U u1".
std::string Names(const TAddressBook& b) {
    std::string s;
    b.ForEach([&](TBookNode* n) { s += (s.empty() ? "" : " ") + n->Caption; });
    return s;
}

// A file written storage by storage, for what the program's writer never makes.
struct RawBook {
    // Every stream and storage below is created in this one compound file, and nothing is checked
    // by the program's own writer, so a test can leave out, shorten or miscount parts at will.
    TStructuredStorage stg;
    explicit RawBook(const std::string& path) {
        // A failed create is recorded as a test failure, but the constructor still returns and
        // later writes fail on their own.
        EXPECT_TRUE(stg.CreateFile(path, STGM_CREATE_EXCLUSIVE_WRITE));
    }
    IStream Stream(const IStorage& s, const char* name) {
        IStream out;
        EXPECT_TRUE(stg.CreateStream(s, name, STGM_CREATE_EXCLUSIVE_WRITE, out));
        return out;
    }
    IStorage Storage(const IStorage& parent, const std::string& name) {
        IStorage out;
        EXPECT_TRUE(stg.CreateStorage(parent, name, STGM_CREATE_EXCLUSIVE_WRITE, out));
        return out;
    }
    // The root stream MODELS holds the count of top folders the loader is told to expect; the
    // count need not match the MODEL storages actually written.
    void Models(int32_t n) {
        IStream m = Stream(stg.RootStorage(), "MODELS");
        stg.WriteInteger(m, n);
    }
    // A top folder is storage MODEL<i> whose DATA stream holds its caption, then the number of
    // children the loader will look for as NODE0, NODE1 and so on.
    IStorage Top(int i, const std::string& caption, int32_t count) {
        IStorage s = Storage(stg.RootStorage(), "MODEL" + std::to_string(i));
        IStream d = Stream(s, "DATA");
        stg.WriteString(d, caption);
        stg.WriteInteger(d, count);
        return s;
    }
    // A node's DATA holds its caption, its child count, then the record written as whole 32-bit
    // integers; recordBytes cuts the record short, so the default writes all of kSize while 100
    // writes 25 integers and the loader finds the rest missing.
    IStorage Node(const IStorage& parent, int j, const std::string& caption, int32_t count,
                  const TSiteRecord& rec, std::size_t recordBytes = TSiteRecord::kSize) {
        IStorage s = Storage(parent, "NODE" + std::to_string(j));
        IStream d = Stream(s, "DATA");
        stg.WriteString(d, caption);
        stg.WriteInteger(d, count);
        const std::string bytes = rec.ToBytes();
        // Only whole 4-byte words are written: w runs 0, 4, ... while w + 4 stays within
        // recordBytes, so any remainder under 4 bytes is dropped.
        for (std::size_t w = 0; w + 4 <= recordBytes; w += 4) {
            int32_t v;
            std::memcpy(&v, bytes.data() + w, 4);
            stg.WriteInteger(d, v);
        }
        return s;
    }
    void Commit() { EXPECT_TRUE(stg.Commit()); }
};

// T0 { A { s1 s2 } }  T1 { s3 }: the shape of the two-folder example.
void TwoFolders(TAddressBook& b) {
    // The new folder A goes under FirstNode, the book's default top folder, and T1 becomes a
    // second top folder after it.
    TBookNode* A = AddFolder(b, b.FirstNode(), "A");
    AddSite(b, A, "s1");
    AddSite(b, A, "s2");
    AddSite(b, b.AddRootNode("T1"), "s3");
}

TEST_F(BookTest, TheFileHoldsTheStoragesStreamsAndCountsOfTheTree) {
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile missing";
    TAddressBook b;
    b.BookLoaded = true;
    TwoFolders(b);
    // Site s1 loses its caption; the save writes "noname" in its place and, as the last check
    // shows, renames the node in memory too.
    b.FirstNode()->Children[0]->Children[0]->Caption.clear();  // saved as "noname"
    ASSERT_TRUE(b.SaveBook());
    const QJsonObject f = ReadWithOlefile(BookPath());
    QStringList streams;
    for (const auto& v : f["streams"].toArray()) streams << v.toString();
    // MODEL0 is the default top folder, MODEL0/NODE0 is A and its NODE0 and NODE1 are s1 and s2;
    // MODEL1/NODE0 is s3 under T1.
    EXPECT_EQ(streams, QStringList({"MODEL0/DATA", "MODEL0/NODE0/DATA", "MODEL0/NODE0/NODE0/DATA",
                                    "MODEL0/NODE0/NODE1/DATA", "MODEL1/DATA", "MODEL1/NODE0/DATA",
                                    "MODELS"}));
    EXPECT_EQ(f["models"]["n"].toInt(), 2);
    // Captions come back from olefile as hex text, so they are compared through Hex.
    EXPECT_EQ(f["models"]["captions"].toArray(),
              QJsonArray({QString::fromStdString(Hex(TAddressBook::kDefaultCaption)),
                          QString::fromStdString(Hex("T1"))}));
    const QJsonObject nodes = f["nodes"].toObject();
    EXPECT_EQ(nodes["MODEL0"]["count"].toInt(), 1);
    EXPECT_FALSE(nodes["MODEL0"].toObject().contains("record_size"));  // a top folder has none
    EXPECT_EQ(nodes["MODEL0/NODE0"]["count"].toInt(), 2);
    // Kind 1 marks a folder node and kind 2 a site node, as the folder A and site s2 checks show.
    EXPECT_EQ(nodes["MODEL0/NODE0"]["kind"].toInt(), 1);
    EXPECT_EQ(nodes["MODEL0/NODE0/NODE0"]["caption"].toString().toStdString(), Hex("noname"));
    EXPECT_EQ(nodes["MODEL0/NODE0/NODE1"]["name"].toString().toStdString(), Hex("s2"));
    EXPECT_EQ(nodes["MODEL0/NODE0/NODE1"]["kind"].toInt(), 2);
    EXPECT_EQ(nodes["MODEL0/NODE0/NODE1"]["record_size"].toInt(), 480);
    EXPECT_EQ(nodes["MODEL1/NODE0"]["name"].toString().toStdString(), Hex("s3"));
    EXPECT_EQ(b.FirstNode()->Children[0]->Children[0]->Caption, "noname");
}

TEST_F(BookTest, PasswordsAreStoredEncipheredOnlyWhileTheirSwitchIsOn) {
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile missing";
    struct Case { const char* name; uint8_t autoLogin, ssh; const char* pw; const char* sshPw; };
    const Case cases[] = {
        {"both", 1, 1, "abc123", "sshpw"},
        {"login", 1, 0, "\xB1\x4B\xBD\x58x", "dropped"},  // Big5 bytes in a password
        {"ssh", 0, 1, "dropped", "14-characters!"},
        {"off", 0, 0, "dropped", "dropped"},
        {"longest", 1, 0, "nineteen-characters", ""},
    };
    TAddressBook b;
    b.BookLoaded = true;
    for (const Case& c : cases) {
        TSiteRecord r = Site(c.name);
        r.AutoLogin = c.autoLogin;
        r.UseSSH = c.ssh;
        r.LoginPassword = c.pw;
        r.SSHPassword = c.sshPw;
        b.AddTreeNode(c.name, b.FirstNode(), r);
    }
    ASSERT_TRUE(b.SaveBook());
    const QJsonObject nodes = ReadWithOlefile(BookPath())["nodes"].toObject();
    TAddressBook back;
    back.LoadBook();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QJsonObject n = nodes["MODEL0/NODE" + QString::number(i)].toObject();
        const struct { uint8_t on; std::string plain; QString key; } fields[] = {
            {c.autoLogin, c.pw, "login_pw"}, {c.ssh, c.sshPw, "ssh_pw"}};
        for (const auto& fl : fields) {
            const std::string stored = n[fl.key].toString().toStdString();
            // A password is written only while its switch is on and it is not empty; otherwise the
            // stored field is empty, whatever the record held.
            if (!fl.on || fl.plain.empty()) {
                EXPECT_EQ(stored, "");
                continue;
            }
            // A kept password is stored as upper-case hex two characters longer than twice its
            // length: "abc123" gives 14 characters, the 19-character one gives 40; the "_plain"
            // field is what olefile reads back once deciphered.
            EXPECT_EQ(stored.size(), 2 + 2 * fl.plain.size());
            EXPECT_EQ(QString::fromStdString(stored).toUpper().toStdString(), stored);
            EXPECT_EQ(n[fl.key + "_plain"].toString().toStdString(), Hex(fl.plain));
        }
        const TBookNode* loaded = back.FindSite(c.name);
        ASSERT_TRUE(loaded);
        // Reloading gives back the password only where its switch was on; "dropped" never returns.
        EXPECT_EQ(loaded->Block.LoginPassword.view(), c.autoLogin ? c.pw : "");
        EXPECT_EQ(loaded->Block.SSHPassword.view(), c.ssh ? c.sshPw : "");
    }
}

TEST_F(BookTest, ARecordComesBackByteForByte) {
    TSiteRecord r = Site("whole");
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    // Every record byte is set to a distinct pattern so any byte the save or load moves or loses
    // shows in the hex; the value wraps past 255, so byte 37 holds 6.
    for (std::size_t i = 0; i < TSiteRecord::kSize; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    r.NodeKind = 2;
    r.Name = "whole";
    r.Host = "whole.example";
    // The fields below are set to what a load would leave them as, since otherwise a correct load
    // would still not match byte for byte.
    r.AutoLogin = r.UseSSH = 0;  // no password is kept for switches that are off...
    r.LoginPassword = "";
    r.SSHPassword = "";
    std::memset(r.Legacy184, 0, 3);  // ...and bytes 184..186 are the load fix-up's
    r.BBSType = 1;
    {
        TAddressBook b;
        b.BookLoaded = true;
        b.AddTreeNode("whole", AddFolder(b, b.FirstNode(), "F"), r);
        ASSERT_TRUE(b.SaveBook());
    }
    TAddressBook back;
    back.LoadBook();
    EXPECT_FALSE(back.LoadIncomplete());
    const TBookNode* n = back.FindSite("whole");
    ASSERT_TRUE(n);
    EXPECT_EQ(Hex(n->Block.ToBytes()), Hex(r.ToBytes()));
}

TEST_F(BookTest, LoadingFixesOldBoardKindsSmthHostsAndUnknownKinds) {
    TSiteRecord legacy = Site("legacy");
    // A record with bytes in Legacy184 is loaded as board kind 1 with those bytes cleared.
    legacy.Legacy184[0] = 1;
    legacy.Legacy184[1] = 9;
    // A host from the SMTH list on a board record loads as board kind 2.
    TSiteRecord smth = Site("smth", SmthHostList()[2]);
    smth.IsBBS = 1;
    TSiteRecord odd = Site("odd");
    // A node kind of 0 is read as a site, kind 2 with the site image.
    odd.NodeKind = 0;
    {
        RawBook raw(BookPath());
        raw.Models(1);
        // The count of 4 matches the four nodes written, so a complete read leaves LoadIncomplete
        // false even with the short record.
        IStorage top = raw.Top(0, "T", 4);
        raw.Node(top, 0, "legacy", 0, legacy);
        raw.Node(top, 1, "smth", 0, smth);
        raw.Node(top, 2, "odd", 0, odd);
        TSiteRecord shortRec = Site("short");
        raw.Node(top, 3, "short", 0, shortRec, 100);  // the rest of the record never came
        raw.Commit();
    }
    TAddressBook b;
    b.LoadBook();
    EXPECT_EQ(Names(b), "T legacy smth odd short");
    EXPECT_EQ(b.FindSite("legacy")->Block.BBSType, 1);
    EXPECT_EQ(b.FindSite("legacy")->Block.Legacy184[0], 0);
    EXPECT_EQ(b.FindSite("legacy")->Block.Legacy184[1], 0);
    EXPECT_EQ(b.FindSite("smth")->Block.BBSType, 2);
    EXPECT_EQ(b.FindSite("odd")->Block.NodeKind, 2);
    EXPECT_EQ(b.FindSite("odd")->ImageIndex, imgSite);
    const TBookNode* s = b.FindSite("short");
    ASSERT_TRUE(s);
    // The host survives in the short record because it lies within the first 100 bytes written.
    EXPECT_EQ(s->Block.Host.view(), "bbs.example.org");
    EXPECT_EQ(s->Block.Cols, 0);  // past the bytes read: zero
    EXPECT_FALSE(b.LoadIncomplete());
    // After a load the selection starts on the first top folder.
    EXPECT_EQ(b.Selected(), b.FirstNode());
}

// A book of one top folder "T" holding folders d0, d1, ... levels deep, the last a site.
void WriteNestedBook(const std::string& path, int levels) {
    RawBook raw(path);
    raw.Models(1);
    IStorage at = raw.Top(0, "T", 1);
    for (int d = 0; d < levels; ++d)
        at = raw.Node(at, 0, "d" + std::to_string(d), d + 1 < levels ? 1 : 0, Site("d"));
    raw.Commit();
}

// Damaged files: the nodes read before the fault stay, other top folders still load, the
// file goes to norva.str.bad before the first save replaces it, with one notice.
TEST_F(BookTest, DamagedFilesKeepWhatWasReadAndAreSetAsideOnce) {
    // write builds the file at the given path; names is what a load of it must show.
    struct Case { const char* what; std::function<void(const std::string&)> write; const char* names; };
    const TSiteRecord s = Site("x");
    std::string sixtyFour = "T";
    for (int d = 0; d < 64; ++d) sixtyFour += " d" + std::to_string(d);
    const Case cases[] = {
        {"no compound file", [](const std::string& p) { std::ofstream(p) << "plain text"; },
         TAddressBook::kDefaultCaption},
        {"empty file", [](const std::string& p) { std::ofstream f(p); }, TAddressBook::kDefaultCaption},
        {"a caption longer than its stream", [&](const std::string& p) {
             RawBook raw(p);
             raw.Models(2);
             IStorage top = raw.Top(0, "T", 3);
             raw.Node(top, 0, "s1", 0, s);
             IStorage bad = raw.Storage(top, "NODE1");
             IStream d = raw.Stream(bad, "DATA");
             raw.stg.WriteInteger(d, 1000);
             raw.stg.WriteInteger(d, 0x41414141);
             raw.Node(top, 2, "s3", 0, s);
             raw.Node(raw.Top(1, "U", 1), 0, "u1", 0, s);
             raw.Commit();
         }, "T s1 U u1"},
        {"a missing node", [&](const std::string& p) {
             RawBook raw(p);
             raw.Models(2);
             IStorage top = raw.Top(0, "T", 3);
             raw.Node(top, 0, "s1", 0, s);
             raw.Node(top, 2, "s3", 0, s);
             raw.Top(1, "U", 0);
             raw.Commit();
         }, "T s1 U"},
        {"a broken top folder", [&](const std::string& p) {
             RawBook raw(p);
             raw.Models(2);
             raw.Storage(raw.stg.RootStorage(), "MODEL0");  // no DATA
             raw.Node(raw.Top(1, "U", 1), 0, "u1", 0, s);
             raw.Commit();
         }, "U u1"},
        {"a top-folder count no file holds", [&](const std::string& p) {
             RawBook raw(p);
             raw.Models(1000000000);
             raw.Node(raw.Top(0, "T", 1), 0, "s1", 0, s);
             raw.Top(1, "U", 0);
             raw.Commit();
         }, "T s1 U"},
        {"nesting past 64 levels", [](const std::string& p) { WriteNestedBook(p, 70); }, sixtyFour.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The .bad file of an earlier case is removed so each case checks only its own set-aside
        // copy.
        std::filesystem::remove(BookPath() + ".bad");
        c.write(BookPath());
        const std::string original = Slurp(BookPath());
        int notices = 0;
        {
            TAddressBook b;
            b.OnNotice = [&](const QString&) { ++notices; };
            b.LoadBook();
            EXPECT_EQ(Names(b), c.names);
            EXPECT_TRUE(b.LoadIncomplete());
            EXPECT_EQ(notices, 0);  // reading says nothing; a look-up stays quiet
            // The first save after an incomplete load copies the old file to norva.str.bad and
            // gives exactly one notice; the second save neither notices again nor overwrites .bad.
            ASSERT_TRUE(b.SaveBook());
            EXPECT_EQ(notices, 1);
            EXPECT_TRUE(Slurp(BookPath() + ".bad") == original);
            ASSERT_TRUE(b.SaveBook());
            EXPECT_EQ(notices, 1);
            EXPECT_TRUE(Slurp(BookPath() + ".bad") == original);
        }
        // The rewritten file now loads whole, with the same names and no further notice.
        TAddressBook again;
        again.OnNotice = [&](const QString&) { ++notices; };
        again.LoadBook();
        EXPECT_EQ(Names(again), c.names);
        EXPECT_FALSE(again.LoadIncomplete());
        ASSERT_TRUE(again.SaveBook());
        EXPECT_EQ(notices, 1);
    }
}

// The deepest nesting a book keeps, 64 levels, is read whole and not set aside.
TEST_F(BookTest, SixtyFourLevelsAreReadWhole) {
    std::filesystem::remove(BookPath() + ".bad");
    // Exactly 64 levels is the boundary: one below the 70-level case, it is not counted as
    // damaged.
    WriteNestedBook(BookPath(), 64);
    TAddressBook b;
    b.LoadBook();
    EXPECT_FALSE(b.LoadIncomplete());
    EXPECT_TRUE(b.SaveBook());
    EXPECT_FALSE(std::filesystem::exists(BookPath() + ".bad"));
}

TEST_F(BookTest, AFailedSaveKeepsTheFileAndSaysSo) {
    {
        TAddressBook b;
        b.BookLoaded = true;
        AddSite(b, b.FirstNode(), "kept");
        ASSERT_TRUE(b.SaveBook());
    }
    const std::string before = Slurp(BookPath());
    TAddressBook b;
    b.LoadBook();
    // Two hundred more sites make the new book larger than the old one, so it cannot fit under the
    // file-size limit set below.
    for (int i = 0; i < 200; ++i) AddSite(b, b.FirstNode(), "more" + std::to_string(i));
    std::vector<std::string> notices;
    b.OnNotice = [&](const QString& t) { notices.push_back(t.toStdString()); };
    // Files may grow no larger than the old book: the new one cannot be written.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored so writing past the limit fails with an error instead of ending the
    // process.
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size();
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = b.SaveBook();
    // Limit and signal are restored before any check, so a failing expectation cannot leave them
    // in force.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, prev);
    EXPECT_FALSE(saved);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("norva.str"), std::string::npos);
    EXPECT_TRUE(Slurp(BookPath()) == before);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(home_)) left.push_back(e.path().filename());
    // The failed save left neither the book changed nor any temporary file in home_.
    EXPECT_EQ(left, std::vector<std::string>{"norva.str"});  // no temporary left behind
    EXPECT_TRUE(b.SaveBook());  // room again: saved
}

TEST_F(BookTest, StoreCurrentSiteChangesOneRecordOnly) {
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile missing";
    {
        TAddressBook b;
        b.BookLoaded = true;
        TwoFolders(b);
        ASSERT_TRUE(b.SaveBook());
    }
    const QJsonObject before = ReadWithOlefile(BookPath())["nodes"].toObject();
    TSiteRecord site;
    ASSERT_TRUE(FindSiteByName("s2", site));
    site.FontSize = 20;
    int notices = 0;
    EXPECT_TRUE(StoreCurrentSite(site, [&](const QString&) { ++notices; }));
    EXPECT_EQ(notices, 0);
    const QJsonObject after = ReadWithOlefile(BookPath())["nodes"].toObject();
    ASSERT_EQ(after.keys(), before.keys());
    for (const QString& k : before.keys()) {
        SCOPED_TRACE(k.toStdString());
        // Only s2's node changes with the new font size; every other node's parsed content is
        // identical.
        if (k == "MODEL0/NODE0/NODE1") EXPECT_NE(after[k], before[k]);
        else EXPECT_EQ(after[k], before[k]);
    }
    TSiteRecord back;
    ASSERT_TRUE(FindSiteByName("s2", back));
    EXPECT_EQ(back.FontSize, 20);

    // A name the book does not have changes nothing stored.
    TSiteRecord stranger = Site("stranger");
    // Storing a site whose name the book lacks still returns true but writes nothing and adds no
    // node.
    EXPECT_TRUE(StoreCurrentSite(stranger));
    EXPECT_EQ(ReadWithOlefile(BookPath())["nodes"].toObject(), after);
    EXPECT_FALSE(FindSiteByName("stranger", back));
}

// A stored font size outside what the font dialog offers (another program's file, a
// hand edit) is read as the nearest size it offers; the next save writes that.
TEST_F(BookTest, StoredFontSizesAreReadWithinTheDialogsRange) {
    // stored is what the save writes, checked through olefile when present; read is what a load
    // gives: sizes above kMaxFontSize read as kMaxFontSize, while 5 and 2 are kept as stored.
    const struct {
        int32_t stored, read;
    } cases[] = {{3000, kMaxFontSize}, {kMaxFontSize + 1, kMaxFontSize}, {12, 12}, {kMinFontSize, kMinFontSize},
                 // the window's font fit stores 5; a connect takes a size under 5 as 12
                 {5, 5}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            TAddressBook b;
            b.BookLoaded = true;
            TSiteRecord site = Site("sized");
            site.FontSize = c.stored;
            b.AddTreeNode("sized", b.FirstNode(), site);
            ASSERT_TRUE(b.SaveBook());
        }
        if (HaveOlefile()) {
            EXPECT_EQ(ReadWithOlefile(BookPath())["nodes"].toObject()["MODEL0/NODE0"].toObject()["fontsize"].toInt(),
                      c.stored);
        }
        TAddressBook back;
        back.LoadBook();
        const TBookNode* n = back.FindSite("sized");
        ASSERT_TRUE(n);
        EXPECT_EQ(n->Block.FontSize, c.read);
    }
}

TEST_F(BookTest, QuickConnectAddsToTheFirstFolderOrUpdatesBySiteName) {
    {
        TAddressBook b;
        b.BookLoaded = true;
        TwoFolders(b);
        ASSERT_TRUE(b.SaveBook());
    }
    TSiteRecord quick = Site("quick", "quick.example.org");
    quick.NodeKind = 0;  // quick connect's record carries no kind
    // A new name is added to the end of the first folder, and its kind 0 is stored as a site, kind
    // 2.
    EXPECT_TRUE(AddQuickSite(quick));
    TSiteRecord s3 = Site("s3", "moved.example.org");
    // A name already in the book updates that site in place, here s3 under T1, and no second entry
    // is added.
    EXPECT_TRUE(AddQuickSite(s3));
    // A site with an empty name is refused.
    EXPECT_FALSE(AddQuickSite(Site("")));
    TAddressBook b;
    b.LoadBook();
    EXPECT_EQ(Names(b), std::string(TAddressBook::kDefaultCaption) + " A s1 s2 quick T1 s3");
    EXPECT_EQ(b.FindSite("quick")->Block.NodeKind, 2);
    EXPECT_EQ(b.FindSite("s3")->Block.Host.view(), "moved.example.org");
}

TEST_F(BookTest, TheDataFolderIsReadFirstAndAlwaysWritten) {
    QTemporaryDir xdg;
    // With XDG_DATA_HOME set to a fresh folder and PrivateProfile on, the data folder's norva.str
    // is a different path from the program folder's book.
    setenv("XDG_DATA_HOME", xdg.path().toLocal8Bit().constData(), 1);
    PrivateProfile = true;
    const std::string data = GetDataFolder() + "norva.str";
    ASSERT_NE(data, BookPath());
    TSiteRecord out;
    EXPECT_FALSE(FindSiteByName("s1", out));  // no file anywhere
    {
        TAddressBook b;
        b.LoadBook();
        EXPECT_EQ(Names(b), TAddressBook::kDefaultCaption);
        ASSERT_TRUE(b.SaveBookToFile(BookPath()));  // a book in the program folder only
        AddSite(b, b.FirstNode(), "s1");
        ASSERT_TRUE(b.SaveBookToFile(BookPath()));
    }
    // No book exists in the data folder yet, so the look-up falls back to the program folder.
    ASSERT_TRUE(FindSiteByName("s1", out));  // read from the program folder
    {
        TAddressBook b;
        b.LoadBook();
        b.FindSite("s1")->Block.Host = "moved.example";
        // SaveBook writes to the data folder, which from then on is read before the program
        // folder.
        ASSERT_TRUE(b.SaveBook());
    }
    EXPECT_TRUE(std::filesystem::exists(data));
    ASSERT_TRUE(FindSiteByName("s1", out));
    EXPECT_EQ(out.Host.view(), "moved.example");  // the data folder's file wins
    // The private-profile setting and environment are reset so later tests use the program folder
    // again.
    PrivateProfile = false;
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace norva::test
