/*
 * Draws identifiers from two threads at once and checks that each is a well-formed version 4 UUID
 * and that no two are equal. The threads fill separate vectors, so newUuid is the one thing they
 * share, and the checks start after both have joined.
 */
#include "model/identifiers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace pelk {
namespace {

bool isUuidV4(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // The digit after the third hyphen carries the variant in its top two bits, 10, which leaves 8,
  // 9, a or b.
  const char variant = text[19];
  return text[14] == '4' &&
         (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

TEST(NewUuid, TwoThreadsDrawDistinctVersion4Texts) {
  constexpr int kPerThread = 10000;
  std::vector<std::string> first(kPerThread), second(kPerThread);
  std::thread a([&] { for (auto& t : first) t = newUuid(); });
  std::thread b([&] { for (auto& t : second) t = newUuid(); });
  a.join();
  b.join();
  std::unordered_set<std::string> seen;
  for (const auto* list : {&first, &second}) {
    for (const std::string& text : *list) {
      ASSERT_TRUE(isUuidV4(text)) << text;
      ASSERT_TRUE(seen.insert(text).second) << "repeated " << text;
    }
  }
  EXPECT_EQ(seen.size(), 2u * kPerThread);
}

}  // namespace
}  // namespace pelk
