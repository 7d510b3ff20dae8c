#pragma once
// Helpers for the tests that run the program itself as a separate process.

#include <QProcessEnvironment>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace orv::test {

// The environment of a program run with no display and no message bus: the offscreen platform,
// runtime and settings folders under Dir (Dir/run, Dir/config) and its data folder DataFolder.
QProcessEnvironment HeadlessProgramEnvironment(const TempDir& Dir, const std::string& DataFolder);

// Writes Bin/genisoimage, a stand-in for the image builder at Real: its size pass is the real
// one; its image pass writes its process id to Started (whole, through a rename) and waits
// until it is stopped, so a burn stays under way for as long as a test needs.
void WriteWaitingImageBuilder(const std::string& Bin, const std::string& Real, const std::string& Started);

// The lines of a run's standard error or log file (a log line's carriage return taken off).
std::vector<std::string> LinesOf(const std::string& Text);

// What an outside value with a line break in it must not do to what a run said: no line of
// Said begins with Tail, the text after the break. With LogFile, every line of Said is one
// whole entry (time, tab, severity word, tab, text) or one of the empty lines between runs.
void ExpectNoLineBeginsWith(const std::string& Said, const std::string& Tail, bool LogFile);

}  // namespace orv::test
