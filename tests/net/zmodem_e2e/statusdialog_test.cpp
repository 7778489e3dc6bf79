// The status dialog: its controls as laid out, the texts it shows and its Cancel.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "net/zmodem/wire.h"
#include "net/zmodem/zpcore.h"
#include "net/zmodem/zstatdlg.h"

namespace norva {
namespace {

// Widgets are looked up by object name through findChild, so renaming any of these names fails the
// test even when the layout still looks the same.
TEST(StatusDialog, ControlsAsLaidOut) {
    Tzstatfrm f;
    EXPECT_EQ(f.size(), QSize(345, 230));
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f.isModal());
    struct Control {
        const char* name;
        QRect geometry;
    } controls[] = {{"FileGroup", {7, 5, 332, 55}},
                    {"GroupBox1", {7, 64, 333, 88}},
                    {"Panel2", {7, 157, 333, 30}},
                    {"psCancel", {127, 196, 89, 27}}};
    for (const auto& c : controls) {
        auto* w = f.findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    }
    for (const char* name : {"psLabel3", "psFileName", "psLabel10", "psThroughput", "lblrxbyte", "psLabel22",
                             "psStatusMsg"})
        EXPECT_NE(f.findChild<QLabel*>(name), nullptr) << name;
    EXPECT_EQ(f.pbRxByte->minimum(), 0);
    EXPECT_EQ(f.pbRxByte->maximum(), 100);
    EXPECT_EQ(f.psCancel->text(), "Cancel");
    EXPECT_EQ(f.FileGroup->title(), "File");
    EXPECT_EQ(f.GroupBox1->title(), "File Progress");
}

TEST(StatusDialog, ShowsTheEngineTextsAndCancels) {
    // A download of a.txt (4000 bytes) that has 1000 of them after half a second.
    std::int64_t now = 1000;
    // The receiver's clock reads the local now, so the test sets the time; a.txt with 4000 bytes
    // is the file the receiver expects.
    test::Receiver r(true, "a.txt", 4000, [&] { return now; });
    r.StartData();
    test::Wire enc;
    enc.core.TakeReceiverParameters(test::ReadyData(0));
    const std::string part(1000, 'x');
    enc.core.SendSubpacket(reinterpret_cast<const std::uint8_t*>(part.data()), int(part.size()), ZCRCG);
    r.Feed(enc.Take());
    ASSERT_EQ(r.w.core.RxPos(), 1000);
    now = 1500;
    // Feeding zero bytes at now = 1500 lets the core recompute its status at the new time without
    // moving RxPos; the expected 2000 Bytes/second matches 1000 bytes over those 500 ms.
    r.w.core.ReceiveData("", 0);
    Tzstatfrm f;
    f.Apply(r.w.core.Status());
    EXPECT_EQ(f.windowTitle(), "ZModem Download");
    EXPECT_EQ(f.psFileName->text(), "a.txt");
    // 1000 of 4000 bytes is 25%, the same figure the progress bar shows below.
    EXPECT_EQ(f.lblrxbyte->text(), "1000 of 4000 Bytes transferred (25%) ");
    EXPECT_EQ(f.psThroughput->text(), "2000 Bytes/second");
    EXPECT_EQ(f.psStatusMsg->text(), "Collect Data...");
    EXPECT_EQ(f.pbRxByte->value(), 25);

    // The spy is attached before the click so that the one emission is counted.
    QSignalSpy spy(&f, &Tzstatfrm::cancelClicked);
    QTest::mouseClick(f.psCancel, Qt::LeftButton);
    EXPECT_TRUE(f.Cancelled);
    EXPECT_EQ(spy.count(), 1);

    f.show();
    // ShowResult turns the button into Close; the second click only hides the dialog and emits no
    // second cancelClicked, so the count stays at 1.
    f.ShowResult("Cancelled by the sender");
    EXPECT_EQ(f.psCancel->text(), "Close");
    EXPECT_EQ(f.psStatusMsg->text(), "Cancelled by the sender");
    QTest::mouseClick(f.psCancel, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
}  // namespace norva
