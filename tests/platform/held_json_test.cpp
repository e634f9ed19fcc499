#include "platform/held_json.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

namespace pelk {

void PrintTo(const HeldJson& held, std::ostream* out) { *out << held->dump(); }

namespace {

using nlohmann::json;

// Records copy a held value as they would the value itself: a saved layout and the layout chosen
// for restoring must never share one object.
TEST(HeldJson, CopiesAndAssignsAsTheValue) {
  HeldJson layouts = emptyJsonObject();
  (*layouts)["Evening"] = {{"width", 440}};
  HeldJson copy = layouts;
  HeldJson assigned;
  assigned = layouts;
  (*layouts)["Evening"]["width"] = 380;
  layouts->erase("Evening");
  EXPECT_EQ(*copy, json({{"Evening", {{"width", 440}}}}));
  EXPECT_EQ(copy, assigned);
  EXPECT_FALSE(copy == layouts);
  EXPECT_TRUE(HeldJson()->is_null());
  EXPECT_TRUE(emptyJsonObject()->is_object());
}

TEST(HeldJson, MovedFromHoldsNull) {
  HeldJson pending = json{{"view", 2}};
  HeldJson taken = std::move(pending);
  EXPECT_TRUE(pending->is_null());
  EXPECT_EQ((*taken)["view"], 2);
  pending = json::array({1, 2});
  taken = std::move(pending);
  EXPECT_TRUE(pending->is_null());
  EXPECT_EQ(taken->size(), 2u);
}

}  // namespace
}  // namespace pelk
