// The tree's Qt prompts: "Edit subtitles" hands the file to the desktop's opener (a fake one on
// PATH here) and returns at once; when the opener ends with a failure, however late, a warning
// says so with the reason.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "engine/base/Various_utils.h"
#include "tests/gui/FakeOpenerPath.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempDir.h"
#include "ui/project_tree/U_ProjectTreePrompts.h"

namespace orv {
namespace {

using test::TFakeOpener;
using test::TFakeOpenerPath;

TEST(ProjectTreeQtPrompts, ASubtitleFileTheDesktopCannotOpenIsSaidWhenTheOpenerEnds) {
    struct TCase {
        TFakeOpener Opener;
        const char* Said;  // "" for nothing
    };
    const TCase Cases[] = {
        {{TFakeOpener::Exits, 0, 0, true}, ""},
        {{TFakeOpener::Exits, 3, 0, true},
         "\"/films/Film.srt\" could not be opened: a program the desktop's opener needs is missing"},
        {{TFakeOpener::Killed, 9, 0, false},
         "\"/films/Film.srt\" could not be opened: the desktop's opener was stopped by signal 9"},
        {{TFakeOpener::Missing, 0, 0, false},
         "\"/films/Film.srt\" could not be opened: the desktop's opener (xdg-open) could not be found"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Said);
        test::TempDir Dir;
        TFakeOpenerPath Path(Dir, C.Opener);
        QWidget Parent;
        TProjectTreeQtPrompts Prompts(&Parent, TTranslate());
        // The real opener; its ends are counted once the prompts were handed them.
        auto Ends = std::make_shared<std::atomic<int>>(0);
        Prompts.Opener = [Ends](const std::string& Target, TShellOpenDone Done) {
            ShellOpenAsync(Target, [Ends, Done](const TShellOpenExit& E) {
                Done(E);
                ++*Ends;
            });
        };
        std::string Shown;
        test::SetModalExpected(true);
        // The box is answered from the event loop it runs.
        QTimer Closer;
        QObject::connect(&Closer, &QTimer::timeout, [&] {
            if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Shown = Box->text().toStdString();
                Box->accept();
            }
        });
        Closer.start(10);
        Prompts.OpenWithShell("/films/Film.srt");
        // Returned while a held opener still runs, past the 1.5 s that once counted as opened.
        if (C.Opener.Held) {
            EXPECT_EQ(Ends->load(), 0);
            QTest::qWait(1600);
            EXPECT_EQ(Shown, "") << "said before the opener ended";
            Path.Release();
        }
        ASSERT_TRUE(test::WaitFor([&] { return Ends->load() == 1; }, 60000));
        QApplication::processEvents();  // the end the prompts were handed before the count
        Closer.stop();
        test::SetModalExpected(false);
        EXPECT_EQ(Shown, C.Said);
        if (C.Opener.Kind != TFakeOpener::Missing) {
            EXPECT_EQ(Path.Opened(), "/films/Film.srt\n");
        }
    }
}

}  // namespace
}  // namespace orv
