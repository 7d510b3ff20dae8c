// Helpers for the window tests: waiting on the event loop, and telling the watchdog that the
// next modal window is one the test itself answers.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

namespace orv::test {

// The watchdog leaves modal windows alone while this is set (reset after every test).
void SetModalExpected(bool Expected);
bool ModalExpected();
// The text of a message box (or the window's title for other windows), for failure messages.
std::string ModalText(QWidget* Modal);

// Processes events until Condition holds or TimeoutMs passes; returns Condition's last value.
bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs = 20000);

}  // namespace orv::test
