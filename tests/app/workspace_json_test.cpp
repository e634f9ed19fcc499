/*
 * Checks how a saved workspace section is read: which members may be missing, which values are
 * refused and with what message, and that a written view reads back the same. Most tests start
 * from the section a new App writes, change it, and hand it to workspaceFromJson. Broken rules
 * fail with sentences meant for the user, while missing required members and wrong types fail with
 * the JSON library's own exceptions. The last two tests work on the view records directly, without
 * the surrounding section.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/app_workspace.hpp"
#include "app/view_settings_json.hpp"
#include "app/workspace_json.hpp"
#include "files/local_regions_fixture.hpp"

namespace pelk {
namespace {

using nlohmann::json;

// The smallest section the reader accepts: what an App writes for a fresh start.
json freshWorkspace() {
  App app;
  return workspaceToJson(app);
}

TEST(WorkspaceReader, AFileWithoutWorkspaceAndTheFreshSectionGiveTheDefaults) {
  // nullptr becomes a JSON null here, which stands for a project file that has no workspace
  // section.
  const WorkspaceState none = workspaceFromJson(nullptr);
  // Views are compared through their JSON form, so a member that is not written, such as
  // selectedId, goes unnoticed by this check.
  EXPECT_EQ(viewStateToJson(none.view), viewStateToJson(WorkspaceView{}));
  EXPECT_TRUE(none.tracing.visible);
  EXPECT_FLOAT_EQ(none.tracing.width, 10.0f);

  json section = freshWorkspace();
  // Tracing may be absent altogether. The view and the volume settings have to be present but may
  // be empty, and explore still needs its uncertainty member.
  section.erase("tracing");
  section["view"] = json::object();
  section["volumeSettings"] = json::object();
  section["explore"] = {{"uncertainty", json::array()}};
  const WorkspaceState read = workspaceFromJson(section);
  EXPECT_EQ(read.view.view, ViewMode::split);
  EXPECT_FLOAT_EQ(read.view.scale, 48.0f);
  EXPECT_EQ(read.view.pan, glm::vec2(55.0f, 65.0f));
  EXPECT_EQ(read.volumeSettings.resolution, 96);
  EXPECT_FLOAT_EQ(read.tracing.opacity, 0.35f);
}

TEST(WorkspaceReader, RefusesBrokenRulesWithTheirSentences) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* message;
  };
  const char* kView = "The saved 3D view settings are invalid. Restore a previous project copy.";
  const char* kVersion = "Unsupported workspace version; the current project was not changed.";
  // Makes n empty viewpoints. The list of 17 is one longer than the 16 accepted by the test of the
  // range edges.
  auto viewpoints = [](int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back(json::object());
    return list;
  };
  // A row breaks one rule and leaves the rest of the section acceptable, so the message shows
  // which check refused it. Several values sit just past a limit whose last good value is accepted
  // further down: 17 viewpoints against 16, resolution 2049 against 2048, a centre at 100001 where
  // a pan of 100000 passes. The version is compared as a number: 1.5 and the text "1" are refused,
  // 1.0 is not.
  const Case cases[] = {
      {"version 2", [](json& w) { w["version"] = 2; }, kVersion},
      {"version 1.5", [](json& w) { w["version"] = 1.5; }, kVersion},
      {"version text", [](json& w) { w["version"] = "1"; }, kVersion},
      {"no version", [](json& w) { w.erase("version"); }, kVersion},
      {"tracing width 0", [](json& w) { w["tracing"]["width"] = 0; },
       "The saved tracing image is invalid."},
      {"tracing pixels 0", [](json& w) { w["tracing"]["pixelsY"] = 0; },
       "The saved tracing image is invalid."},
      {"odd hex", [](json& w) { w["tracing"]["encoded"] = "abc"; },
       "The saved tracing image is invalid."},
      {"upper-case hex", [](json& w) { w["tracing"]["encoded"] = "AB"; },
       "The saved tracing image is invalid."},
      {"17 viewpoints", [&](json& w) { w["view"]["viewpoints"] = viewpoints(17); }, kView},
      {"pitch 0.11", [](json& w) { w["view"]["viewpoints"] = {{{"pitch", 0.11}}}; }, kView},
      {"yaw 100000", [](json& w) { w["view"]["viewpoints"] = {{{"yaw", 100000}}}; }, kView},
      {"long name",
       [](json& w) { w["view"]["viewpoints"] = {{{"name", std::string(161, 'x')}}}; }, kView},
      {"tour 1 s", [](json& w) { w["view"]["tourSeconds"] = 1; }, kView},
      {"section 4", [](json& w) { w["view"]["style"]["rendering"]["section"] = 4; }, kView},
      {"coverage side 768", [](json& w) { w["view"]["coverageSide"] = 768; },
       "Invalid camera pan or coverage resolution"},
      {"camera pan", [](json& w) { w["view"]["cameraPan"] = {0, 100001, 0}; },
       "Invalid camera pan or coverage resolution"},
      {"volume quality 3", [](json& w) { w["view"]["volumeQuality"] = 3; },
       "Invalid volumetric display settings"},
      {"particle size 4", [](json& w) { w["view"]["style"]["particleSize"] = 4; },
       "Invalid particle size"},
      {"slice height 0.01", [](json& w) { w["view"]["style"]["sliceHeight"] = 0.01; },
       "Invalid saved slice height."},
      {"palette 3", [](json& w) { w["view"]["style"]["scenePalette"] = 3; },
       "Invalid scene palette."},
      {"wave style 2", [](json& w) { w["view"]["style"]["rendering"]["style"] = 2; }, kView},
      {"radio map display 3",
       [](json& w) { w["view"]["style"]["radioMapSettings"]["display"] = 3; },
       "Invalid saved radio map settings"},
      {"density 0", [](json& w) { w["view"]["style"]["density"] = 0; },
       "Invalid saved view or wave settings."},
      {"density 4", [](json& w) { w["view"]["style"]["density"] = 4; },
       "Invalid saved view or wave settings."},
      {"vertical samples 4",
       [](json& w) { w["view"]["style"]["radioMapSettings"]["verticalSamples"] = 4; },
       "Invalid saved radio map settings"},
      {"pulse interval 121", [](json& w) { w["view"]["style"]["pulseIntervalNs"] = 121; },
       "Invalid pulse interval"},
      {"wave spacing 7", [](json& w) { w["view"]["style"]["volumeWaveSpacing"] = 7; },
       "Invalid architectural field settings"},
      {"field resolution 2049",
       [](json& w) { w["view"]["style"]["fieldSettings"]["resolution"] = 2049; },
       "Invalid saved view or wave settings."},
      {"pml fraction 0.5", [](json& w) { w["view"]["style"]["fieldSettings"]["pmlFraction"] = 0.5; },
       "Invalid saved view or wave settings."},
      {"coverage range upside down", [](json& w) { w["view"]["style"]["coverageLowDbm"] = -30; },
       "Invalid saved view or wave settings."},
      {"view mode 3", [](json& w) { w["view"]["view"] = 3; },
       "Invalid saved view or wave settings."},
      {"halved region", [](json& w) { w["volumeSettings"]["proportions"] = {0.5, 0.5, 0.5}; },
       "Keep one region dimension at its full size."},
      {"radius 0", [](json& w) { w["volumeSettings"]["radius"] = 0; },
       "Invalid local solver setup."},
      {"far centre", [](json& w) { w["volumeSettings"]["center"] = {0, 0, 100001}; },
       "Invalid volume centre"},
      {"five domains", [](json& w) { w["local"]["domains"] = json::array({1, 2, 3, 4, 5}); },
       "Too many saved local regions."},
      {"two domains one region",
       [](json& w) {
         // Domains and regions belong together by count; two against one is refused.
         w["local"]["domains"] = {testing::savedDomainJson({0.0, 0.0, 0.0}),
                                  testing::savedDomainJson({1.0, 0.0, 0.0})};
         w["local"]["regions"] = {testing::savedRegionJson({0.0, 0.0, 0.0})};
       },
       "Saved region metadata mismatch."},
      {"a region box beside its grid",
       [](json& w) {
         w["local"]["domains"] = {testing::savedDomainJson({0.0, 0.0, 0.0})};
         // The region lies only 0.00002 off its domain along the last axis, which is already
         // enough to be refused.
         w["local"]["regions"] = {testing::savedRegionJson({0.0, 0.0, 0.00002})};
       },
       "Saved region bounds disagree with its grid."},
      {"local side 1", [](json& w) { w["local"]["side"] = 1; }, "Invalid local view settings."},
      {"local display 3", [](json& w) { w["local"]["mode"] = 3; }, "Invalid local view settings."},
      {"local component 3", [](json& w) { w["local"]["component"] = 3; },
       "Invalid local view settings."},
      {"guide quality 3", [](json& w) { w["guide"]["quality"] = 3; },
       "Invalid local view settings."},
      {"65 levels",
       [](json& w) {
         // 64 arrays wrapped around a number make 65 levels, with the number itself as the
         // innermost. json::array is spelled out because bare braces around a single value can be
         // taken as a copy of it, which would add no level.
         json deep = 1;
         for (int i = 0; i < 64; ++i) deep = json::array({deep});
         w["explore"]["deep"] = deep;
       },
       "Workspace nesting exceeds limit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new section for each row keeps one row's damage out of the next.
    json section = freshWorkspace();
    c.change(section);
    // A try block instead of EXPECT_THROW, because the message matters here and not the exception
    // type. The library's exceptions land in the same handler, so a type error that slips in ahead
    // of the intended check shows up as a wrong message.
    try {
      workspaceFromJson(section);
      // Reached only if the reader did not throw. It marks the test as failed but lets the
      // remaining rows run.
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {  // the grid plan's refusals are invalid arguments
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(WorkspaceReader, RequiredMembersAndWrongTypesFailWithTheLibrarysErrors) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
  };
  // Unlike tracing, these members have no default to fall back on when they are gone. The type
  // rows show that nothing is converted: 1 does not pass for true, nor 3 for a text id.
  const Case cases[] = {
      {"no view", [](json& w) { w.erase("view"); }},
      {"no explore", [](json& w) { w.erase("explore"); }},
      {"no uncertainty", [](json& w) { w["explore"].erase("uncertainty"); }},
      {"no volume settings", [](json& w) { w.erase("volumeSettings"); }},
      {"no guide", [](json& w) { w.erase("guide"); }},
      {"no local", [](json& w) { w.erase("local"); }},
      {"no domains", [](json& w) { w["local"].erase("domains"); }},
      {"guide without saved", [](json& w) { w["guide"].erase("saved"); }},
      {"local without visible", [](json& w) { w["local"].erase("visible"); }},
      {"flag as number", [](json& w) { w["view"]["walls"] = 1; }},
      {"view as array", [](json& w) { w["view"] = json::array(); }},
      {"source id as number", [](json& w) { w["local"]["sourceId"] = 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json section = freshWorkspace();
    c.change(section);
    // json::exception is the base of the library's errors, so a missing key and a wrong type both
    // satisfy this check.
    EXPECT_THROW(workspaceFromJson(section), json::exception);
  }
}

TEST(WorkspaceReader, AcceptsTheEdgesOfItsRanges) {
  json section = freshWorkspace();
  json sixteen = json::array();
  // The pan reaches the limit in both directions; one step further, 100001, is refused for the
  // camera pan above. The other viewpoint members are left out on purpose, so that the default
  // pitch can be checked below.
  for (int i = 0; i < 16; ++i) sixteen.push_back({{"pan", {100000, -100000, 0}}});
  section["view"]["viewpoints"] = sixteen;
  section["view"]["coverageSide"] = 1024;
  section["view"]["style"]["fieldSettings"]["resolution"] = 2048;
  section["view"]["style"]["radioMapSettings"]["verticalSamples"] = 8;
  // Hex text needs an even number of digits in lower case: "00ff" is two bytes, whereas "abc" and
  // "AB" are refused.
  section["tracing"]["encoded"] = "00ff";
  section["version"] = 1.0;
  const WorkspaceState state = workspaceFromJson(section);
  EXPECT_EQ(state.view.viewpoints.size(), 16u);
  EXPECT_EQ(state.view.viewpoints[0].pan, glm::vec3(100000.0f, -100000.0f, 0.0f));
  EXPECT_FLOAT_EQ(state.view.viewpoints[0].pitch, 0.8f);
}

TEST(ViewRecords, ReadersKeepDefaultsOfMissingMembers) {
  const ViewSettings style = viewSettingsFromJson(json{{"sliceHeight", 2.0}});
  EXPECT_FLOAT_EQ(style.sliceHeight, 2.0f);
  EXPECT_TRUE(style.rendering.materials);
  EXPECT_FLOAT_EQ(style.rendering.depth, 0.65f);
  EXPECT_FLOAT_EQ(style.rendering.sectionPosition, 0.5f);
  // Compares the whole written record with a default one that differs only in slice height. This
  // also catches a changed default that has no line of its own above. The lambda is called on the
  // spot and just builds the expected value.
  EXPECT_EQ(viewSettingsToJson(viewSettingsFromJson(json{{"sliceHeight", 2.0}})),
            [] {
              ViewSettings expected;
              expected.sliceHeight = 2.0f;
              return viewSettingsToJson(expected);
            }());
  // Probe points are written as two points; four plain numbers read too.
  const ViewSettings probes = viewSettingsFromJson(json{{"probePoints", {1, 2, 3, 5}}});
  // The flat list is taken in pairs: 1, 2 is the first point and 3, 5 the second. Writing turns it
  // into the nested form.
  EXPECT_EQ(probes.probePoints[1], glm::vec2(3.0f, 5.0f));
  EXPECT_EQ(viewSettingsToJson(probes)["probePoints"], json::parse("[[1.0,2.0],[3.0,5.0]]"));
}

TEST(ViewRecords, AWrittenViewReadsBackEqual) {
  WorkspaceView view;
  view.viewpoints = {Viewpoint{"Kitchen", 1.0f, 0.5f, 12.0f, {1.0f, 0.0f, -2.0f}}};
  view.view = ViewMode::scene;
  view.cameraPan = {0.5f, 1.0f, 1.5f};
  view.scale = 64.0f;
  view.style.fieldSettings.electromagnetic = true;
  view.style.radioMapSettings.quality = 3;
  view.style.probePoints[0] = {1.0f, 2.0f};
  // Set so that the empty id after reading proves that the writer left it out.
  view.style.selectedId = "w1";  // not saved
  const json text = viewStateToJson(view);
  // The number keeps its decimal point in the file even when it is whole.
  EXPECT_EQ(text["scale"].dump(), "64.0");
  // The float nearest to 0.65 is widened to a double before it is written, so the file shows the
  // digits of that float. Reading it back into a float gives the same value, which the equality
  // below relies on.
  EXPECT_EQ(text["style"]["fieldSettings"]["bandWidth"].dump(), "0.6499999761581421");
  const WorkspaceView back = viewStateFromJson(text);
  EXPECT_EQ(viewStateToJson(back), text);
  EXPECT_TRUE(back.style.selectedId.empty());
  // at() throws on an empty list, so a lost viewpoint fails the test instead of reading past the
  // end.
  EXPECT_EQ(back.viewpoints.at(0).name, "Kitchen");
}

}  // namespace
}  // namespace pelk
