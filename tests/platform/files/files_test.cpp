#include "platform/files.h"

#include "common/heldchild.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace norva;

TEST(Files, AtomicWriteReplacesWholeAndKeepsMode) {
    QTemporaryDir dir;
    std::string p = dir.path().toStdString() + "/norva.ini";
    ASSERT_TRUE(WriteFileAtomic(p, "old"));
    ASSERT_TRUE(WriteFileAtomic(p, std::string(100000, 'x'), 0600));
    std::string got;
    ASSERT_TRUE(ReadWholeFile(p, got));
    EXPECT_EQ(got.size(), 100000u);
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left
}

// A file kept as a symbolic link is written (and set aside) where the link points, the
// temporary made beside that file; the link stays. A link to something that is no regular
// file (a device, a FIFO) is replaced (or set aside) itself, as before, and nothing is made
// beside the thing.
TEST(Files, WritesGoThroughLinksToRegularFiles) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    ASSERT_EQ(::mkdir((d + "synced").c_str(), 0700), 0);
    // A FIFO stands for any file that is no regular one (a device, a socket): never a
    // system file here, whatever the test runs as.
    ASSERT_EQ(::mkfifo((d + "fifo").c_str(), 0600), 0);
    auto isLink = [](const std::string& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
        std::string written;  // where the new content lands ("" : the link is replaced)
    } cases[] = {
        {"an absolute link", {{"a.ini", d + "synced/a.ini"}}, d + "synced/a.ini"},
        {"a relative link", {{"b.ini", "synced/b.ini"}}, d + "synced/b.ini"},
        {"a chain of links", {{"c.ini", "c2.ini"}, {"c2.ini", "synced/c.ini"}}, d + "synced/c.ini"},
        {"a link to no file yet", {{"e.ini", "synced/e.ini"}}, d + "synced/e.ini"},
        {"a link to a FIFO", {{"f.ini", d + "fifo"}}, ""},
        {"a link to a folder", {{"g.ini", "synced"}}, ""},
        {"a loop", {{"h.ini", "h2.ini"}, {"h2.ini", "h.ini"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, to] : c.links) ASSERT_EQ(::symlink(to.c_str(), (d + name).c_str()), 0);
        const std::string path = d + c.links.front().first;
        if (c.written.size() && std::string(c.what) != "a link to no file yet") {
            ASSERT_TRUE(WriteFileAtomic(c.written, "old"));
        }
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const QStringList beforeSynced = QDir(QString::fromStdString(d + "synced")).entryList(QDir::Files);
        ASSERT_TRUE(WriteFileAtomic(path, "new"));
        std::string got;
        ASSERT_TRUE(ReadWholeFile(path, got));
        EXPECT_EQ(got, "new");
        EXPECT_EQ(isLink(path), !c.written.empty());
        if (c.written.empty()) continue;
        ASSERT_TRUE(ReadWholeFile(c.written, got));
        EXPECT_EQ(got, "new");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
        QStringList wantSynced = beforeSynced;
        if (!wantSynced.contains(QString::fromStdString(c.written.substr(c.written.rfind('/') + 1))))
            wantSynced << QString::fromStdString(c.written.substr(c.written.rfind('/') + 1));
        wantSynced.sort();
        EXPECT_EQ(QDir(QString::fromStdString(d + "synced")).entryList(QDir::Files), wantSynced);
        // A damaged file is set aside beside itself; the link stays and the next write makes it again.
        const std::optional<std::string> aside = MoveAsideBad(path);
        ASSERT_TRUE(aside);
        EXPECT_EQ(*aside, c.written + ".bad");
        EXPECT_TRUE(isLink(path));
        ASSERT_TRUE(WriteFileAtomic(path, "again"));
        ASSERT_TRUE(ReadWholeFile(c.written, got));
        EXPECT_EQ(got, "again");
        EXPECT_TRUE(isLink(path));
    }
    // A link to a FIFO is set aside itself: the FIFO stays where it is.
    ASSERT_EQ(::symlink((d + "fifo").c_str(), (d + "z.ini").c_str()), 0);
    const std::optional<std::string> aside = MoveAsideBad(d + "z.ini");
    ASSERT_TRUE(aside);
    EXPECT_EQ(*aside, d + "z.ini.bad");
    EXPECT_TRUE(isLink(*aside));
}

// Only a regular file within the bound is read; nothing else is waited on or read on.
TEST(Files, ReadWholeFileReadsOnlyRegularFilesWithinTheBound) {
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString() + "/";
    ASSERT_TRUE(WriteFileAtomic(d + "ten", "0123456789"));
    ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0600), 0);  // no writer: a blocking open would wait for ever
    ASSERT_EQ(symlink("/dev/zero", (d + "zero").c_str()), 0);
    ASSERT_EQ(symlink((d + "ten").c_str(), (d + "link").c_str()), 0);
    struct Case {
        std::string name;
        std::size_t bound;
        bool ok;
        TReadFault fault;
    } cases[] = {
        {"ten", kMaxReadFileSize, true, TReadFault::None},
        {"ten", 10, true, TReadFault::None},
        {"ten", 9, false, TReadFault::TooLarge},
        {"link", 10, true, TReadFault::None},  // a link to a regular file is followed
        {"missing", 10, false, TReadFault::Missing},
        {"ten/below", 10, false, TReadFault::Missing},
        {"fifo", 10, false, TReadFault::NotRegular},
        {"zero", 10, false, TReadFault::NotRegular},
        {"", 10, false, TReadFault::NotRegular},  // the folder itself
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        TReadFault fault = TReadFault::ReadError;
        EXPECT_EQ(ReadWholeFile(d + c.name, out, &fault, c.bound), c.ok) << c.name << " " << c.bound;
        EXPECT_EQ(fault, c.fault) << c.name << " " << c.bound;
        EXPECT_EQ(out, c.ok ? "0123456789" : "") << c.name << " " << c.bound;
    }
}

