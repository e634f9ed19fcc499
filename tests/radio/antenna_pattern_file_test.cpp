/*
 * Tests reading an antenna pattern from a JSON file and attaching it to the active emitter of a
 * project. patternFile builds a valid document, which a test alters or pads, writes through
 * Scratch and reads back, checking either the error text or the resulting fields. The attach tests
 * combine filePattern with projectWithEmitters and check that a refusal changes nothing in the
 * project.
 */
#include "radio/antenna_pattern_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "message_of.hpp"
#include "studies/project_validation.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Takes the text first and gives the name a default, as one file at a time is enough for these
// tests. This overload hides the base class's write, so the call inside must be qualified.
struct Scratch : test::TempFolder {
  fs::path write(const std::string& text, const char* name = "pattern.json") const {
    return TempFolder::write(name, text);
  }
};

// Both poles have rows of their own, so 4 polar intervals give 5 rings, while the azimuth does not
// repeat its first sample at 360 degrees. The file therefore has 5 * 8 = 40 rows.
constexpr int kN = 4, kM = 8;

// An x-polarised field, E = x-hat minus its radial part, in spherical components; scaled by a
// complex factor so imaginary parts are present.
json patternFile(const std::string& basis = "spherical", std::complex<double> factor = {1.0, 2.0}) {
  json rows = json::array();
  for (int r = 0; r < (kN + 1) * kM; ++r) {
    // Azimuth runs fastest. Row 13 has 13 / 8 = 1 and 13 % 8 = 5, which is theta 45 and phi 225
    // degrees.
    const double theta = double(r / kM) * M_PI / kN, phi = double(r % kM) * 2.0 * M_PI / kM;
    const std::complex<double> eTheta = factor * (std::cos(theta) * std::cos(phi));
    const std::complex<double> ePhi = factor * (-std::sin(phi));
    if (basis == "spherical") {
      rows.push_back({eTheta.real(), eTheta.imag(), ePhi.real(), ePhi.imag()});
    } else {
      // Builds the same field from the theta and phi unit vectors, so both bases describe one
      // pattern and the conversion test can compare them. At theta 45 and phi 0 degrees, eTheta is
      // 0.707 times the factor, which gives x = 0.5, y = 0 and z = -0.5 times the factor.
      const std::complex<double> ex = eTheta * (std::cos(theta) * std::cos(phi)) - ePhi * std::sin(phi);
      const std::complex<double> ey = eTheta * (std::cos(theta) * std::sin(phi)) + ePhi * std::cos(phi);
      const std::complex<double> ez = -eTheta * std::sin(theta);
      rows.push_back({ex.real(), ex.imag(), ey.real(), ey.imag(), ez.real(), ez.imag()});
    }
  }
  return {{"format", "pelk-antenna-pattern/1"},
          {"units", "V"},
          {"coordinates", "theta:+Z;phi:+X-to-+Y"},
          {"phasorConvention", "exp(+i omega t)"},
          {"amplitude", "peak"},
          {"basis", basis},
          {"polarIntervals", kN},
          {"azimuthSamples", kM},
          {"frequencyGHz", 2.4},
          {"provenance", {{"kind", "measured"}, {"label", "bench"}, {"reference", "lab book 7"}}},
          {"minimumDistanceM", 0.5},
          {"fields", rows}};
}

