// Digest viewer figures: a tree of 10,000 posts in 200 folders loaded and saved, a batch
// of 1,000 posts imported, and the first paint of the tree after a load. Goals: each
// under 200 ms, the first paint under 100 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "digest/digestform.h"
#include "digest/handover.h"
#include "digest/tree/captions.h"
#include "digest/tree/treefile.h"
#include "platform/files.h"

using namespace norva;

namespace {

// nsecsElapsed does not stop the clock, so two calls without a restart between them give a running
// total.
double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// A figure is marked OVER when it reaches its goal, not only when it passes it: 200.0 against a
// goal of 200 counts as over.
void Report(const char* what, double ms, double goal) {
    std::printf("%-44s %8.1f ms   (goal < %.0f ms)%s\n", what, ms, goal, ms < goal ? "" : "   OVER");
}

}  // namespace

int main(int argc, char** argv) {
    // A platform already named in the environment is kept; without one the window runs offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The trailing slash lets file names be appended directly.
    const std::string folder = dir.path().toStdString() + "/";

    DigestNode root;
    const std::string title = "\xA4\xE5\xB3\xB9 [\xB4\xFA\xB8\xD5] article title number ";
    // 200 folders of 50 posts each make the 10,000 posts the labels name.
    for (int f = 0; f < 200; ++f) {
        DigestNode* folderNode = root.AddChild();
        folderNode->Data = MakeDigestRecord(kDigestFolder, "2026/12/16 10:00:00: batch " + std::to_string(f));
        for (int p = 0; p < 50; ++p)
            folderNode->AddChild()->Data =
                MakeDigestRecord(kDigestPost, title + std::to_string(p), "BPAM000-L4B6B" + std::to_string(p) + ".txt");
    }
    QElapsedTimer t;
    t.start();
    std::string bytes = WriteTree(root, DigestTextHooks());
    Report("  of which encoding the tree", Ms(t), 200);
    bool saved = WriteFileAtomic(folder + "zendrix.vst", bytes);
    // The clock is not restarted after the encoding, so this save figure includes the encoding
    // reported just above.
    Report("save 10,000 posts in 200 folders", Ms(t), 200);
    std::printf("  (%zu bytes%s)\n", bytes.size(), saved ? "" : ", NOT WRITTEN");

    // The load figure covers the file read as well as the parse.
    t.restart();
    std::string data;
    ReadWholeFile(folder + "zendrix.vst", data);
    DigestNode back;
    ReadTree(data, back, DigestTextHooks());
    Report("load 10,000 posts in 200 folders", Ms(t), 200);

    // The single section says POSTNUM=1000, which matches the 1,000 POSTNAME/POSTTITLE pairs the
    // loop appends.
    std::string ini = "[SECTION1]\r\nSECTIONNAME=2026/12/16 10:00:00: big batch\r\nPOSTNUM=1000\r\n";
    for (int i = 0; i < 1000; ++i)
        ini += "POSTNAME" + std::to_string(i) + "=BPAM" + std::to_string(i) + "-L4B6B10.txt\r\nPOSTTITLE" + std::to_string(i) +
               "=" + title + std::to_string(i) + "\r\n";
    ini += "[CURRENT]\r\nSECTIONNUM=1\r\n";

    t.restart();
    TDigestForm form(folder);
    Report("window with the 10,000-post tree (load + model)", Ms(t), 500);
    form.resize(586, 518);
    t.restart();
    form.show();  // the first show imports (nothing yet) and saves the tree
    Report("first show (with the start-up save)", Ms(t), 300);
    t.restart();
    // grab renders the widget into a pixmap, which forces the paint being timed.
    QPixmap first = form.grab();
    Report("first paint of the tree", Ms(t), 100);

    // The hand-over file is written only after the first show, so that show's import finds nothing
    // and the later ImportHandover call carries the whole batch.
    WriteFileAtomic(folder + "norva2zendrix.ini", ini);
    t.restart();
    std::size_t posts = ReadHandoverFile(folder + "norva2zendrix.ini").Batches.at(0).Posts.size();
    Report("  of which reading the hand-over file", Ms(t), 200);
    // The count is printed only when it differs from the 1,000 written.
    if (posts != 1000) std::printf("  (read %zu posts)\n", posts);
    t.restart();
    form.ImportHandover();  // read, 1,000 nodes, save of the whole tree
    Report("import a batch of 1,000 posts (with save)", Ms(t), 200);
    form.close();
    return 0;
}
