/*
 * Checks the text key that identifies a radio map by the project and settings it is computed from.
 * The project and settings are hashed into five lanes, and the lanes are printed as hexadecimal
 * after a fixed prefix. The tests pin down the byte order of the settings lane, which inputs
 * change the key, and how shared patterns and regions enter it through serial numbers instead of
 * their contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "model/opaque_pattern.hpp"
#include "radio/radio_map_key.hpp"

namespace pelk {
namespace {

// std::isxdigit would also accept upper case letters, which must not appear in the key.
bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

TEST(RadioMapKey, TextShape) {
  Project p;
  const std::string key = projectRadioMapKey(p, RadioMapSettings{});
  // Seven characters of prefix and five lanes of two 64-bit numbers at 16 digits each: 7 + 5 * 32
  // = 167. The leading zeros are kept, so the length does not depend on the values.
  ASSERT_EQ(key.size(), 167u);
  EXPECT_EQ(key.rfind("radio2|", 0), 0u);
  for (std::size_t i = 7; i < key.size(); ++i) EXPECT_TRUE(isLowerHex(key[i])) << i;

  RadioMapFingerprint zero{};
  for (RadioMapLane& lane : zero) lane = {0x1, 0xabcdef};
  EXPECT_EQ(radioMapKey(zero).substr(0, 39), "radio2|000000000000000100000000" "00abcdef");
}

// The settings lane of the default settings, fed by hand: quality 1 (four bytes), adaptive,
// verticalSamples 0 (four bytes), focusRegion off.
TEST(RadioMapKey, SettingsLaneKnownBytes) {
  // Four-byte numbers go in with the least significant byte first, so quality 1 is fed as 1, 0, 0,
  // 0. The focus corners add no bytes while the region is off.
  const uint8_t bytes[] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  uint64_t fnv = 0x14650fb0739d0383ull;
  uint64_t mix = 0x9e3779b97f4a7c15ull;
  for (uint8_t b : bytes) {
    // The byte is mixed in before the multiplication; the other order would give a different hash.
    // The second hash uses its old value throughout the right-hand side.
    fnv = (fnv ^ b) * 0x100000001b3ull;
    mix ^= b + 0x9e3779b97f4a7c15ull + (mix << 6) + (mix >> 2);
  }
  const RadioMapFingerprint f = radioMapFingerprint(Project{}, RadioMapSettings{});
  EXPECT_EQ(f[4].fnv, fnv);
  EXPECT_EQ(f[4].mix, mix);
}

TEST(RadioMapKey, SignedZeroAndFocusCorners) {
  Project p;
  const std::string base = projectRadioMapKey(p, RadioMapSettings{});
  Project negativeZero = p;
  // -0.0f compares equal to 0.0f, so the key can only differ if the bits of the number are hashed.
  negativeZero.primarySource.antennaAzimuth = -0.0f;
  EXPECT_NE(projectRadioMapKey(negativeZero, RadioMapSettings{}), base);

  RadioMapSettings cornersOnly;
  cornersOnly.focusLow = {-3.0f, -3.0f};
  EXPECT_EQ(projectRadioMapKey(p, cornersOnly), base);  // ignored while the region is off
  RadioMapSettings on;
  on.focusRegion = true;
  RadioMapSettings onMoved = on;
  onMoved.focusHigh.x = 2.0f;
  EXPECT_NE(projectRadioMapKey(p, on), projectRadioMapKey(p, onMoved));

  // These five settings must stay out of the key: changing them alone still identifies the same
  // map.
  RadioMapSettings display;
  display.opacity = 0.9f;
  display.minimumDbm = -60.0f;
  display.paused = true;
  display.display = RadioMapDisplay::weakAreas;
  display.thresholdDbm = -50.0f;
  EXPECT_EQ(projectRadioMapKey(p, display), base);
  RadioMapSettings adaptiveOff;
  adaptiveOff.adaptive = false;
  EXPECT_NE(projectRadioMapKey(p, adaptiveOff), base);
}

// Moving one value between neighbouring fields must not give the same key.
TEST(RadioMapKey, TextsCarryTheirLength) {
  Project a;
  Wall w;
  w.id = "ab";
  a.walls.push_back(w);
  a.openings.push_back(Opening{"c", "ab"});
  // Run together, the ids read "ab" + "c" in one project and "a" + "bc" in the other, both "abc".
  // Only the lengths tell them apart.
  Project b = a;
  b.walls[0].id = "a";
  b.openings[0].id = "bc";
  EXPECT_NE(projectRadioMapKey(a, {}), projectRadioMapKey(b, {}));
}

TEST(RadioMapKey, IdentitySerials) {
  EXPECT_EQ(patternIdentitySerial(nullptr), 0u);
  EXPECT_EQ(regionIdentitySerial(nullptr), 0u);

  const auto shared = opaquePattern();
  Project p;
  p.primarySource.radiationPattern = shared;
  // Copying the source copies the shared pointer, so both emitters refer to one pattern object and
  // must get one serial.
  p.extraSources.push_back(p.primarySource);
  p.extraSources[0].id = "second";
  const uint64_t serial = patternIdentitySerial(shared);
  EXPECT_GT(serial, 0u);
  EXPECT_EQ(patternIdentitySerial(p.extraSources[0].radiationPattern), serial);
  const std::string key = projectRadioMapKey(p, {});
  EXPECT_EQ(projectRadioMapKey(p, {}), key);

  // A fresh copy of the same contents is another object: a new serial and a new key.
  p.extraSources[0].radiationPattern = opaquePattern();
  EXPECT_GT(patternIdentitySerial(p.extraSources[0].radiationPattern), serial);
  EXPECT_NE(projectRadioMapKey(p, {}), key);

  // A dead object's address may come back; it must not inherit the old serial.
  uint64_t dead = 0;
  {
    // This is the test's only owner of the region, so the object can die at the closing brace and
    // leave its address free for `next`.
    auto region = std::make_shared<const HybridRegion>();
    dead = regionIdentitySerial(region);
  }
  auto next = std::make_shared<const HybridRegion>();
  EXPECT_GT(regionIdentitySerial(next), dead);
  EXPECT_EQ(regionIdentitySerial(next), regionIdentitySerial(next));
}

TEST(RadioMapKey, SerialsAgreeAcrossThreads) {
  std::vector<std::shared_ptr<const AntennaPattern>> patterns;
  for (int i = 0; i < 16; ++i) patterns.push_back(opaquePattern());
  std::vector<std::vector<uint64_t>> seen(4);
  std::vector<std::thread> threads;
  // Each thread fills its own element of `seen`, which is not resized after this, so the
  // references stay valid and the results need no lock.
  for (auto& out : seen) {
    threads.emplace_back([&patterns, &out] {
      for (int round = 0; round < 50; ++round) {
        for (auto it = patterns.rbegin(); it != patterns.rend(); ++it) {
          // The earlier rounds make the threads compete for the first serial of each pattern. Only
          // the last round is recorded, 16 serials per thread in the same order.
          if (round == 49) out.push_back(patternIdentitySerial(*it));
          else patternIdentitySerial(*it);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& out : seen) EXPECT_EQ(out, seen[0]);
  std::vector<uint64_t> sorted = seen[0];
  // Sorting brings equal serials side by side, where adjacent_find would see two patterns sharing
  // one.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

TEST(RadioMapKey, ReusedKeyStorageDoesNotGrow) {
  Project p;
  std::string key;
  projectRadioMapKey(p, {}, key);
  const char* storage = key.data();
  // Another power changes the text but not its length, so the second key fits the storage of the
  // first and the data pointer must not move.
  p.primarySource.power += 1.0f;
  projectRadioMapKey(p, {}, key);
  EXPECT_EQ(key.data(), storage);
  EXPECT_EQ(key, projectRadioMapKey(p, {}));
}

}  // namespace
}  // namespace pelk
