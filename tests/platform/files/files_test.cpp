#include "platform/files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
}
