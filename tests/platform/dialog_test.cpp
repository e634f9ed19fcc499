#include <gtest/gtest.h>

#include "platform/dialog.hpp"

namespace pelk {
namespace {

TEST(ChildOutput, IsCollectedFromAProgramFoundOnPath) {
  ASSERT_FALSE(findOnPath("printf").empty());
  const ChildOutput out = runChildForOutput({"printf", "%s\\n", "/tmp/a b.pelk"});
  EXPECT_TRUE(out.started);
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_EQ(out.output, "/tmp/a b.pelk\n");

  EXPECT_FALSE(runChildForOutput({"pelk-no-such-program"}).started);
  EXPECT_TRUE(findOnPath("pelk-no-such-program").empty());
}

}  // namespace
}  // namespace pelk
