#pragma once
// Helpers for the tests that run the program itself as a separate process.

#include <QProcessEnvironment>

#include <string>

#include "tests/support/TempDir.h"

namespace orv::test {

// The environment of a program run with no display and no message bus: the offscreen platform,
// runtime and settings folders under Dir (Dir/run, Dir/config) and its data folder DataFolder.
QProcessEnvironment HeadlessProgramEnvironment(const TempDir& Dir, const std::string& DataFolder);

// Writes Bin/genisoimage, a stand-in for the image builder at Real: its size pass is the real
// one; its image pass writes its process id to Started (whole, through a rename) and waits
// until it is stopped, so a burn stays under way for as long as a test needs.
void WriteWaitingImageBuilder(const std::string& Bin, const std::string& Real, const std::string& Started);

}  // namespace orv::test
