// The progress bar widget: position kept in range, repaint only on a change, and the bar
// painted as wide as its layout says.
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "ui/widgets/G32_ProgressBar.h"

namespace orv::test {
namespace {

TEST(G32_ProgressBar, PositionIsClampedAndRedrawnOnlyOnChange) {
    TG32_ProgressBar Bar;
    EXPECT_EQ(Bar.width(), 150);
    EXPECT_EQ(Bar.height(), 16);
    Bar.SetMax(65535);
    const int Before = Bar.UpdatesRequested();
    Bar.SetPosition(100);
    EXPECT_EQ(Bar.UpdatesRequested(), Before + 1);
    Bar.SetPosition(100);
    EXPECT_EQ(Bar.UpdatesRequested(), Before + 1);
    Bar.SetPosition(70000);
    EXPECT_EQ(Bar.Position(), 65535);
    Bar.SetPosition(-3);
    EXPECT_EQ(Bar.Position(), 0);
    EXPECT_EQ(Bar.UpdatesRequested(), Before + 3);
    Bar.SetContrast(0);
    EXPECT_EQ(Bar.UpdatesRequested(), Before + 4);
}

TEST(G32_ProgressBar, PaintsTheBarHalfWayAcross) {
    TG32_ProgressBar Bar;
    Bar.resize(200, 16);
    Bar.SetFramed(false);
    Bar.SetContrast(0);
    Bar.SetMax(65535);
    Bar.SetBackColor(QColor(0, 0, 0));
    Bar.SetColor(QColor(0, 200, 0));
    Bar.SetPosition(32768);
    const QImage Picture = Bar.grab().toImage();
    ASSERT_EQ(Picture.width(), 200);
    // Row 8, between the edge lines: the bar's colour up to column 98, its darker right edge
    // (blended) at 99, the background from 100 on: 100 pixels of bar.
    EXPECT_EQ(QColor(Picture.pixel(50, 8)), QColor(0, 200, 0));
    EXPECT_EQ(QColor(Picture.pixel(98, 8)), QColor(0, 200, 0));
    const int Edge = QColor(Picture.pixel(99, 8)).green();
    EXPECT_GT(Edge, 0);
    EXPECT_LT(Edge, 200);
    EXPECT_EQ(QColor(Picture.pixel(100, 8)), QColor(0, 0, 0));
    EXPECT_EQ(QColor(Picture.pixel(150, 8)), QColor(0, 0, 0));
}

}  // namespace
}  // namespace orv::test
