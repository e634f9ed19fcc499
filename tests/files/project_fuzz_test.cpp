#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

#include "files/project_document.hpp"
#include "files/project_file.hpp"
#include "files/project_fixture.hpp"
#include "files/project_json.hpp"
#include "fuzz_seed.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"

// Damaged project texts either load as a valid project or throw a standard exception. Cheap
// enough for every run; meant to run under AddressSanitizer as well. Each run draws its own
// seed (see fuzz_seed.hpp).
namespace pelk {
namespace {

using nlohmann::json;

void collectPointers(const json& value, const json::json_pointer& at,
                     std::vector<json::json_pointer>& out) {
  out.push_back(at);
  if (value.is_object())
    for (const auto& [key, child] : value.items()) collectPointers(child, at / key, out);
  else if (value.is_array())
    for (std::size_t i = 0; i < value.size(); ++i) collectPointers(value[i], at / i, out);
}

json strangeValue(std::mt19937& random) {
  switch (random() % 12) {
    case 0: return nullptr;
    case 1: return true;
    case 2: return -1;
    case 3: return 0;
    case 4: return 4294967296ULL;
    case 5: return 1e300;
    case 6: return -2.5;
    case 7: return "";
    case 8: return std::string(300, 'x');
    case 9: return json::array();
    case 10: return json::object();
    default: return json::array({1, 2, 3, 4, 5, 6});
  }
}

// Loads or throws; whatever loads must be a project that the writer accepts and that reads back
// to the same text.
// Returns whether it loaded.
bool expectLoadsOrThrows(const std::string& text) {
  Project loaded;
  try {
    loaded = projectFromJson(text);
  } catch (const std::exception&) {
    return false;
  }
  std::string written;
  EXPECT_NO_THROW(written = projectToJson(loaded)) << "loaded a project the writer refuses";
  if (!written.empty()) {
    EXPECT_EQ(projectToJson(projectFromJson(written)), written);
  }
  return true;
}

TEST(ProjectFuzz, TruncatedTextsNeverLoadHalfAProject) {
  const std::string text = projectToJson(test::richProject());
  for (std::size_t length = 0; length < text.size(); length += 7) {
    SCOPED_TRACE(length);
    EXPECT_ANY_THROW(projectFromJson(text.substr(0, length)));
  }
}

TEST(ProjectFuzz, MutatedBytesLoadOrThrow) {
  const std::string original = projectToJson(test::richProject());
  const std::string alphabet = "{}[]\",:0123456789.-eE truefalsn\\\x01\xff";
  const std::uint32_t seed = test::fuzzSeed();
  SCOPED_TRACE("PELK_FUZZ_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  int loaded = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text = original;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = alphabet[random() % alphabet.size()]; break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        case 2: text.erase(at, 1 + random() % 16); break;
        default: text.insert(at, text.substr(random() % text.size(), 1 + random() % 24)); break;
      }
    }
    SCOPED_TRACE(round);
    loaded += expectLoadsOrThrows(text);
  }
  EXPECT_GT(loaded, 0);  // some damage is harmless, so the loading branch is exercised too
}

TEST(ProjectFuzz, MutatedValuesLoadOrThrow) {
  const json original = json::parse(projectToJson(test::richProject()));
  std::vector<json::json_pointer> pointers;
  collectPointers(original, json::json_pointer(), pointers);
  const std::uint32_t seed = test::fuzzSeed();
  SCOPED_TRACE("PELK_FUZZ_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  int loaded = 0;
  for (int round = 0; round < 1000; ++round) {
    json doc = original;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const json::json_pointer& at = pointers[1 + random() % (pointers.size() - 1)];
      if (!doc.contains(at)) continue;
      if (random() % 4 == 0 && doc[at.parent_pointer()].is_object())
        doc[at.parent_pointer()].erase(at.back());
      else
        doc[at] = strangeValue(random);
    }
    SCOPED_TRACE(round);
    loaded += expectLoadsOrThrows(doc.dump());
  }
  EXPECT_GT(loaded, 0);
}

TEST(ProjectFuzz, DeepValuesThroughTheFileReadersLoadOrThrow) {
  // Any value of the file, the workspace's included, replaced by arrays nested to around the
  // readers' limit or far beyond it; read from a file by both readers, as the program does.
  json original = json::parse(projectToJson(test::richProject()));
  original["workspace"] = json::parse(R"({"version":1,"view":{"scale":2.0},"guide":{"x":[1]}})");
  std::vector<json::json_pointer> pointers;
  collectPointers(original, json::json_pointer(), pointers);
  const int depths[] = {kMaxProjectJsonDepth - 3, kMaxProjectJsonDepth, kMaxProjectJsonDepth + 1,
                        5000, 70000};
  const std::string mark = "\"@deep@\"";
  test::TempFolder folder;
  const auto path = folder.path / "deep.pelk";
  const std::uint32_t seed = test::fuzzSeed();
  SCOPED_TRACE("PELK_FUZZ_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 150; ++round) {
    json doc = original;
    const json::json_pointer& pointer = pointers[1 + random() % (pointers.size() - 1)];
    doc[pointer] = "@deep@";
    // The workspace is read by its own reader, whose refusal names the workspace.
    const bool inWorkspace = pointer.to_string().starts_with("/workspace");
    const int depth = depths[random() % std::size(depths)];
    std::string text = doc.dump();
    text.replace(text.find(mark), mark.size(), std::string(depth, '[') + std::string(depth, ']'));
    SCOPED_TRACE(round);
    folder.write("deep.pelk", text);
    for (const std::string& refusal :
         {messageOf([&] { loadProjectFile(path); }), messageOf([&] { readProjectDocument(path); })}) {
      if (depth > kMaxProjectJsonDepth) {
        if (inWorkspace && refusal == "Workspace nesting exceeds limit.") continue;
        EXPECT_EQ(refusal, "Project file nesting is too deep.");
      }
    }
  }
}

}  // namespace
}  // namespace pelk
