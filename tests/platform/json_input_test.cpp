#include "platform/json_input.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "message_of.hpp"
#include "platform/sysinfo.hpp"

namespace pelk {
namespace {

using nlohmann::json;

std::string nested(int arrays, const std::string& inside = "1") {
  return std::string(arrays, '[') + inside + std::string(arrays, ']');
}

TEST(JsonInput, BuildsWhatTheLibraryParserBuilds) {
  const char* texts[] = {
      R"({"a":[1,-2,3.5,1e300,18446744073709551615,"x\u00e9\n"],"b":{"c":null,"d":[{},[]]},"e":true})",
      "[]", "\"text\"", "-0.0", R"({"dup":1,"dup":2})", nullptr};
  for (const char** text = texts; *text; ++text) {
    SCOPED_TRACE(*text);
    EXPECT_EQ(parseJsonInput(*text, {}), json::parse(*text));
  }
}

TEST(JsonInput, NestingBeyondTheLimitIsRefusedWithTheReadersSentence) {
  JsonInputRules rules;
  rules.maxDepth = 3;
  rules.depthMessage = "Too deep here";
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"value at depth 3", nested(3), true},
      {"value at depth 4", nested(4), false},
      {"empty array at depth 3", nested(4, ""), true},
      {"array at depth 4", nested(5, ""), false},
      {"member at depth 3", R"([[{"a":1}]])", true},
      {"member at depth 4", R"([[[{"a":1}]]])", false},
      {"key of an empty value at depth 4", R"([[[{"a":{}}]]])", false},
      {"deep inside a member nobody reads", R"({"kept":1,"other":)" + nested(4) + "}", false},
  };
  rules.keptMembers = {"kept"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { parseJsonInput(c.text, rules); }), c.accepted ? "" : "Too deep here");
  }
}

TEST(JsonInput, HostileShapesAreReadInLinearTimeWithoutRecursion) {
  // 65,000 nested brackets used to overflow the stack in a later recursive walk; a million
  // would overflow a recursive parser.
  JsonInputRules rules;
  EXPECT_EQ(messageOf([&] { parseJsonInput(nested(1'000'000), rules); }), rules.depthMessage);

  // 1.6 million empty objects in one array: a parse that rescans the array at each object end
  // takes a quarter of an hour, far past the test's timeout.
  std::string objects = "[";
  for (int i = 0; i < 1'600'000; ++i) objects += "{},";
  objects.back() = ']';
  EXPECT_EQ(parseJsonInput(objects, rules).size(), 1'600'000u);
}

TEST(JsonInput, MembersNobodyReadsAreLeftOut) {
  JsonInputRules rules;
  rules.keptMembers = {"a", "c"};
  const json value = parseJsonInput(R"({"a":1,"b":[[{"x":[]}],2],"c":{"b":3},"d":"skip"})", rules);
  EXPECT_EQ(value, json::parse(R"({"a":1,"c":{"b":3}})"));
  // Their syntax is still checked.
  EXPECT_THROW(parseJsonInput(R"({"a":1,"b":[1,}})", rules), json::parse_error);
}

TEST(JsonInput, MemoryBeyondTheBudgetIsRefused) {
  std::string arrays = "[";
  for (int i = 0; i < 10000; ++i) arrays += "[],";
  arrays.back() = ']';
  JsonInputRules rules;
  rules.memoryMessage = "Too large here";
  rules.maxValueBytes = 10000 * 48;  // below the slot and block of each empty array
  EXPECT_EQ(messageOf([&] { parseJsonInput(arrays, rules); }), "Too large here");
  rules.maxValueBytes = 10000 * 100;
  EXPECT_EQ(parseJsonInput(arrays, rules).size(), 10000u);
  // Long texts count by their length.
  rules.maxValueBytes = 1 << 20;
  EXPECT_EQ(messageOf([&] { parseJsonInput("\"" + std::string(2 << 20, 'x') + "\"", rules); }),
            "Too large here");
}