TEST(AntennaPatternFile, RefusesEachFaultWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::string message;  // a prefix of the error text
  };
  // Each case spoils one thing in a fresh valid file, so the message can be traced to that change.
  // A grid size of 36.0 is refused although it is whole, because the JSON number must be of
  // integer type. Errors thrown by the JSON library come through with their own text: 403 for a
  // missing key, 302 for a wrong type.
  const Case cases[] = {
      {"wrong format", [](json& f) { f["format"] = "pelk-antenna-pattern/2"; },
       "Unsupported antenna format, units or angular coordinates"},
      {"units as a number", [](json& f) { f["units"] = 1; },
       "Unsupported antenna format, units or angular coordinates"},
      {"missing coordinates", [](json& f) { f.erase("coordinates"); }, "[json.exception.out_of_range.403]"},
      {"implicit phasor", [](json& f) { f["phasorConvention"] = "exp(i omega t)"; },
       "Antenna phasor convention must be explicit"},
      {"average amplitude", [](json& f) { f["amplitude"] = "average"; }, "Antenna amplitude must be peak or rms"},
      {"polar basis", [](json& f) { f["basis"] = "polar"; }, "Antenna basis must be cartesian or spherical"},
      {"fractional grid", [](json& f) { f["polarIntervals"] = 36.0; }, "Invalid integer angular grid size"},
      {"negative grid", [](json& f) { f["polarIntervals"] = -36; }, "Invalid integer angular grid size"},
      {"grid above 384", [](json& f) { f["azimuthSamples"] = 400; }, "Invalid integer angular grid size"},
      {"grid above 192 polar intervals", [](json& f) { f["polarIntervals"] = 200; },
       "Angular pattern dimensions exceed supported bounds"},
      {"frequency as text", [](json& f) { f["frequencyGHz"] = "2.4"; }, "[json.exception.type_error.302]"},
      {"empty label", [](json& f) { f["provenance"]["label"] = ""; },
       "Antenna provenance kind, label and reference are required"},
      {"provenance as text", [](json& f) { f["provenance"] = "lab"; },
       "Antenna provenance kind, label and reference are required"},
      {"zero minimum distance", [](json& f) { f["minimumDistanceM"] = 0; },
       "Specify a positive far-field minimum distance"},
      {"a row short", [](json& f) { f["fields"].erase(f["fields"].size() - 1); },
       "Antenna file must cover the full angular grid, including both poles"},
      {"row of five numbers", [](json& f) { f["fields"][3] = {1, 2, 3, 4, 5}; },
       "Invalid antenna complex field row"},
      {"row that is no array", [](json& f) { f["fields"][3] = 7; }, "Invalid antenna complex field row"},
      {"boolean in a row", [](json& f) { f["fields"][3][0] = true; }, "[json.exception.type_error.302]"},
      {"guessed provenance kind", [](json& f) { f["provenance"]["kind"] = "guess"; },
       "Invalid antenna provenance"},
      {"minimum distance of 1500 m", [](json& f) { f["minimumDistanceM"] = 1500; },
       "Invalid antenna pattern power or minimum distance"},
      {"nesting of 13", [](json& f) {
         // Twelve arrays around the 1 put it at depth 13, one deeper than the reader accepts.
         json deep = 1;
         for (int i = 0; i < 12; ++i) deep = json::array({deep});
         f["notes"] = deep;
       }, "Antenna JSON nesting is too deep"},
  };
  Scratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json file = patternFile();
    c.change(file);
    const fs::path path = scratch.write(file.dump());
    EXPECT_EQ(messageOf([&] { readAntennaPattern(path); }).substr(0, c.message.size()), c.message);
  }
  EXPECT_EQ(messageOf([&] { readAntennaPattern(scratch.path / "missing.json"); }),
            "Cannot open antenna pattern file");
  // 29 is the length of the expected prefix, which stops inside the error number, so the exact
  // parse error is left open.
  EXPECT_EQ(messageOf([&] { readAntennaPattern(scratch.write("{\"format\":")); }).substr(0, 29),
            "[json.exception.parse_error.1");
}

TEST(AntennaPatternFile, NestingOfTwelveAndSixteenMebibytesAreRead) {
  Scratch scratch;
  json file = patternFile();
  json deep = 1;
  for (int i = 0; i < 11; ++i) deep = json::array({deep});
  file["notes"] = deep;  // the innermost value sits at depth 12
  std::string text = file.dump();
  // JSON allows trailing blanks, so padding brings the file to exactly the size limit without
  // changing its content. The single blank added afterwards is enough to have it refused.
  text.append(kMaxAntennaFileBytes - text.size(), ' ');
  EXPECT_NO_THROW(readAntennaPattern(scratch.write(text)));
  text.push_back(' ');
  EXPECT_EQ(messageOf([&] { readAntennaPattern(scratch.write(text)); }),
            "Antenna file exceeds 16 MiB or cannot be read");
}

