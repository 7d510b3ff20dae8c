// Tests that need something from outside (a program, a library, a device, a fixture
// made by a program) call these when it is missing: the test is skipped on a
// developer's machine, and fails with the same message when CI=true, so that a CI run
// never counts a check that did not happen as passed.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "tests/support/RunTool.h"

namespace orv::test {

// True when the environment variable CI is "true" (case ignored) or "1".
bool MissingToolsFail();

// The message for a missing program.
std::string NotInstalled(const std::string& Name);

}  // namespace orv::test

// Skips the current test (fails it when CI=true) with Message; returns from the
// function it is used in, as GTEST_SKIP and FAIL do.
#define ORV_MISSING(Message)                                      \
    do {                                                          \
        const std::string OrvMissingMessage_ = (Message);         \
        if (::orv::test::MissingToolsFail())                      \
            GTEST_FAIL() << OrvMissingMessage_;                   \
        else                                                      \
            GTEST_SKIP() << OrvMissingMessage_;                   \
    } while (0)

// ORV_MISSING when Condition does not hold.
#define ORV_REQUIRE(Condition, Message)          \
    do {                                         \
        if (!(Condition)) ORV_MISSING(Message);  \
    } while (0)

// ORV_MISSING when the program Name is not found in PATH.
#define ORV_REQUIRE_TOOL(Name) \
    ORV_REQUIRE(::orv::test::ProgramOnPath(Name), ::orv::test::NotInstalled(Name))
