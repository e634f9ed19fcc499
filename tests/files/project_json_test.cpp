/*
 * Checks the project's JSON writer and reader against each other and against fixed rules for the
 * file format. Most tests take the text of a valid project, parse it into a JSON tree, change one
 * detail and read it back, so a refusal can be traced to that detail. Others change the Project
 * itself and expect the writer to refuse it. Failure messages are compared as exact text or as a
 * prefix, which makes their wording part of what these tests hold fixed.
 */
#include "files/project_json.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "files/project_fixture.hpp"

namespace pelk {
namespace {

using nlohmann::json;

// Goes through the writer, so the tree starts as a document the program itself would produce. A
// project the writer refuses throws here, before the test has made its edit.
json documentOf(const Project& project) { return json::parse(projectToJson(project)); }

using test::readFailure;

json defaultDocument() { return documentOf(Project{}); }

// Equal text alone would miss a member that both writer and reader leave out, so the loaded values
// are also compared with the fixture's.
TEST(ProjectJson, RichProjectSurvivesWriteReadWriteByteForByte) {
  const Project original = test::richProject();
  const std::string text = projectToJson(original);
  const Project back = projectFromJson(text);
  EXPECT_EQ(projectToJson(back), text);

  // Spot checks that the text carries the values, not just a stable shape.
  EXPECT_EQ(back.name, original.name);
  EXPECT_EQ(back.emitterCount(), kMaxEmitters);
  EXPECT_EQ(back.activeEmitter, 3);
  EXPECT_EQ(back.primarySource.port.antennaReactance, 42.5f);
  EXPECT_EQ(back.primarySource.frequency, 5.18f);
  EXPECT_EQ(back.walls[0].layers[2].reference, "Béton");
  EXPECT_EQ(back.walls[0].assemblyPriority, 7);
  EXPECT_TRUE(back.walls[1].rfOpaqueScreen);
  EXPECT_TRUE(back.openings[0].reverseSwing);
  ASSERT_TRUE(back.furniture[0].volumeMaterial.has_value());
  // Exact float comparison is sound here: the writer stores the double equal to each float, and
  // narrowing that double gives the same float back.
  EXPECT_EQ(back.furniture[0].volumeMaterial->epsilon.values.z, 4.7f);
  EXPECT_EQ(back.furniture[0].volumeMaterial->conductivity.angle, -12.0f);
  EXPECT_FALSE(back.furniture[1].volumeMaterial.has_value());
  EXPECT_EQ(back.extraReceivers.at(0).name, "Chambre");
  EXPECT_EQ(back.currentReceiver.elevation, -20.0f);
  EXPECT_EQ(back.lockedElements, original.lockedElements);
  EXPECT_EQ(back.notes[0].text, "Séjour");
  EXPECT_EQ(back.dimensions[0].offset, 0.4f);
  EXPECT_TRUE(back.horizontalSurfaces);
  EXPECT_EQ(back.floorMaterial, 5);
  for (int32_t i = 0; i < back.emitterCount(); ++i) {
    ASSERT_TRUE(back.emitter(i).radiationPattern);
    EXPECT_EQ(back.emitter(i).radiationPattern->data.fields,
              original.emitter(i).radiationPattern->data.fields);
  }
  ASSERT_TRUE(back.primarySource.localRegion);
  // The region's box spans 0.7 to 1.7 in height and the shelf occupies 1.3 to 1.5, so the shelf is
  // listed while the sofa and cabinet, which lie outside the box in plan, are not.
  EXPECT_EQ(back.primarySource.localRegion->furniture, std::vector<std::string>{"f-shelf"});
  EXPECT_EQ(back.primarySource.localRegion->environmentState,
            original.primarySource.localRegion->environmentState);
  EXPECT_EQ(back.extraSources[1].localRegion->high, original.extraSources[1].localRegion->high);
  EXPECT_FALSE(back.extraSources[2].localRegion);
}

TEST(ProjectJson, CapturedRegionsRefuseAChangedBuildingOnReading) {
  json doc = documentOf(test::richProject());
  // At 1.25 the shelf spans 1.25 to 1.45 and is still inside the box, so the list of captured
  // furniture would not change. The refusal comes from the building fingerprint stored with the
  // captured group.
  doc["furniture"][2]["elevation"] = 1.25;  // the shelf inside the primary emitter's region
  EXPECT_EQ(readFailure(doc),
            "Building geometry or materials changed: remove or rebuild the feedback RF pattern");
  doc = documentOf(test::richProject());
  // Entry 0 is the primary emitter, so entry 2 is extraSources[1], whose region the fixture builds
  // without a building fingerprint. The shelf lies outside its box, so the stored list disagrees
  // with the geometry and the local check answers instead.
  doc["emitters"][2]["localRegion"]["furniture"] = {"f-shelf"};
  EXPECT_EQ(readFailure(doc), "Local geometry changed: remove or rebuild the captured RF pattern");
}

TEST(ProjectJson, TextIsCompactSortedAndWritesExactDoublesOfFloats) {
  const std::string text = projectToJson(Project{});
  EXPECT_EQ(json::parse(text).dump(), text);  // compact, members sorted at every level
  // rfind with position 0 tests for a prefix: it can match at the start of the text and nowhere
  // else.
  EXPECT_EQ(text.rfind("{\"activeEmitter\":0,", 0), 0u);
  EXPECT_NE(text.find("\"walls\":[]}"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 11), "\"walls\":[]}");
  // Sorting is by byte value, so uppercase letters come before lowercase ones: "receiverF..."
  // precedes "receivers" because 'F' is less than 's'.
  EXPECT_LT(text.find("\"receiverEfficiency\""), text.find("\"receiverFeedLossDb\""));
  EXPECT_LT(text.find("\"receiverFeedLossDb\""), text.find("\"receivers\""));
  EXPECT_NE(text.find("\"version\":27"), std::string::npos);
  EXPECT_NE(text.find("\"power\":20.0"), std::string::npos);
  // 1.2 has no exact single-precision form; the digits are those of the nearest float widened to
  // double. Writing "1.2" instead would change the bytes of existing files.
  EXPECT_NE(text.find("\"height\":1.2000000476837158"), std::string::npos);
  EXPECT_NE(text.find("\"grid\":0.5"), std::string::npos);
  // Adding or removing a top-level member changes this count, so a format change has to be made
  // here as well.
  EXPECT_EQ(json::parse(text).size(), 30u);
}

TEST(ProjectJson, FormatAndVersionRules) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* failure;  // "" loads
  };
  // Numeric versions may be written as 27.0, but not as text. The library converts true to the
  // number 1, so a boolean grid loads, while a number in place of a flag is a type error. "source"
  // needs its fifth element even when an emitter list is present.
  const Case cases[] = {
      {"version 28", [](json& d) { d["version"] = 28; }, "Unsupported project format/version."},
      {"version 0", [](json& d) { d["version"] = 0; }, "Unsupported project format/version."},
      {"version as text", [](json& d) { d["version"] = "27"; },
       "Unsupported project format/version."},
      {"other format", [](json& d) { d["format"] = "Other"; },
       "Unsupported project format/version."},
      {"other format, no version",
       [](json& d) {
         // With both faults present the format message wins, so the format is judged before the
         // version is required. Erasing the version alone gives the library's missing-key message.
         d["format"] = "pelk";
         d.erase("version");
       },
       "Unsupported project format/version."},
      {"version 27.0", [](json& d) { d["version"] = 27.0; }, ""},
      {"version 2.0", [](json& d) { d["version"] = 2.0; }, ""},
      {"version missing", [](json& d) { d.erase("version"); },
       "[json.exception.out_of_range.403] key 'version' not found"},
      {"grid missing", [](json& d) { d.erase("grid"); },
       "[json.exception.out_of_range.403] key 'grid' not found"},
      {"grid as text", [](json& d) { d["grid"] = "0.5"; }, "[json.exception.type_error"},
      {"source too short", [](json& d) { d["source"] = {2, 2, 1.2, 20}; },
       "[json.exception.out_of_range"},
      {"boolean as number", [](json& d) { d["grid"] = true; }, ""},
      {"number as flag", [](json& d) { d["imperial"] = 1; }, "[json.exception.type_error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = defaultDocument();
    c.edit(doc);
    test::expectReadOutcome(doc, c.failure);
  }
}

TEST(ProjectJson, MalformedTextKeepsTheLibraryMessage) {
  const std::string text = projectToJson(Project{});
  // In turn: no text at all, a stray character after the end, a missing final brace, and a
  // comment, which the parser rejects by default.
  for (const std::string& bad : {std::string(""), text + "x", text.substr(0, text.size() - 1),
                                 std::string("{\"a\":1 /* c */}")}) {
    SCOPED_TRACE(bad.substr(0, 40));
    try {
      projectFromJson(bad);
      ADD_FAILURE() << "loaded";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()).rfind("[json.exception.parse_error", 0), 0u);
    }
  }
}

