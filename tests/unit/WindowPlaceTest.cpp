// Where the remembered clock window comes back when the monitors changed.
#include "clock/WindowPlace.h"

#include <gtest/gtest.h>

namespace kuvelo {
namespace {

TEST(WindowPlaceTest, TheWindowStaysOnTheVisibleArea)
{
    const QRect left(0, 0, 1920, 1050);     // under a panel of 30
    const QRect right(1920, 0, 1280, 1024);
    const QSize clock(160, 220);
    struct Row {
        const char* name;
        QPoint wanted;
        std::vector<QRect> areas;
        QPoint placed;
    };
    // At x 1900 the 160 wide clock has 20 columns on the left monitor and 140 on the right, so the
    // right one wins and x becomes 1920. With no overlap at all it is still pulled in, to 1760.
    // When the clock exceeds the area, the top-left limit beats the bottom-right one. Without
    // areas the wanted point returns unchanged, even if negative.
    for (const Row& row : std::initializer_list<Row>{
             {"inside: as it was", {300, 200}, {left, right}, {300, 200}},
             {"on the second monitor", {2500, 100}, {left, right}, {2500, 100}},
             {"second monitor gone", {2500, 100}, {left}, {1920 - 160, 100}},
             {"below the panel's edge", {300, 1000}, {left}, {300, 1050 - 220}},
             {"above and left of the screen", {-500, -40}, {left}, {0, 0}},
             {"across two monitors: the one holding most", {1900, 500}, {left, right}, {1920, 500}},
             {"larger than the area: top-left in view", {50, 50}, {QRect(0, 0, 100, 100)}, {0, 0}},
             {"no screens known", {-5, 7}, {}, {-5, 7}},
         }) {
        EXPECT_EQ(KeepInside(row.wanted, clock, row.areas), row.placed) << row.name;
    }
}

}  // namespace
}  // namespace kuvelo
