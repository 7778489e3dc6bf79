// File drop onto a widget, and the Qt side of colours and font texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include "platform/codepage.h"
#include "shared/filedrop.h"
#include "shared/qtbinding.h"

namespace {

// Sends either a drag enter alone or an enter followed by a drop, and returns whether the last
// event was accepted.
bool Send(QWidget* w, const QList<QUrl>& urls, QEvent::Type type) {
    QMimeData mime;
    mime.setUrls(urls);
    if (type == QEvent::DragEnter) {
        QDragEnterEvent e(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
        return e.isAccepted();
    }
    // A drop goes to the widget that took the drag when it entered.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDropEvent e(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The accept flag is cleared so that the result shows the widget's own answer to the drop.
    e.setAccepted(false);
    QCoreApplication::sendEvent(w, &e);
    return e.isAccepted();
}

TEST(FileDropTest, DropsFillFilesOncePerDrop) {
    QTemporaryDir dir;
    // A 140-character file name makes sure long paths come through whole.
    const QString longName = dir.filePath(QString(140, QLatin1Char('n')));
    const QStringList three = {dir.filePath(QStringLiteral("b.txt")), dir.filePath(QStringLiteral("a.txt")),
                               longName};
    auto* w = new QWidget;
    norva::TFileDrop drop;
    int fired = 0;
    drop.OnDrop = [&](norva::TFileDrop* sender) {
        EXPECT_EQ(sender, &drop);
        ++fired;
    };
    drop.SetEnableDrop(true);  // no control yet: ignored
    EXPECT_FALSE(drop.EnableDrop());
    drop.SetDropControl(w);
    EXPECT_TRUE(drop.EnableDrop());
    EXPECT_TRUE(w->acceptDrops());

    QList<QUrl> urls;
    for (const QString& f : three) urls << QUrl::fromLocalFile(f);
    EXPECT_TRUE(Send(w, urls, QEvent::DragEnter));
    EXPECT_TRUE(Send(w, urls, QEvent::Drop));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(drop.FileCount(), 3);
    // Files keep the order they were dropped in (b before a), not a sorted order.
    EXPECT_EQ(drop.Files(), three);

    // The web URL is left out of Files, while the drop still fires once.
    const QList<QUrl> two = {QUrl::fromLocalFile(three[1]), QUrl(QStringLiteral("https://example.org/x")),
                             QUrl::fromLocalFile(three[0])};
    EXPECT_TRUE(Send(w, two, QEvent::Drop));
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(drop.Files(), (QStringList{three[1], three[0]}));

    // With no local file among the URLs, the enter is refused and the drop fires nothing.
    EXPECT_FALSE(Send(w, {QUrl(QStringLiteral("https://example.org/y"))}, QEvent::DragEnter));
    EXPECT_FALSE(Send(w, {QUrl(QStringLiteral("https://example.org/y"))}, QEvent::Drop));
    EXPECT_EQ(fired, 2);

    // Unbinding turns acceptDrops off again on the widget.
    drop.SetDropControl(nullptr);
    EXPECT_FALSE(drop.EnableDrop());
    EXPECT_FALSE(w->acceptDrops());
    EXPECT_FALSE(Send(w, urls, QEvent::Drop));
    EXPECT_EQ(fired, 2);

    drop.SetDropControl(w);
    delete w;  // the control goes first
    // drop notices that its control is gone, and from then on refuses to enable.
    EXPECT_EQ(drop.DropControl(), nullptr);
    drop.SetEnableDrop(true);
    EXPECT_FALSE(drop.EnableDrop());
}

TEST(QtBindingTest, ColoursAndFonts) {
    QPalette pal;
    pal.setColor(QPalette::Base, QColor(1, 2, 3));
    pal.setColor(QPalette::Text, QColor(4, 5, 6));
    // System colours are looked up in the palette given: Window maps to Base and WindowText to
    // Text.
    EXPECT_EQ(norva::ToQColor(norva::cl::Window, pal), QColor(1, 2, 3));
    EXPECT_EQ(norva::ToQColor(norva::cl::WindowText, pal), QColor(4, 5, 6));
    // TColor keeps red in its low byte, so 0x804000 is red 0, green 0x40, blue 0x80.
    EXPECT_EQ(norva::ToQColor(0x804000), QColor(0, 0x40, 0x80));
    // clNone becomes an invalid QColor.
    EXPECT_FALSE(norva::ToQColor(norva::cl::None).isValid());
    EXPECT_EQ(norva::FromQColor(QColor(0, 0x40, 0x80)), 0x804000);

    QFont f(QStringLiteral("細明體"));
    f.setPixelSize(16);
    f.setBold(true);
    // The family comes back as Big5 bytes, and a pixel size of 16 is stored as size 12.
    const norva::FontSpec spec = norva::FontSpecOf(f, norva::cl::White).value();
    EXPECT_EQ(spec.name, "\xB2\xD3\xA9\xFA\xC5\xE9");
    EXPECT_EQ(spec.size, 12);
    EXPECT_TRUE(spec.bold);
    EXPECT_EQ(norva::TIniPlus::FontToString(spec), "\xB2\xD3\xA9\xFA\xC5\xE9,12,1000,clWhite");

    QFont g(QStringLiteral("Sans"));
    g.setPointSize(10);
    norva::FontSpec zero = spec;
    zero.size = 0;
    norva::TColor color = 0;
    // The spec's colour is handed out through the pointer as well as the font fields.
    norva::ApplyFontSpec(zero, g, &color);
    EXPECT_EQ(g.family(), QStringLiteral("細明體"));
    EXPECT_EQ(g.pointSize(), 10);  // a size of 0 keeps the one there was
    EXPECT_TRUE(g.bold());
    EXPECT_EQ(color, norva::cl::White);
}

}  // namespace
