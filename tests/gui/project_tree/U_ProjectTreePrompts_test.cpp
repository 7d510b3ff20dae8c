// The tree's Qt prompts: "Edit subtitles" hands the file to the desktop's opener (a fake one on
// PATH here) and says so when the opener reports a failure.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "engine/base/Various_utils.h"
#include "tests/gui/FakeOpenerPath.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TempDir.h"
#include "ui/project_tree/U_ProjectTreePrompts.h"

namespace orv {
namespace {

using test::TFakeOpenerPath;

TEST(ProjectTreeQtPrompts, ASubtitleFileTheDesktopCannotOpenIsSaid) {
    struct TCase {
        int ExitCode;
        bool Said;
    };
    for (const TCase& C : {TCase{0, false}, TCase{2, true}, TCase{3, true}}) {
        test::TempDir Dir;
        TFakeOpenerPath Path(Dir, C.ExitCode);
        QWidget Parent;
        TProjectTreeQtPrompts Prompts(&Parent, TTranslate());
        // The opener's status is waited for as long as it takes, so a slow machine gives the same answer.
        Prompts.ShellOpener = [](const std::string& P) { return ShellOpen(P, std::chrono::minutes(2)); };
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
        Closer.stop();
        test::SetModalExpected(false);
        EXPECT_EQ(Shown, C.Said ? "\"/films/Film.srt\" could not be opened." : "") << C.ExitCode;
        EXPECT_EQ(Path.Opened(), "/films/Film.srt\n") << C.ExitCode;
    }
}

}  // namespace
}  // namespace orv