TEST(ProjectJson, VersionOneBuildsTheLegacyEmitterFromSource) {
  json doc = defaultDocument();
  doc["version"] = 1;
  doc.erase("emitters");
  doc.erase("activeEmitter");
  doc.erase("emitterView");
  // Elements 0 and 1 are the plan position, element 3 is the power and element 4 the frequency.
  // The identity and name have no place in this array, so the reader supplies them.
  doc["source"] = {3.5, 4.5, 1.5, 18, 5};
  const Project p = projectFromJson(doc.dump());
  EXPECT_EQ(p.emitterCount(), 1);
  EXPECT_TRUE(p.primarySource.enabled);
  EXPECT_EQ(p.primarySource.id, "primary");
  EXPECT_EQ(p.primarySource.name, "Router 1");
  EXPECT_EQ(p.primarySource.pos.x, 3.5f);
  EXPECT_EQ(p.primarySource.frequency, 5.0f);
}

TEST(ProjectJson, EmitterListRulesByVersion) {
  json doc = defaultDocument();
  doc["emitters"] = json::array();
  doc["version"] = 24;
  EXPECT_EQ(readFailure(doc), "Invalid emitter count.");
  // Version 25 is the first to accept an empty list. The primary slot then remains as a disabled,
  // hidden placeholder filled from "source", and emitterCount() is 0 although the slot still holds
  // values.
  doc["version"] = 25;
  doc["source"] = {4, 5, 2, 10, 5};
  const Project p = projectFromJson(doc.dump());
  EXPECT_EQ(p.emitterCount(), 0);
  EXPECT_FALSE(p.primarySource.enabled);
  EXPECT_FALSE(p.primarySource.visible);
  EXPECT_EQ(p.primarySource.pos.y, 5.0f);
  EXPECT_EQ(p.primarySource.power, 10.0f);
  // Such a project writes an empty list and "source" from the placeholder slot.
  EXPECT_EQ(documentOf(p)["emitters"], json::array());
  EXPECT_EQ(documentOf(p)["source"][3], 10.0);

  json eight = documentOf(test::richProject());
  ASSERT_EQ(eight["emitters"].size(), 8u);
  EXPECT_EQ(readFailure(eight), "");
  json nine = eight;
  nine["emitters"].push_back(nine["emitters"][1]);
  // The copy gets its own identity so that a duplicate ID cannot be the reason for the refusal.
  nine["emitters"][8]["id"] = "router-9";
  EXPECT_EQ(readFailure(nine), "Invalid emitter count.");
  nine["emitters"] = json::object();
  EXPECT_EQ(readFailure(nine), "Invalid emitter count.");
}

