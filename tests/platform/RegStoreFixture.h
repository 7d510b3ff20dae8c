// A registry store over two files in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/RegStore.h"
#include "tests/support/TempDir.h"

namespace orv::test {

class RegStoreTest : public ::testing::Test {
protected:
    TempDir Dir;
    TRegStorePaths Paths{Dir.file("user/KVU/registry.reg"), Dir.file("etc/KVU/registry.reg")};
    TRegStore Store{Paths};
};

}  // namespace orv::test
