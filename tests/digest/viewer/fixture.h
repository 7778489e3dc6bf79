// A program folder of its own for each viewer test, and the window's dialogs recorded.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "common/hex.h"
#include "digest/digestform.h"
#include "platform/files.h"

namespace norva::test {

using testhex::FromHex;   // bytes from hex digits, blanks passed over

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/";
        qputenv("NORVA_HOME", dir.path().toLocal8Bit());
        QDir(dir.path()).mkdir("archive");
        dialogs.ShowError = [this](QWidget*, const QString& t) { errors << t; };
        dialogs.OpenUrl = [this](const QUrl& u) {
            opened << u;
            return opens;
        };
        dialogs.Beep = [this] { ++beeps; };
        dialogs.SaveFileName = [this](QWidget*, const QString& proposed) {
            proposedName = proposed;
            return saveAs;
        };
    }

    std::string Path(const std::string& name) const { return folder + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(WriteFileAtomic(Path(name), bytes));
    }
    std::string Read(const std::string& name) const {
        std::string s;
        ReadWholeFile(Path(name), s);
        return s;
    }
    bool Exists(const std::string& name) const { return QFile::exists(QString::fromStdString(Path(name))); }

    // A window on the folder, shown (which imports the hand-over file), once the event
    // loop has run what the start posted (its messages about files set aside).
    std::unique_ptr<TDigestForm> Open(bool show = true) {
        auto f = std::make_unique<TDigestForm>(folder, dialogs);
        if (show) f->show();
        QCoreApplication::processEvents();
        return f;
    }

    // The tree file as the Python tool parses it: one line per node ("captions": each
    // node's record title and caption).
    QString ParseWithTool(const QString& what = QStringLiteral("parse")) const {
        QProcess p;
        p.start("/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/digest/treefile/vsttool.py", what,
                                     QString::fromStdString(Path("zendrix.vst"))});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir dir;
    std::string folder;
    DigestDialogs dialogs;
    QStringList errors;
    QList<QUrl> opened;
    bool opens = true;  // whether the desktop has a program for what is opened
    int beeps = 0;
    QString proposedName, saveAs;
};

}  // namespace norva::test
