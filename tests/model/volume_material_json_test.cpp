/*
 * Writes a directional material to JSON, checks the exact text and one value read back, then
 * damages that JSON in one place per case and compares the reader's message. The cases cover wrong
 * shapes and types, values out of range and a missing tensor, with an empty message meaning that
 * the material is accepted.
 */
#include "model/volume_material_json.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "message_of.hpp"

namespace pelk {
namespace {

using nlohmann::json;

TEST(VolumeMaterialJson, ReaderMessages) {
  VolumeMaterial material;
  // The tensor is given as principal values, rotation axis and angle in degrees. Three different
  // values would reveal a swapped order when written or read.
  material.epsilon = {{2.0f, 3.0f, 4.0f}, {0.0f, 0.0f, 1.0f}, 30.0f};
  const json good = volumeMaterialToJson(material);
  // The library's default object type sorts its keys, so angle comes before axis and values
  // whatever the order of writing. The chosen numbers are exact in binary, so widening float to
  // double adds no stray digits to the text.
  EXPECT_EQ(good["epsilon"].dump(),
            R"({"angle":30.0,"axis":[0.0,0.0,1.0],"values":[2.0,3.0,4.0]})");
  EXPECT_EQ(volumeMaterialFromJson(good).epsilon.values.y, 3.0f);

  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* failure;
  };
  const Case cases[] = {
      {"two values",
       [](json& m) {
         // A braced list of numbers becomes a JSON array, here one component short.
         m["epsilon"]["values"] = {1, 2};
       },
       "Material tensor needs exactly three components"},
      {"text value",
       [](json& m) {
         // The length is right, so the check on component types has to answer: the text "2" is not
         // converted to a number.
         m["epsilon"]["values"] = {1, "2", 3};
       },
       "Material tensor components must be numbers"},
      {"axis as object", [](json& m) { m["conductivity"]["axis"] = json::object(); },
       "Material tensor needs exactly three components"},
      {"angle as text", [](json& m) { m["epsilon"]["angle"] = "90"; },
       "Material angle must be a number"},
      {"tau as flag", [](json& m) { m["tauNs"] = true; }, "Relaxation time must be a number"},
      {"epsilon below 1", [](json& m) { m["epsilon"]["values"][0] = 0.5; },
       "Directional material principal value is outside its passive range"},
      {"conductivity above 1", [](json& m) { m["conductivity"]["values"][2] = 1.5; },
       "Directional material principal value is outside its passive range"},
      {"susceptibility 80", [](json& m) { m["susceptibility"]["values"][1] = 80; }, ""},
      {"axis component 2",
       [](json& m) {
         // The axis need not have unit length, but each component must lie between -1 and 1. This
         // has its own message, apart from the zero axis below.
         m["epsilon"]["axis"] = {0, 2, 0};
       },
       "Material rotation axis must have finite components between -1 and 1"},
      {"zero axis",
       [](json& m) {
         // Its components are in range, but a zero vector gives no direction to rotate about.
         m["epsilon"]["axis"] = {0, 0, 0};
       },
       "Material rotation requires a nonzero axis and angle between -180 and 180"},
      {"angle 181", [](json& m) { m["epsilon"]["angle"] = 181; },
       "Material rotation requires a nonzero axis and angle between -180 and 180"},
      {"tau too short", [](json& m) { m["tauNs"] = 0.00005; },
       "Material relaxation time must be between 0.0001 and 100 ns"},
      {"tau 0.0001", [](json& m) { m["tauNs"] = 0.0001; }, ""},
      {"tensor missing", [](json& m) { m.erase("susceptibility"); },
       "[json.exception.out_of_range.403] key 'susceptibility' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Edits go into a copy, so the good JSON stays intact for the next case.
    json m = good;
    c.edit(m);
    // No exception type is named here, unlike in the project tests: the case with a missing tensor
    // expects the JSON library's own exception text to come through unchanged.
    EXPECT_EQ(messageOf([&] { volumeMaterialFromJson(m); }), c.failure);
  }
}

}  // namespace
}  // namespace pelk
