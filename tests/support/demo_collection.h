#pragma once
// A test whose current directory holds the demo collection: its index and its help file.

#include <gtest/gtest.h>

#include "tests/support/harness.h"
#include "tests/support/records.h"

namespace testing_support {

class DemoCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.write("kelmar.idx", demo_file("kelmar.idx"));
    directory.write("kelmar.doc", demo_file("kelmar.doc"));
  }
  ScratchDirectory directory;
};

}  // namespace testing_support