TEST(ProjectJson, ReceiverAndLockedElementLimits) {
  json doc = defaultDocument();
  json receivers = json::array();
  // The current receiver counts towards the maximum: 255 listed here plus that one make 256, and
  // one more entry is refused.
  for (int i = 0; i < 255; ++i) {
    Receiver r;
    r.id = "rx" + std::to_string(i);
    receivers.push_back(json{{"id", r.id}, {"name", "R"}, {"pos", {1, 1, 1}}, {"orientation", {0, 90}},
                             {"dipole", false}, {"efficiency", 1}, {"loss", 0}, {"port", nullptr}});
  }
  doc["receivers"] = receivers;
  EXPECT_EQ(readFailure(doc), "");
  doc["receivers"].push_back(receivers[0]);
  doc["receivers"][255]["id"] = "rx-last";
  EXPECT_EQ(readFailure(doc), "Too many receivers (maximum 256).");
  // A value that is not an array is refused with the same message as a list that is too long.
  doc["receivers"] = "none";
  EXPECT_EQ(readFailure(doc), "Too many receivers (maximum 256).");

  json locked = defaultDocument();
  // The identities are all equal and name no element of the project, yet the list loads: the
  // reader limits its length and the length of each entry, not duplicates or unknown names.
  locked["lockedElements"] = std::vector<std::string>(2048, "x");
  EXPECT_EQ(readFailure(locked), "");
  locked["lockedElements"].push_back("x");
  EXPECT_EQ(readFailure(locked), "Too many locked elements.");
  locked["lockedElements"] = {std::string(256, 'a')};
  EXPECT_EQ(readFailure(locked), "");
  locked["lockedElements"] = {std::string(257, 'a')};
  EXPECT_EQ(readFailure(locked), "Invalid locked element identity.");
}

