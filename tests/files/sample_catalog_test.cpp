/*
 * Checks the sample catalogue from three sides: refusal of bad catalogue files, parsing of point
 * lists in a sample's options, and the library shipped in the source tree. The fixture writes a
 * catalog.json into a scratch folder, loads that folder and compares the error text, where an
 * empty text means that nothing was thrown. The shipped samples then go through the same loader
 * and on to project loading and validation, so a change to the project format can fail here too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "files/project_file.hpp"
#include "files/sample_catalog.hpp"
#include "message_of.hpp"
#include "studies/project_validation.hpp"
#include "radio/antenna_pattern_file.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds an entry that passes as it stands, so a case has to spoil just the one member it is
// about. The default file is the one that SetUp writes.
json entry(const std::string& id, const std::string& file = "a.pelk") {
  return {{"id", id},         {"title", "Title " + id}, {"category", "Homes"},
          {"description", ""}, {"hint", ""},              {"mode", "rf"},
          {"options", json::object()}, {"file", file}};
}

struct SampleCatalog : testing::Test {
  test::TempFolder scratch;
  // A bare {} is enough for the valid case to pass, though it names no walls or emitter: these
  // tests need the file to be there, not to hold a full project.
  void SetUp() override { scratch.write("a.pelk", "{}"); }
  std::string load(const json& catalog) {
    scratch.write("catalog.json", catalog.dump());
    return messageOf([&] { loadSampleCatalog(scratch.path); });
  }
};

TEST_F(SampleCatalog, RefusesBadCataloguesAndEntries) {
  // Starts from a fresh two-entry catalogue on each call, so one case's change cannot leak into
  // the next. Both entries name a.pelk, which shows that two samples may share a file while they
  // may not share an id.
  auto with = [](std::function<void(json&)> change) {
    json c = {{"version", 1}, {"samples", {entry("a"), entry("b")}}};
    change(c);
    return c;
  };
  json many = with([](json&) {});
  many["samples"] = json::array();
  // The ids run from s0 to s200 and are all different, so the count is what gets refused and not a
  // repeated id.
  for (int i = 0; i < 201; ++i) many["samples"].push_back(entry("s" + std::to_string(i)));
  struct Case {
    const char* name;
    json catalog;
    std::string message;
  };
  const Case cases[] = {
      {"valid", with([](json&) {}), ""},
      {"version 2", with([](json& c) { c["version"] = 2; }), "Unsupported sample catalogue."},
      {"no samples", with([](json& c) { c["samples"] = json::array(); }), "Invalid sample count."},
      {"201 samples", many, "Invalid sample count."},
      {"same id", with([](json& c) { c["samples"][1]["id"] = "a"; }), "Invalid sample entry."},
      {"empty id", with([](json& c) { c["samples"][0]["id"] = ""; }), "Invalid sample entry."},
      {"empty title", with([](json& c) { c["samples"][1]["title"] = ""; }),
       "Invalid sample entry."},
      {"folder part", with([](json& c) { c["samples"][0]["file"] = "sub/a.pelk"; }),
       "Invalid sample entry."},
      {"other extension", with([](json& c) { c["samples"][0]["file"] = "a.json"; }),
       "Invalid sample entry."},
      {"unknown mode", with([](json& c) { c["samples"][0]["mode"] = "movie"; }),
       "Unknown sample mode."},
      {"missing file", with([](json& c) { c["samples"][1]["file"] = "gone.pelk"; }),
       "Missing sample file: gone.pelk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(c.catalog), c.message);
  }
  // Key and type errors are the JSON reader's own.
  EXPECT_NE(load(with([](json& c) { c["samples"][0].erase("hint"); })), "");
  // Earlier loads left a catalogue behind. It has to go before the call below can meet a folder
  // without one.
  fs::remove(scratch.path / "catalog.json");
  EXPECT_EQ(messageOf([&] { loadSampleCatalog(scratch.path); }), "Sample catalogue not found.");
}

TEST_F(SampleCatalog, ReadsOnlyABoundedRegularFile) {
  // Options nested far deeper than any recipe: refused before anything copies them.
  std::string deep =
      R"({"version":1,"samples":[{"id":"a","title":"A","category":"","description":"",)"
      R"("hint":"","mode":"rf","file":"a.pelk","options":)";
  // Brackets are balanced and the text is well-formed JSON, so depth is the one thing left to
  // refuse.
  deep += std::string(100000, '[') + std::string(100000, ']') + "}]}";
  struct Case {
    const char* name;
    // Puts something at the catalogue's path. The cases that write a file pass on just the file
    // name, because scratch.write puts it in the scratch folder itself.
    std::function<void(const fs::path&)> make;
    std::string message;
  };
  const Case cases[] = {
      {"deep options", [&](const fs::path& p) { scratch.write(p.filename(), deep); },
       "Sample catalogue nesting is too deep."},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "Sample catalogue not found."},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "Sample catalogue not found."},
      {"too large",
       [&](const fs::path& p) { scratch.write(p.filename(), std::string((16u << 20) + 1, ' ')); },
       "Sample catalogue is too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path catalogue = scratch.path / "catalog.json";
    // The previous case may have left a file, a FIFO or a folder here. mkfifo fails on a name that
    // exists, so the path is cleared before each case.
    fs::remove_all(catalogue);
    c.make(catalogue);
    EXPECT_EQ(messageOf([&] { loadSampleCatalog(scratch.path); }), c.message);
  }
}

TEST(SamplePoints, ReadsListsWithinTheirLimits) {
  auto route = [](json points) {
    SampleInfo s;
    *s.options = {{"route", points}};
    return messageOf([&] { readSamplePoints(s, "route"); });
  };
  json sixtyFour = json::array();
  // Adds the pair [i % 10, 1.5]. The values stay between 0 and 9, well inside the position limits,
  // so the number of points alone decides the outcome.
  for (int i = 0; i < 64; ++i) sixtyFour.push_back({i % 10, 1.5});
  json sixtyFive = sixtyFour;
  sixtyFive.push_back({0, 0});
  struct Case {
    const char* name;
    json points;
    std::string message;
  };
  // The limits themselves are allowed: 64 points pass and 65 do not, and -100 and 100 pass while
  // 101 does not.
  const Case cases[] = {
      {"64 points", sixtyFour, ""},
      {"65 points", sixtyFive, "Too many sample points."},
      {"three values", json::array({{1, 2, 3}}), "Invalid sample point."},
      {"not a pair", json::array({4}), "Invalid sample point."},
      {"far away", json::array({{101, 0}}), "Invalid sample position."},
      {"edge", json::array({{-100, 100}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(route(c.points), c.message);
  }
  SampleInfo s;
  *s.options = {{"targets", {{"p", {1, 2}}, {"q", {3, 4}}}}};
  // The nested braces build an object, {"p":[1,2],"q":[3,4]}, and not a list, so points stored
  // under names are read as well. The json type keeps its keys sorted, which puts q second.
  const auto targets = readSamplePoints(s, "targets");
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[1], std::make_pair(3.0f, 4.0f));
  // An absent key gives an empty list and no error, so a caller may ask a sample for points it
  // does not have.
  EXPECT_TRUE(readSamplePoints(s, "route").empty());
}

// The shipped library: every entry is a valid project of the current format, the twelve modes
// are all used, and the files the program and its runs name are there.
TEST(ShippedSamples, CatalogueListsValidProjects) {
  const fs::path examples = fs::path(PELK_SOURCE_DIR) / "examples";
  const std::vector<SampleInfo> samples = loadSampleCatalog(examples / "showcase");
  ASSERT_EQ(samples.size(), 60u);
  std::set<std::string> modes;
  for (const SampleInfo& s : samples) {
    SCOPED_TRACE(s.id);
    // Ties the three names together: the file is called after the id, and the project inside
    // carries the entry's title. Renaming a sample means changing all of them.
    EXPECT_EQ(s.file.filename(), s.id + ".pelk");
    const Project project = loadProjectFile(s.file);
    EXPECT_NO_THROW(validateProject(project));
    EXPECT_EQ(project.name, s.title);
    EXPECT_TRUE(project.hasEmitter);
    modes.insert(s.mode);
    for (const char* key : {"route", "targets"}) EXPECT_NO_THROW(readSamplePoints(s, key));
  }
  // The set drops repeats, so this counts distinct modes over the 60 samples. Removing the last
  // sample of a mode fails here.
  EXPECT_EQ(modes.size(), 12u);
  for (const char* id : {"01-apartment", "04-glass-office", "08-furniture-shadow",
                         "34-busy-office", "56-carte-radio-en-hauteur",
                         "57-carte-radio-deux-box", "58-carte-radio-passages-decales"})
    EXPECT_TRUE(fs::is_regular_file(examples / "showcase" / (std::string(id) + ".pelk"))) << id;
  // Index 28 is the 29th entry, so the order of the catalogue matters: an entry inserted before it
  // shifts this check onto another sample.
  EXPECT_EQ(samples[28].mode, "guide");
  EXPECT_EQ(loadProjectFile(examples / "showcase/04-glass-office.pelk").walls.size() > 4, true);
  EXPECT_NO_THROW(validateProject(loadProjectFile(examples / "maison.pelk")));
  const auto pattern = readAntennaPattern(examples / "analytic-antenna.json");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->data.kind, "analytic");
}

}  // namespace
}  // namespace pelk
