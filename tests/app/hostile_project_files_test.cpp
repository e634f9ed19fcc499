// Project files changed one value at a time, the way a damaged or hostile file differs from a
// good one: every refusal the user can meet reads as a sentence of the interface language.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_workspace.hpp"
#include "app/error_report.hpp"
#include "files/local_regions_fixture.hpp"
#include "files/local_regions_json.hpp"
#include "files/project_fixture.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Two small saved regions and a combined field of four samples over them.
json localSection() {
  const std::vector<SharedExchangeDomain> domains = {
      shareExchangeDomain(testing::smallDomainAt({0.0, 0.0, 0.0})),
      shareExchangeDomain(testing::smallDomainAt({2.0, 0.0, 0.0}))};
  std::vector<HybridRegion> regions;
  for (const SharedExchangeDomain& d : domains) {
    HybridRegion r = testing::smallRegionAt(d->origin);
    r.walls = {"w1"};
    r.furniture = {"f1"};
    r.sourceMembers = {"tx"};
    regions.push_back(r);
  }
  ExchangeSlice field;
  field.low = {0.5, 0.25, 1.2};
  field.high = {1.5, 1.25, 1.2};
  field.side = 2;
  field.wavelength = 0.125;
  for (int i = 0; i < 4; ++i) {
    VolumePhasor p;
    p.electric = {{{0.1 * (i + 1), -0.5}, {0.0, 2.0}, {-4.5, 0.25}}};
    p.magnetic = {{{7.0, 8.0}, {-9.0, 0.0}, {0.5, -1.0}}};
    field.fields.push_back(p);
  }
  field.valid = {1, 0, 1, 1};
  field.sourceId = "tx";
  field.unavailableReasons = {"", "Unavailable receiver", "", ""};
  field.regions = {{{0.0, 0.0, 0.0}, {0.75, 0.75, 0.75}}, {{2.0, 0.0, 0.0}, {2.75, 0.75, 0.75}}};
  json local = workspaceToJson(App())["local"];
  putSavedLocalRegions(local, domains, regions, &field, projectToJson(Project{}));
  return local;
}

json goodDocument() {
  json doc = json::parse(projectToJson(test::richProject()));
  App app;
  app.guidedField.hasArea = true;
  app.guidedField.high = {2.0f, 2.0f};
  doc["workspace"] = workspaceToJson(app);
  doc["workspace"]["local"] = localSection();
  return doc;
}

// Every value of the document, with the first element of each list standing for the others.
void collectPaths(const json& value, const json::json_pointer& at,
                  std::vector<json::json_pointer>& paths) {
  paths.push_back(at);
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) collectPaths(member, at / key, paths);
  } else if (value.is_array()) {
    if (!value.empty()) collectPaths(value[0], at / 0, paths);
  }
}

class HostileProjectFiles : public testing::InTemporaryFolder {
 protected:
  testing::InterfaceLanguage french{testing::kFrench};
  App app;
  std::set<std::string> untranslated;
  int refusals = 0;

  // Opens the file as the "Open" command does; a refusal's status line must be French.
  void open(const fs::path& path) {
    try {
      openWorkspace(app, path);
    } catch (const std::exception& e) {
      ++refusals;
      const std::string status = reportError(e.what(), std::source_location::current());
      if (std::string(translate(status.c_str())) == status) untranslated.insert(status);
    }
  }
  void openText(const std::string& text) {
    { std::ofstream("hostile.pelk", std::ios::binary | std::ios::trunc) << text; }
    open("hostile.pelk");
  }
  std::string unlisted() const {
    std::string list;
    for (const std::string& s : untranslated) list += "\n  " + s;
    return list;
  }
};

TEST_F(HostileProjectFiles, EveryRefusalOfAChangedValueIsTranslated) {
  const json good = goodDocument();
  {
    std::ofstream("good.pelk", std::ios::binary) << good.dump();
  }
  openWorkspace(app, "good.pelk");  // the unchanged file opens

  std::vector<json::json_pointer> paths;
  collectPaths(good, json::json_pointer(), paths);
  const json replacements[] = {nullptr, "x", -1, 1e308, 2147483648.0, json::array()};
  for (const json::json_pointer& path : paths) {
    if (path.empty()) continue;
    for (const json& replacement : replacements) {
      json changed = good;
      changed[path] = replacement;
      openText(changed.dump());
    }
    if (const json::json_pointer parent = path.parent_pointer(); good[parent].is_object()) {
      json removed = good;
      removed[parent].erase(path.back());
      openText(removed.dump());
    }
  }
  // Cut short anywhere, nested past every limit, or far too long.
  const std::string text = good.dump();
  for (std::size_t cut = 1; cut < 10; ++cut) openText(text.substr(0, text.size() * cut / 10));
  std::string deep = text;
  deep.insert(deep.size() - 2, R"(,"deep":)" + std::string(70, '[') + std::string(70, ']'));
  openText(deep);
  openText(text.substr(0, text.size() - 2) + R"(,"deep":)" + std::string(70000, '[') + "}}");

  EXPECT_GT(refusals, 500);
  EXPECT_TRUE(untranslated.empty()) << untranslated.size() << " refusals in English:" << unlisted();
}

// A path that gives no project at all says why, in French too.
TEST_F(HostileProjectFiles, PathsThatHoldNoProjectAreRefusedInFrench) {
  ASSERT_EQ(mkfifo("fifo.pelk", 0600), 0);
  fs::create_directory("folder.pelk");
  fs::create_symlink("loop-b.pelk", "loop-a.pelk");
  fs::create_symlink("loop-a.pelk", "loop-b.pelk");
  for (const std::string path : {"fifo.pelk", "folder.pelk", "missing.pelk", "loop-a.pelk",
                                 "missing-folder/plan.pelk", std::string(260, 'p').c_str()})
    open(path);
  EXPECT_EQ(refusals, 6);
  EXPECT_TRUE(untranslated.empty()) << unlisted();
}

}  // namespace
}  // namespace pelk
