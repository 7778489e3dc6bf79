// Address-book window without its compound-file module: what the user is told, and the
// book file left as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "app/model/book.h"
#include "app/ui/addr.h"
#include "app/ui/desktop.h"
#include "common/sitemaker.h"

namespace norva::test {
namespace {

// Without its compound-file module (none beside the program, a file that is no module,
// another module under its name) the window says so as it opens on a book it cannot
// read, and its save says why it failed; the book file stays as it was. The program runs
// from a folder of its own, as a copy, so that it finds the module the case makes there.
TEST(AddrFormModule, WithoutTheStorageModuleTheWindowSaysSo) {
    if (qEnvironmentVariableIsSet("NORVA_TEST_NO_MODULE")) {  // the copy
        QStringList errors;
        Desktop desk = RealDesktop();
        desk.ShowError = [&](QWidget*, const QString&, const QString& text) { errors << text; };
        {
            TAddrForm form(nullptr, desk);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            ASSERT_EQ(errors.size(), 1);
            form.reject();  // saves
        }
        ASSERT_EQ(errors.size(), 2);
        for (const QString& e : errors) {
            std::printf("box: %s\n", e.toUtf8().constData());
            EXPECT_TRUE(e.contains("libnorva_storage.so")) << e.toStdString();
        }
        EXPECT_TRUE(errors[0].contains("norva.str"));
        EXPECT_TRUE(errors[1].contains(QString::fromUtf8("原檔未變")));
        return;
    }
    const QString program = QCoreApplication::applicationFilePath();
    const QString modules = QCoreApplication::applicationDirPath();
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
    } cases[] = {
        {"missing", [](const QString&) { return true; }},
        {"no module", [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(QByteArray(4096, 'x')) == 4096;
         }},
        {"another module", [&](const QString& p) { return QFile::copy(modules + "/libnorva_sound.so", p); }},
    };
    const QByteArray oldHome = qgetenv("NORVA_HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir bin, home;
        ASSERT_TRUE(QFile::copy(program, bin.filePath("addrform")));
        ASSERT_TRUE(QFile::setPermissions(bin.filePath("addrform"), QFile::ReadOwner | QFile::ExeOwner));
        ASSERT_TRUE(c.make(bin.filePath("libnorva_storage.so")));
        setenv("NORVA_HOME", home.path().toLocal8Bit().constData(), 1);
        {
            TAddressBook b;
            b.BookLoaded = true;
            b.AddTreeNode("s1", b.FirstNode(), testsite::Site("s1"));
            ASSERT_TRUE(b.SaveBook());
        }
        std::ifstream in(home.filePath("norva.str").toStdString(), std::ios::binary);
        const std::string before(std::istreambuf_iterator<char>(in), {});
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NORVA_TEST_NO_MODULE", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(bin.filePath("addrform"), {"--gtest_filter=AddrFormModule.WithoutTheStorageModuleTheWindowSaysSo"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        std::ifstream again(home.filePath("norva.str").toStdString(), std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(again), {}) == before);
    }
    qputenv("NORVA_HOME", oldHome);
}

}  // namespace
}  // namespace norva::test
