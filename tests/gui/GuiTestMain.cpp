// Entry of the window tests: one QApplication on the offscreen platform for the whole
// program, and a watchdog per test. A modal box that a test did not expect is closed and
// fails the test at once (instead of waiting for a click that never comes), and a test
// that runs longer than its limit ends the program with its name, so CI fails fast.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/gui/GuiTestSupport.h"

namespace {

class TWatchdog : public ::testing::EmptyTestEventListener {
public:
    explicit TWatchdog(int LimitSeconds) : Limit_(LimitSeconds) {
        Thread_ = std::thread([this] { Run(); });
    }
    ~TWatchdog() override {
        {
            std::lock_guard<std::mutex> L(M_);
            Quit_ = true;
        }
        Cv_.notify_all();
        Thread_.join();
    }

    void OnTestStart(const ::testing::TestInfo& Info) override {
        std::lock_guard<std::mutex> L(M_);
        Name_ = std::string(Info.test_suite_name()) + "." + Info.name();
        Deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(Limit_);
        Running_ = true;
        Cv_.notify_all();
        // On the main thread: look for modal windows while the test runs (also inside a
        // nested event loop of exec()).
        ModalPoll_ = new QTimer();
        QObject::connect(ModalPoll_, &QTimer::timeout, [] {
            QWidget* Modal = QApplication::activeModalWidget();
            if (!Modal || orv::test::ModalExpected()) return;
            ADD_FAILURE() << "an unexpected modal window appeared: \"" << Modal->windowTitle().toStdString()
                          << "\" " << orv::test::ModalText(Modal);
            if (auto* D = qobject_cast<QDialog*>(Modal))
                D->reject();
            else
                Modal->close();
        });
        ModalPoll_->start(100);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        delete ModalPoll_;
        ModalPoll_ = nullptr;
        orv::test::SetModalExpected(false);
        std::lock_guard<std::mutex> L(M_);
        Running_ = false;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> L(M_);
        while (!Quit_) {
            if (Running_ && std::chrono::steady_clock::now() > Deadline_) {
                std::fprintf(stderr, "\nwatchdog: %s ran longer than %d s; ending the test program\n",
                             Name_.c_str(), Limit_);
                std::fflush(stderr);
                std::_Exit(3);
            }
            Cv_.wait_for(L, std::chrono::milliseconds(250));
        }
    }

    int Limit_;
    std::thread Thread_;
    std::mutex M_;
    std::condition_variable Cv_;
    bool Quit_ = false;
    bool Running_ = false;
    std::string Name_;
    std::chrono::steady_clock::time_point Deadline_;
    QTimer* ModalPoll_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    // The window tests never need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const char* Limit = std::getenv("ORV_GUI_TEST_LIMIT");
    ::testing::UnitTest::GetInstance()->listeners().Append(new TWatchdog(Limit ? std::atoi(Limit) : 120));
    return RUN_ALL_TESTS();
}