TEST(ProjectJson, AbsentOptionalMembersTakeTheFileDefaults) {
  json doc = defaultDocument();
  for (const char* key : {"reflections", "name", "hasReceiver", "horizontalSurfaces", "receiverPort",
                          "receiverOrientation", "receiverId", "receiverName"})
    doc.erase(key);
  json& emitter = doc["emitters"][0];
  // For these three members null means the same as absent: a disabled port with default values, no
  // pattern and no region.
  emitter["port"] = nullptr;
  emitter["radiationPattern"] = nullptr;
  emitter["localRegion"] = nullptr;
  emitter.erase("lineCurrentAmp");
  const Project p = projectFromJson(doc.dump());
  EXPECT_FALSE(p.reflections);  // a new project has them on; an old file without the key has not
  EXPECT_EQ(p.name, "Imported project");
  EXPECT_TRUE(p.hasReceiver);
  EXPECT_FALSE(p.horizontalSurfaces);
  EXPECT_EQ(p.surfaceMax, PlanPoint(10.0f, 8.0f));
  EXPECT_EQ(p.currentReceiver.id, "receiver");
  EXPECT_EQ(p.currentReceiver.elevation, 90.0f);
  EXPECT_FALSE(p.primarySource.port.enabled);
  EXPECT_EQ(p.primarySource.port.radioResistance, 50.0f);
  EXPECT_EQ(p.primarySource.lineCurrentAmp, 0.01f);
  EXPECT_FALSE(p.primarySource.radiationPattern);
  EXPECT_FALSE(p.primarySource.localRegion);

  // Leaving the member out is allowed, but once the object is present its "enabled" key is
  // required; an empty object does not count as disabled.
  doc["horizontalSurfaces"] = json::object();
  EXPECT_EQ(readFailure(doc), "[json.exception.out_of_range.403] key 'enabled' not found");
}

TEST(ProjectJson, ProjectRulesGuardBothDirections) {
  // The variant without regions keeps the captured-region checks out of the way, so the duplicate
  // wall ID is what gets refused.
  Project broken = test::richProjectWithoutRegions();
  broken.walls[1].id = broken.walls[0].id;
  EXPECT_THROW(projectToJson(broken), std::runtime_error);

  json doc = documentOf(test::richProjectWithoutRegions());
  doc["walls"][1]["id"] = doc["walls"][0]["id"];
  EXPECT_EQ(readFailure(doc), "Missing or duplicate entity ID.");

  json unknownView = documentOf(test::richProjectWithoutRegions());
  unknownView["emitterView"] = 3;
  EXPECT_EQ(readFailure(unknownView),
            "Invalid emitter list or display mode (maximum eight sources).");
}

TEST(ProjectJson, WriterRefusesWhatTheReaderWouldRefuse) {
  struct Case {
    const char* name;
    std::function<void(Project&)> edit;
    const char* failure;
  };
  // The first two cases repeat the reader's limits with the same messages. The last is refused by
  // the JSON library while it produces the text, since the byte 0xff cannot occur in UTF-8.
  const Case cases[] = {
      {"2049 locked elements",
       [](Project& p) { p.lockedElements.assign(2049, "x"); }, "Too many locked elements."},
      {"long locked identity",
       [](Project& p) { p.lockedElements = {std::string(257, 'x')}; },
       "Invalid locked element identity."},
      {"invalid UTF-8 in a name", [](Project& p) { p.notes[0].text = "\xff"; },
       "[json.exception.type_error.316]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = test::richProject();
    c.edit(p);
    try {
      projectToJson(p);
      ADD_FAILURE() << "written";
    } catch (const std::exception& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.failure, 0), 0u) << error.what();
    }
  }
}

TEST(ProjectJson, NumbersOutsideTheirFieldsAreRefusedNotWrapped) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
  };
  // 4294967296 is 2 to the power 32, so its low 32 bits are zero: a plain narrowing cast would
  // turn it into emitter index 0, a valid choice, and hide the damage. 1e300 is a finite double
  // but exceeds the float range.
  const Case cases[] = {
      {"float overflow", [](json& d) { d["grid"] = 1e300; }},
      {"integer overflow", [](json& d) { d["activeEmitter"] = 4294967296LL; }},
      {"fractional overflow", [](json& d) { d["emitterView"] = -1e20; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json doc = defaultDocument();
    c.edit(doc);
    EXPECT_EQ(readFailure(doc).rfind("[json.exception.out_of_range.406]", 0), 0u)
        << readFailure(doc);
  }
  json truncated = defaultDocument();
  truncated["emitterView"] = 1.9;  // fractional values truncate toward zero
  // 1.9 becomes 1, the value of allWaves; rounding to nearest would give 2 and a different mode.
  EXPECT_EQ(projectFromJson(truncated.dump()).emitterView, EmitterView::allWaves);
}

}  // namespace
}  // namespace pelk
