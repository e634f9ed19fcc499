/*
 * Feeds JSON texts to readProjectNameHead and checks both the result and how much input it took.
 * CountingText hands out its text in pieces and adds up the bytes given, so a test can tell an
 * early stop from a full read. The last test turns to failures, where a throwing reader, an absent
 * path and a folder all have to come back as an unreadable head and not as an exception.
 */
#include "files/project_name_head.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "temp_folder.hpp"

namespace pelk {
namespace {

// A text given to the reader piece by piece, counting what it was asked for.
struct CountingText {
  std::string text;
  std::size_t given = 0;
  // The lambda keeps a pointer to this object, so the CountingText must outlive the reader and
  // must not be moved while it is in use.
  ByteReader reader() {
    return [this](char* buffer, std::size_t capacity) {
      // Once the text is used up, n is 0, which is how the reader reports the end.
      const std::size_t n = std::min(capacity, text.size() - given);
      std::memcpy(buffer, text.data() + given, n);
      given += n;
      return n;
    };
  }
};

TEST(ProjectNameHead, ReadsTheTopLevelNameAndWhetherTheHeadIsAnObject) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
    std::optional<std::string> projectName;
  };
  const Case cases[] = {
      {"the name", R"({"format":"Pelk","name":"Flat","walls":[]})", true, "Flat"},
      {"names of nested records are not the project's",
       R"({"emitters":[{"name":"Router 1"}],"furniture":{"name":"x"},"name":"Home"})", true,
       "Home"},
      {"a name spelt with an escape", R"({"n\u0061me":"Caf\u00e9"})", true, "Caf\xc3\xa9"},
      {"no name", R"({"walls":[1,2]})", true, std::nullopt},
      {"text after the name is never read", R"({"name":"Flat","walls":[1,2,)" "\x01garbage",
       true, "Flat"},
      {"a name that is no text", R"({"name":12})", false, std::nullopt},
      {"a name that is an object", R"({"name":{"first":"a"}})", false, std::nullopt},
      {"an array", R"([{"name":"Flat"}])", false, std::nullopt},
      {"a text", R"("name")", false, std::nullopt},
      {"malformed before the name", R"({"walls":[1,,2],"name":"Flat"})", false, std::nullopt},
      {"cut before the name", R"({"walls":[1,2)", false, std::nullopt},
      {"empty", "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingText text{c.text};
    const ProjectNameHead head = readProjectNameHead(text.reader());
    EXPECT_EQ(head.readable, c.readable);
    EXPECT_EQ(head.name, c.projectName);
  }
}

// A large project costs what precedes its name: the pieces asked for end near the name, not at
// the end of the text.
TEST(ProjectNameHead, ReadsNoFurtherThanTheName) {
  const std::string tail(8 << 20, ' ');
  CountingText early{R"({"format":"Pelk","name":"Flat","walls":[)" + tail + "]}"};
  EXPECT_EQ(readProjectNameHead(early.reader()).name, "Flat");
  // 256u << 10 is 262144 bytes, far below the 8 MiB of spaces behind the name. The margin leaves
  // the reader free to choose its piece size.
  EXPECT_LT(early.given, 256u << 10);

  // Members before the name are read through, never built.
  CountingText late{R"({"emitters":")" + tail + R"(","name":"Flat","walls":[)" + tail + "]}"};
  EXPECT_EQ(readProjectNameHead(late.reader()).name, "Flat");
  // Here the padding is a string value ahead of the name, so the count has to pass 8 MiB first.
  EXPECT_GT(late.given, tail.size());
  EXPECT_LT(late.given, tail.size() + (256u << 10));
}

TEST(ProjectNameHead, AFailingReaderOrFileReadsAsUnreadable) {
  const ProjectNameHead failed = readProjectNameHead([](char*, std::size_t) -> std::size_t {
    throw std::runtime_error("Cannot read");
  });
  EXPECT_FALSE(failed.readable);

  test::TempFolder folder;
  EXPECT_EQ(readProjectNameHead(folder.write("plan.pelk", R"({"name":"Flat"})")).name, "Flat");
  EXPECT_FALSE(readProjectNameHead(folder.path / "missing.pelk").readable);
  EXPECT_FALSE(readProjectNameHead(folder.path).readable);  // a folder
}

}  // namespace
}  // namespace pelk
