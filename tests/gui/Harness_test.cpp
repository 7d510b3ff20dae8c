// The harness itself: a modal box nobody expected is closed and reported, not left waiting.
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"

TEST(GuiHarness, EventLoopRunsOffscreen) {
    bool Fired = false;
    QTimer::singleShot(10, [&] { Fired = true; });
    EXPECT_TRUE(orv::test::WaitFor([&] { return Fired; }, 5000));
}

TEST(GuiHarness, UnexpectedModalBoxIsClosedAndFails) {
    EXPECT_NONFATAL_FAILURE(
        {
            QMessageBox Box;
            Box.setText("nobody answers this");
            Box.exec();
        },
        "nobody answers this");
}