TEST(AntennaPatternFile, HostileFilesNearTheSizeLimitAreReadInLinearTime) {
  // Up to the 16 MiB limit of empty objects in one array, in a member nobody reads or in the
  // rows; a parse that rescans the array at each object end takes hours on them, far past the
  // test's timeout.
  Scratch scratch;
  struct Case {
    const char* name;
    const char* member;
    const char* message;  // nullptr: the pattern is read
  };
  // The same bulk is harmless in a member the reader ignores, but in the rows it gets a message of
  // its own rather than the one about grid coverage.
  const Case cases[] = {{"ignored member", "notes", nullptr},
                        {"rows", "fields", "Antenna file holds more data than fits in memory."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json file = patternFile();
    file[c.member] = json::array();
    std::string text = file.dump();
    // The member is dumped as an empty array and filled by editing the text, which avoids building
    // millions of JSON values in the test itself.
    const std::string marker = std::string("\"") + c.member + "\":[]";
    // The marker already includes the brackets, so the final size is text.size() + objects.size().
    // Each turn adds 3 bytes and runs only if the sum stays below the limit, which leaves room for
    // over five million objects.
    std::string objects = "{}";
    while (text.size() + objects.size() + 3 < kMaxAntennaFileBytes) objects += ",{}";
    text.replace(text.find(marker), marker.size(), std::string("\"") + c.member + "\":[" + objects + "]");
    ASSERT_LE(text.size(), kMaxAntennaFileBytes);
    // A pattern that is read without an error gives an empty message.
    EXPECT_EQ(messageOf([&] { readAntennaPattern(scratch.write(text)); }),
              c.message ? c.message : "");
  }
}

TEST(AntennaPatternFile, OnlyRegularFilesAreOpened) {
  // Opening a FIFO for reading would wait for a writer for ever.
  Scratch scratch;
  ASSERT_EQ(mkfifo((scratch.path / "fifo.json").c_str(), 0600), 0);
  fs::create_directory(scratch.path / "folder.json");
  // Both paths exist, so it is their type that is refused, with the same message as for a missing
  // file.
  for (const char* name : {"fifo.json", "folder.json"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(messageOf([&] { readAntennaPattern(scratch.path / name); }),
              "Cannot open antenna pattern file");
  }
}

TEST(AntennaPatternFile, ConvertsAmplitudePhasorConventionAndBasis) {
  Scratch scratch;
  auto read = [&](const json& file) { return readAntennaPattern(scratch.write(file.dump())); };
  const auto peak = read(patternFile("cartesian"));
  const auto spherical = read(patternFile("spherical"));
  // Only the declared amplitude or phasor convention changes in these two copies. The rows hold
  // the same numbers, so any difference in the result comes from the reader's conversion.
  json rmsFile = patternFile("cartesian");
  rmsFile["amplitude"] = "rms";
  json conjugateFile = patternFile("cartesian");
  conjugateFile["phasorConvention"] = "exp(-i omega t)";
  const auto rms = read(rmsFile);
  const auto conjugate = read(conjugateFile);

  ASSERT_EQ(peak->data.fields.size(), std::size_t((kN + 1) * kM));
  EXPECT_EQ(peak->data.phaseCenter, glm::dvec3(0.0));
  EXPECT_EQ(peak->data.kind, "measured");
  for (std::size_t r = 0; r < peak->data.fields.size(); ++r)
    for (int k = 0; k < 3; ++k) {
      // The peak cartesian fields are the reference. The rms and conjugate results can be compared
      // exactly, because they differ from it by one multiplication or a change of sign. The
      // spherical rows pass through sines and cosines and need a tolerance.
      const std::complex<double> p = peak->data.fields[r][k];
      EXPECT_NEAR(std::abs(spherical->data.fields[r][k] - p), 0.0, 1e-12);
      EXPECT_EQ(rms->data.fields[r][k], p * 1.4142135623730951);
      EXPECT_EQ(conjugate->data.fields[r][k], std::conj(p));
    }
  // On the +Z pole the x-polarised field is (1 + 2i) x-hat in every row.
  for (int j = 0; j < kM; ++j) {
    // The first 8 rows are the pole, where the spherical components change with azimuth but the
    // vector does not. At phi 90 degrees eTheta is 0 and ePhi is -(1 + 2i) along minus x, which is
    // again (1 + 2i) along x.
    EXPECT_NEAR(std::abs(spherical->data.fields[j][0] - std::complex<double>(1, 2)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(spherical->data.fields[j][1]), 0.0, 1e-12);
  }
  // Power follows the square of the amplitude, so a factor of sqrt(2) in the field doubles it.
  EXPECT_NEAR(rms->power, 2.0 * peak->power, 1e-9 * peak->power);
}

// Makes a project with two emitters, the second a renamed and moved copy of the first.
// activeEmitter = 1 selects extraSources[0], as the primary source comes before the extra ones.
// Validating here means that a later refusal comes from what the test did and not from this setup.
Project projectWithEmitters() {
  Project p;
  p.extraSources.push_back(p.primarySource);
  p.extraSources[0].id = "router-2";
  p.extraSources[0].name = "Router 2";
  p.extraSources[0].pos = {5.0f, 3.0f};
  p.activeEmitter = 1;
  validateProject(p);
  return p;
}

// The scratch folder goes out of scope on return, so the pattern has to hold all its data in
// memory.
std::shared_ptr<const AntennaPattern> filePattern(double frequencyGHz = 2.4) {
  Scratch scratch;
  json file = patternFile();
  file["frequencyGHz"] = frequencyGHz;
  return readAntennaPattern(scratch.write(file.dump()));
}

TEST(AntennaPatternFile, AttachCentresThePatternOnTheActiveEmitter) {
  Project p = projectWithEmitters();
  const auto pattern = filePattern(2.45);
  attachAntennaPattern(p, pattern);
  const Source& emitter = p.extraSources[0];
  ASSERT_TRUE(emitter.radiationPattern);
  EXPECT_NE(emitter.radiationPattern, pattern);  // a new pattern, centred on the emitter
  EXPECT_EQ(emitter.radiationPattern->data.phaseCenter,
            glm::dvec3(emitter.pos.x, emitter.pos.y, emitter.height));
  // The carrier is taken over from the file's frequencyGHz and stored as a float, hence the float
  // literal.
  EXPECT_EQ(emitter.frequency, 2.45f);
  EXPECT_TRUE(p.polarizedAntennas);
  // Only the active emitter receives the pattern, although the polarisation switch applies to the
  // whole project.
  EXPECT_FALSE(p.primarySource.radiationPattern);
}

TEST(AntennaPatternFile, AttachRefusalsLeaveTheProjectAsItWas) {
  const Project original = projectWithEmitters();
  struct Case {
    const char* name;
    std::function<void(Project&)> setup;
    std::shared_ptr<const AntennaPattern> pattern;
    std::string message;
  };
  auto region = std::make_shared<HybridRegion>();
  // This region is held by the primary source but names the active emitter by id. The attach must
  // therefore look through the regions of other sources as well as the emitter's own.
  auto memberRegion = std::make_shared<HybridRegion>();
  memberRegion->sourceMembers = {"router-2"};
  const Case cases[] = {
      {"no pattern", [](Project&) {}, nullptr, "No antenna pattern to attach"},
      {"emitter owns a region", [&](Project& p) { p.extraSources[0].localRegion = region; },
       filePattern(), "Remove the captured local source group before importing a pattern"},
      {"emitter is a member of another's region",
       [&](Project& p) { p.primarySource.localRegion = memberRegion; }, filePattern(),
       "Remove the captured local source group before importing a pattern"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = original;
    c.setup(p);
    // Copied after the setup, so the comparison is with the state that the attach was given.
    const Project before = p;
    EXPECT_EQ(messageOf([&] { attachAntennaPattern(p, c.pattern); }), c.message);
    EXPECT_EQ(p.extraSources[0].radiationPattern, before.extraSources[0].radiationPattern);
    EXPECT_EQ(p.polarizedAntennas, before.polarizedAntennas);
  }
  // A 10 GHz carrier puts the emitter outside its frequency range: validation refuses the copy.
  Project p = original;
  // The wording belongs to project validation, so the test asks only that there is a message.
  EXPECT_NE(messageOf([&] { attachAntennaPattern(p, filePattern(10.0)); }), "");
  // The pattern and the frequency are set together on the copy, so after a refusal neither may
  // appear in the caller's project.
  EXPECT_FALSE(p.extraSources[0].radiationPattern);
  EXPECT_EQ(p.extraSources[0].frequency, original.extraSources[0].frequency);
}

}  // namespace
}  // namespace pelk
