// Address-book tests: a fresh program folder per test, site records, the olefile reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "app/model/book.h"
#include "app/model/encryp.h"
#include "app/model/global.h"
#include "common/hex.h"
#include "common/sitemaker.h"

namespace norva::test {

// Every test runs on an empty program folder (the data folder with PrivateProfile off).
class BookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        home_ = dir_.path().toStdString() + "/";
        setenv("NORVA_HOME", home_.c_str(), 1);
        PrivateProfile = false;
    }
    std::string BookPath() const { return home_ + "norva.str"; }

    QTemporaryDir dir_;
    std::string home_;
};

using testsite::Site;   // a site node called name at host:23

inline TBookNode* AddFolder(TAddressBook& b, TBookNode* parent, std::string_view caption) {
    TSiteRecord block;
    block.NodeKind = 1;
    return b.AddTreeNode(caption, parent, block);
}

inline TBookNode* AddSite(TAddressBook& b, TBookNode* parent, std::string_view name) {
    return b.AddTreeNode(name, parent, Site(name));
}

// The file as olefile reads it (see olebook.py); an empty object when the reader is
// missing (the caller skips).
inline QJsonObject ReadWithOlefile(const std::string& path) {
    QProcess p;
    p.start("/usr/bin/python3", {QString(NORVA_TEST_DATA) + "/olebook.py",
                                 QString::fromStdString(path),
                                 QString::fromStdString(SitePasswordKey())});
    p.waitForFinished(30000);
    if (p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline bool HaveOlefile() {
    return QProcess::execute("/usr/bin/python3", {"-c", "import olefile"}) == 0;
}

using testhex::Hex;

}  // namespace norva::test