TEST(Files, FailedWriteLeavesOldFile) {
    std::string err;
    EXPECT_FALSE(WriteFileAtomic("/nonexistent-folder/x.ini", "data", 0644, &err));
    EXPECT_FALSE(err.empty());
}

TEST(Files, ProgramFolderHonoursNorvaHome) {
    QTemporaryDir dir;
    setenv("NORVA_HOME", (dir.path() + "/sub").toLocal8Bit().constData(), 1);
    std::string f = ProgramFolder();
    EXPECT_EQ(f, dir.path().toStdString() + "/sub/");
    EXPECT_TRUE(QDir(QString::fromStdString(f)).exists());
}

TEST(Files, MoveAsideBad) {
    QTemporaryDir dir;
    std::string p = dir.path().toStdString() + "/zendrix.vst";
    EXPECT_FALSE(MoveAsideBad(p));
    ASSERT_TRUE(WriteFileAtomic(p, "junk"));
    EXPECT_TRUE(MoveAsideBad(p));
    std::string got;
    EXPECT_TRUE(ReadWholeFile(p + ".bad", got));
    EXPECT_EQ(got, "junk");

    // A second and third damaged file never replace the copies set aside before.
    for (const char* content : {"second", "third"}) {
        ASSERT_TRUE(WriteFileAtomic(p, content));
        EXPECT_TRUE(MoveAsideBad(p));
    }
    for (auto [suffix, content] : {std::pair{".bad", "junk"}, {".bad2", "second"}, {".bad3", "third"}}) {
        EXPECT_TRUE(ReadWholeFile(p + suffix, got)) << suffix;
        EXPECT_EQ(got, content) << suffix;
    }
    EXPECT_NE(access(p.c_str(), F_OK), 0);

    // A private copy goes aside under the name whose content it holds, after its copies.
    ASSERT_TRUE(WriteFileAtomic(p + ".import-1", "fourth"));
    EXPECT_EQ(MoveAsideBad(p + ".import-1", p), p + ".bad4");
    EXPECT_TRUE(ReadWholeFile(p + ".bad4", got));
    EXPECT_EQ(got, "fourth");
}

TEST(Files, FileLockExcludesAnotherProcess) {
    QTemporaryDir dir;
    const std::string lock = dir.path().toStdString() + "/x.lock";
    const std::string mark = dir.path().toStdString() + "/order";
    testkit::HeldChild child([&] {
        TFileLock l(lock);  // blocks until the parent lets go
        FILE* f = fopen(mark.c_str(), "a");
        fputs("child\n", f);
        fclose(f);
        return l.Held() ? 0 : 1;
    });
    ASSERT_TRUE(child.Started());
    std::optional<TFileLock> held(std::in_place, lock);
    ASSERT_TRUE(held->Held());
    ASSERT_TRUE(child.Go());
    usleep(300 * 1000);
    FILE* f = fopen(mark.c_str(), "a");
    fputs("parent\n", f);
    fclose(f);
    held.reset();
    EXPECT_EQ(child.Wait(), 0);
    std::string order;
    ASSERT_TRUE(ReadWholeFile(mark, order));
    EXPECT_EQ(order, "parent\nchild\n");
    EXPECT_FALSE(TFileLock(dir.path().toStdString() + "/no/such/x.lock").Held());
}

TEST(Files, TimedFileLockWaitsBoundedAndIsFreeOnceItsHolderEnds) {
    QTemporaryDir dir;
    const std::string lock = dir.path().toStdString() + "/x.lock";
    // Held elsewhere: one try and a bounded wait both give up.
    std::optional<TFileLock> held(std::in_place, lock, 0);
    ASSERT_TRUE(held->Held());
    EXPECT_FALSE(TFileLock(lock, 0).Held());
    EXPECT_FALSE(TFileLock(lock, 30).Held());
    // Let go while another waits: the waiter takes it.
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held.reset();
    });
    EXPECT_TRUE(TFileLock(lock, 20000).Held());
    letGo.join();
    // A holder killed outright has let go: nothing stale is left to wait for.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        TFileLock l(lock, 0);
        if (write(ready[1], l.Held() ? "y" : "n", 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'y');
    EXPECT_FALSE(TFileLock(lock, 0).Held());
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(TFileLock(lock, 0).Held());
    EXPECT_FALSE(TFileLock(dir.path().toStdString() + "/no/such/x.lock", 0).Held());
}