TEST(JsonInput, GrowingArraysCountTheirSpareRoomAndTheBlockTheyLeave) {
  constexpr std::size_t kValues = 1'000'000;
  std::string text = "[";
  for (std::size_t i = 0; i < kValues; ++i) text += "0,";
  text.back() = ']';
  const std::uint64_t valueBytes = kValues * sizeof(json);
  JsonInputRules rules;
  rules.memoryMessage = "Too large here";
  // The values alone fit; the doubling block they grow in, with the one it leaves, does not.
  rules.maxValueBytes = valueBytes * 5 / 4;
  EXPECT_EQ(messageOf([&] { parseJsonInput(text, rules); }), "Too large here");
  // Given room for that, the real peak stays within the budget.
  rules.maxValueBytes = valueBytes * 3;
  std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak at the present size
  [[maybe_unused]] const std::uint64_t before = processMemory().residentBytes;
  EXPECT_EQ(parseJsonInput(text, rules).size(), kValues);
#if !defined(__SANITIZE_ADDRESS__)  // the address sanitizer keeps freed memory
  EXPECT_LE(processMemory().peakResidentBytes - before, rules.maxValueBytes);
#endif
}

TEST(JsonInput, CapturedMembersAreTakenAsTheirTextAndReadUnderTheirOwnRules) {
  JsonInputRules whole;
  JsonInputRules shallow;
  shallow.keptMembers = {"x"};
  shallow.maxBuiltDepth = 1;
  JsonInputRules rules;
  rules.capturedIn = "workspace";
  rules.capturedMembers = {
      {"guide", &shallow}, {"local", &whole}, {"flat", &whole}, {"nested", &whole}};
  const std::string text = R"({"a":1, "workspace": {"guide" : { "x" : [1e5, "a b\"  c", [2]] ,)"
                           R"( "y":{}}, "local":[ 1 ,2 ], "kept":{"nested":{"z":true}},)"
                           R"( "flat":5, "nested": {"n":12}}, "other":{"guide":{}}})";
  JsonCaptures captured;
  const json value = parseJsonInput(text, rules, &captured);
  EXPECT_EQ(value, json::parse(R"({"a":1,"workspace":{"kept":{"nested":{"z":true}},"flat":5},)"
                               R"("other":{"guide":{}}})"));
  struct Expected {
    const char* name;
    const char* text;   // as written, spelling and order kept, without the blanks between tokens
    const char* value;  // as its rules read it
  };
  const Expected expected[] = {
      {"guide", R"({"x":[1e5,"a b\"  c",[2]],"y":{}})", R"({"x":[1e5,"a b\"  c",null]})"},
      {"local", "[1,2]", "[1,2]"},
      {"nested", R"({"n":12})", R"({"n":12})"}};
  ASSERT_EQ(captured.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(captured.count(e.name));
    EXPECT_EQ(captured.at(e.name).text, e.text);
    EXPECT_EQ(captured.at(e.name).value, json::parse(e.value));
  }
  // Each one's own limits hold within it, and the whole text's around it.
  shallow.maxDepth = 2;
  shallow.depthMessage = "Too deep in the guide";
  const std::string deepGuide = R"({"workspace":{"guide":{"x":[[[1]]]}}})";
  EXPECT_EQ(messageOf([&] { parseJsonInput(deepGuide, rules, &captured); }),
            "Too deep in the guide");
  rules.maxDepth = 3;
  rules.depthMessage = "Too deep here";
  const std::string deepLocal = R"({"workspace":{"local":[[1]]}})";
  EXPECT_EQ(messageOf([&] { parseJsonInput(deepLocal, rules, &captured); }), "Too deep here");
  // Without a place for them, they are built like any member.
  rules.maxDepth = 64;
  EXPECT_EQ(parseJsonInput(text, rules), json::parse(text));
}

