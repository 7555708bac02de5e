// The field reader of the input channels.
#include <gtest/gtest.h>

#include <string>

#include "app/runtime.h"
#include "tests/platform/files/channels_fixture.h"

namespace {

using runtime::FileMode;
using testing_support::Channels;

TEST_F(Channels, ReadFieldSplitsAtCommasOutsideQuotes) {
  put("fields", "/usr/tools/,second\r\n\"a, quoted\" tail,last\r\n" + std::string(300, 'y') +
                    "\r\nend\rx,at end");
  ASSERT_TRUE(runtime::open_file(2, path("fields"), FileMode::input).ok());
  EXPECT_EQ(runtime::read_field(2), "/usr/tools/");
  EXPECT_EQ(runtime::read_field(2), "second");
  EXPECT_EQ(runtime::read_field(2), "a, quoted");
  EXPECT_EQ(runtime::read_field(2), "last");
  // A field takes at most a loader's line, 263 bytes: the rest of the 300 is the next field.
  EXPECT_EQ(runtime::read_field(2), std::string(256, 'y'));
  EXPECT_EQ(runtime::read_field(2), std::string(37, 'y'));
  EXPECT_EQ(runtime::read_field(2), "end\rx");
  EXPECT_EQ(runtime::read_field(2), "at end");
  EXPECT_EQ(runtime::read_field(2), "");
}

}  // namespace
