// The seven screen cursors come from their pictures when first asked for, with the hot spots
// the drawings were made for; any other number is the arrow.
#include <QCursor>
#include <QPixmap>
#include <gtest/gtest.h>

#include "app/ui/tnform_res.h"

using namespace norva;

TEST(ScreenCursors, PicturesWithTheirHotSpotsAtFirstUse) {
    const struct {
        int number;
        QPoint hot;
    } cases[] = {{1, {3, 16}}, {2, {16, 26}}, {3, {16, 5}}, {4, {16, 2}}, {5, {16, 29}}, {6, {16, 3}}, {7, {16, 28}}};
    for (const auto& c : cases) {
        const QCursor cursor = ScreenCursor(c.number);
        EXPECT_FALSE(cursor.pixmap().isNull()) << "cursor " << c.number;
        EXPECT_EQ(cursor.hotSpot(), c.hot) << "cursor " << c.number;
    }
    for (int other : {0, 8, -1}) EXPECT_EQ(ScreenCursor(other).shape(), Qt::ArrowCursor) << other;
}