TEST(JsonInput, DeepContainersAreLeftNullAndLongTextsAreRefusedEverywhere) {
  JsonInputRules rules;
  rules.maxBuiltDepth = 1;
  EXPECT_EQ(parseJsonInput(R"({"a":[1,[2],{"b":3}],"c":{"d":[]},"e":"f"})", rules),
            json::parse(R"({"a":[1,null,null],"c":{"d":null},"e":"f"})"));
  rules.maxTextBytes = 3;
  rules.textMessage = "Too long here";
  rules.keptMembers = {"kept"};
  for (const char* text : {R"({"kept":"abcd"})", R"({"abcd":1})", R"({"other":[[{"x":"abcd"}]]})",
                           R"({"kept":{"abcd":1}})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(messageOf([&] { parseJsonInput(text, rules); }), "Too long here");
  }
  rules.maxTextBytes = 4;
  EXPECT_EQ(parseJsonInput(R"({"kept":"abcd","no":"abcd"})", rules),
            json::parse(R"({"kept":"abcd"})"));
}

TEST(JsonInput, TrailingTextAndSyntaxErrors) {
  JsonInputRules rules;
  EXPECT_THROW(parseJsonInput(R"({"a":1} trailing)", rules), json::parse_error);
  rules.ignoreTrailingText = true;
  EXPECT_EQ(parseJsonInput(R"({"a":1} trailing {)", rules), json::parse(R"({"a":1})"));
  EXPECT_EQ(messageOf([&] { parseJsonInput("", rules); }).rfind("[json.exception.parse_error.101]", 0), 0u);
  EXPECT_THROW(parseJsonInput("[1e400]", rules), json::out_of_range);
  EXPECT_THROW(parseJsonInput("[1] // note", {}), json::parse_error);  // no comments
}

// Lists under the named members are refused at the element past their limit, at any depth; other
// lists, and lists within those lists, are not counted.
TEST(JsonInput, ListsOfNamedMembersStopAtTheirLimit) {
  JsonInputRules rules;
  rules.listLimits = {{"walls", 2}, {"members", 0}};
  rules.listMessage = "Too many names.";
  struct Case {
    const char* text;
    const char* refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"({"walls":["a","b"]})", nullptr},
      {R"({"walls":["a","b","c"]})", "Too many names."},
      {R"({"regions":[{"walls":[1,2,3]}]})", "Too many names."},
      {R"({"members":[]})", nullptr},
      {R"({"members":[{}]})", "Too many names."},
      {R"({"walls":[[1,2,3],[4]]})", nullptr},
      {R"({"others":[1,2,3],"walls":"abc"})", nullptr},
      {R"([["walls",1,2,3]])", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.refusal) {
      EXPECT_EQ(messageOf([&] { parseJsonInput(c.text, rules); }), c.refusal);
    } else {
      EXPECT_EQ(parseJsonInput(c.text, rules), json::parse(c.text));
    }
  }
}

// Members replaced in the text of an object: what the library builds from the result is the
// object with those members set, and every other byte stays as it was spelt.
TEST(JsonInput, TopLevelMembersAreReplacedInTheTextAlone) {
  using Values = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::string object;
    Values values;
    std::string result;
  };
  const Case cases[] = {
      {"replaced among others", R"({"later":[1e5,{"x":"}]"}],"a":1,"b":"s"})", {{"a", "2"}},
       R"({"later":[1e5,{"x":"}]"}],"a":2,"b":"s"})"},
      {"appended in the order given", "{}", {{"b", "true"}, {"a", "[0,1]"}},
       R"({"b":true,"a":[0,1]})"},
      {"some replaced, some appended", R"({"z":null,"a":{}})", {{"a", "3"}, {"c", "4"}},
       R"({"z":null,"a":3,"c":4})"},
      {"a name spelt with an escape", R"({"\u0061":1,"b":2})", {{"a", "5"}},
       R"({"\u0061":5,"b":2})"},
      {"quotes and brackets inside texts", R"({"s":"a\"]}\\","a":0})", {{"a", "1"}},
       R"({"s":"a\"]}\\","a":1})"},
      {"every occurrence of a repeated name", R"({"a":1,"a":[2]})", {{"a", "7"}},
       R"({"a":7,"a":7})"},
      {"white space between tokens", "{ \"a\" : 1 , \"b\" : [ 1 , 2 ] }", {{"a", "0"}},
       R"({"a":0,"b":[ 1 , 2 ]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string result = withTopLevelMembers(c.object, c.values);
    EXPECT_EQ(result, c.result);
    json expected = json::parse(c.object);
    for (const auto& [name, value] : c.values) expected[name] = json::parse(value);
    EXPECT_EQ(json::parse(result), expected);
    // The members' own texts, found by the same walk, build the object as it was.
    json fromTexts = json::object();
    for (const auto& [name, text] : topLevelMemberTexts(c.object)) fromTexts[name] = json::parse(text);
    EXPECT_EQ(fromTexts, json::parse(c.object));
  }
  for (const char* malformed : {"[1]", R"({"a":1)", R"({"a" 1})", R"({"a":1 "b":2})", ""}) {
    SCOPED_TRACE(malformed);
    EXPECT_EQ(messageOf([&] { withTopLevelMembers(malformed, {{"a", "1"}}); }),
              "Malformed JSON object text.");
    EXPECT_EQ(messageOf([&] { topLevelMemberTexts(malformed); }), "Malformed JSON object text.");
  }
}

}  // namespace
}  // namespace pelk
