/*
 * Saved coupled regions are written into a JSON section, dumped to text and read back in three
 * steps: parsing under rules made from the text's length and the free memory, conversion, then a
 * check of the bounds. One Fixture supplies two small domains, their two regions, a sampled field
 * and a project identity, and the refusal tests edit one part of its JSON before reading it.
 * Domains and regions are paired by index, so both lists must stay equally long. Besides the
 * values and refusal sentences, the last test limits how much resident memory a refused text may
 * cost.
 */
#include "files/local_regions_json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "files/local_regions_fixture.hpp"
#include "files/nested_json.hpp"
#include "files/project_json.hpp"
#include "files/volume_grid_json.hpp"
#include "message_of.hpp"
#include "platform/sysinfo.hpp"

namespace pelk {
namespace {

using nlohmann::json;

constexpr uint64_t kGiB = 1ull << 30;

// The box starts at the domain's own origin, so region and grid agree as the bounds check demands.
// The wall name is a parameter so that the two regions of a fixture can be told apart after
// reading.
HybridRegion regionOf(const VolumeExchangeDomain& d, const std::string& wall) {
  HybridRegion r = testing::smallRegionAt(d.origin);
  r.walls = {wall};
  r.furniture = {"f1", "f2"};
  r.sourceMembers = {"tx"};
  r.sourceState = "tx 1 2";
  r.environmentState = "feedback";
  return r;
}

// Side 2 takes 2 x 2 samples, so fields, valid and unavailableReasons each need four entries in
// the same order.
ExchangeSlice sampledSlice() {
  ExchangeSlice s;
  s.low = {0.5, 0.25, 1.2};
  s.high = {1.5, 1.25, 1.2};
  s.side = 2;
  s.selectedColumn = 1;
  s.plane = SlicePlane::yz;
  s.showVolume = false;
  s.volumeOpacity = 0.35f;
  s.smooth = false;
  s.brightness = 1.5f;
  s.contrast = 0.75f;
  s.wavelength = 0.1249135242;
  s.peak = 1e9;  // not what the samples say
  s.resolved = 999;
  // The index enters the first electric real part (0.1, 0.2, 0.3, 0.4) and the first magnetic
  // imaginary part (8 to 11), so swapped samples would show. The thirds, sevenths and extreme
  // exponents compare equal afterwards only if the text carries every digit a double needs.
  for (int i = 0; i < 4; ++i) {
    VolumePhasor p;
    p.electric = {{{0.1 * (i + 1), -1.0 / 3.0}, {1e-300, 2.0}, {-4.5, 1.0 / 7.0}}};
    p.magnetic = {{{7.0, 8.0 + i}, {-9.0, 0.0}, {2.0 / 3.0, -1e200}}};
    s.fields.push_back(p);
  }
  s.fields[1].electric[0] = {100.0, 0.0};  // the largest, but unavailable
  // Entry 1 is 0, which leaves three resolved samples and keeps the 100 of sample 1 out of the
  // peak.
  s.valid = {1, 0, 1, 1};
  s.sourceId = "tx";
  s.unavailableReasons = {"", "Unavailable receiver", "", ""};
  // These are the boxes of the two fixture domains: four points a quarter metre apart span 3 x
  // 0.25 = 0.75 m on each axis.
  s.regions = {{{0.0, 0.0, 0.0}, {0.75, 0.75, 0.75}}, {{2.0, 0.0, 0.0}, {2.75, 0.75, 0.75}}};
  return s;
}

// Members are initialised in the order of their declaration. The regions are built from the
// domains, so domains must stay declared before them.
struct Fixture {
  std::vector<SharedExchangeDomain> domains = {
      shareExchangeDomain(testing::smallDomainAt({0.0, 0.0, 0.0})),
      shareExchangeDomain(testing::smallDomainAt({2.0, 0.0, 0.0}))};
  std::vector<HybridRegion> regions = {regionOf(*domains[0], "w1"), regionOf(*domains[1], "w2")};
  ExchangeSlice field = sampledSlice();
  std::string identity = projectToJson(Project{});

  // Each call builds a new section with all its parts, field and identity included, so a test may
  // edit the result freely.
  json local() const {
    json o = json::object();
    putSavedLocalRegions(o, domains, regions, &field, identity);
    return o;
  }
};

// An exception from any of the three steps leaves this function, so a caller tells them apart only
// by the sentence. The default of 64 GiB is far above what the small grids need, which keeps free
// memory from being the reason for a refusal.
SavedLocalRegions readText(const std::string& text, uint64_t available = 64 * kGiB) {
  json local = parseJsonInput(text, savedLocalInputRules(text.size(), available));
  SavedLocalRegions saved = savedLocalRegionsFromJson(local, available);
  checkSavedRegionBounds(saved);
  return saved;
}

// Values are compared with exact equality, because a dumped double parses back to the same value.
// Only peak and resolved are expected to differ from what was written.
TEST(SavedLocalRegions, EveryRecordComesBack) {
  const Fixture f;
  const SavedLocalRegions r = readText(f.local().dump());
  // A wrong count must end the test here, since the loop indexes r.domains without a check. The
  // later ASSERT lines guard the optional field and its samples in the same way.
  ASSERT_EQ(r.domains.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(r.domains[i]->origin, f.domains[i]->origin);
    EXPECT_EQ(r.domains[i]->grid.cells, f.domains[i]->grid.cells);
    EXPECT_EQ(r.domains[i]->grid.size, f.domains[i]->grid.size);
    const HybridRegion& a = f.regions[i];
    const HybridRegion& b = r.regions.at(i);
    EXPECT_EQ(b.low, a.low);
    EXPECT_EQ(b.high, a.high);
    EXPECT_EQ(b.geometryState, a.geometryState);
    EXPECT_EQ(b.walls, a.walls);
    EXPECT_EQ(b.furniture, a.furniture);
    EXPECT_EQ(b.sourceMembers, a.sourceMembers);
    EXPECT_EQ(b.sourceState, a.sourceState);
    EXPECT_EQ(b.environmentState, a.environmentState);
  }
  ASSERT_TRUE(r.field.has_value());
  const ExchangeSlice& a = f.field;
  const ExchangeSlice& b = *r.field;
  EXPECT_EQ(b.low, a.low);
  EXPECT_EQ(b.high, a.high);
  EXPECT_EQ(b.side, a.side);
  EXPECT_EQ(b.layers, a.layers);
  EXPECT_EQ(b.selectedLayer, a.selectedLayer);
  EXPECT_EQ(b.showVolume, a.showVolume);
  EXPECT_EQ(b.volumeOpacity, a.volumeOpacity);
  EXPECT_EQ(b.smooth, a.smooth);
  EXPECT_EQ(b.brightness, a.brightness);
  EXPECT_EQ(b.contrast, a.contrast);
  EXPECT_EQ(b.plane, a.plane);
  EXPECT_EQ(b.selectedColumn, a.selectedColumn);
  EXPECT_EQ(b.wavelength, a.wavelength);
  ASSERT_EQ(b.fields.size(), a.fields.size());
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    EXPECT_EQ(b.fields[i].electric, a.fields[i].electric);
    EXPECT_EQ(b.fields[i].magnetic, a.fields[i].magnetic);
  }
  EXPECT_EQ(b.valid, a.valid);
  EXPECT_EQ(b.sourceId, a.sourceId);
  EXPECT_EQ(b.unavailableReasons, a.unavailableReasons);
  ASSERT_EQ(b.regions.size(), 2u);
  EXPECT_EQ(b.regions[1].high, a.regions[1].high);
  // Counted from the samples, whatever the file said.
  EXPECT_EQ(b.resolved, 3u);
  // Sample 1 has the larger amplitude but is masked out, so the peak must be that of sample 3, not
  // the 1e9 written in the file.
  EXPECT_EQ(b.peak, exchangeFieldMagnitude(a.fields[3]));
  EXPECT_EQ(r.identity, f.identity);
}

TEST(SavedLocalRegions, WithoutFieldAndWithDefaultedRegionMembers) {
  Fixture f;
  json local = json::object();
  // Without a field the writer leaves out the identity too. The reader asks for one only beside a
  // field, as the refusal of a field without identity shows.
  putSavedLocalRegions(local, f.domains, f.regions, nullptr, "");
  EXPECT_FALSE(local.contains("field") || local.contains("identity"));
  // Both members go from region 0 alone, so region 1 must still come back with its own wall.
  // hybridRegionFromJson by itself refuses a region without walls; the tolerance belongs to the
  // reader of the whole section.
  local["regions"][0].erase("walls");
  local["regions"][0].erase("environmentState");
  const SavedLocalRegions r = readText(local.dump());
  EXPECT_FALSE(r.field.has_value());
  EXPECT_TRUE(r.regions.at(0).walls.empty());
  EXPECT_EQ(r.regions.at(0).environmentState, "");
  EXPECT_EQ(r.regions.at(1).walls, std::vector<std::string>{"w2"});
}

// Saved grids are held for the studies of a build's grid: the free memory must take what a build
// of their size takes, or they are refused with the build's sentence before any is built.
TEST(SavedLocalRegions, GridsMustFitTheMemoryOfABuildOfTheirSize) {
  const json local = Fixture().local();
  // Two grids of 64 points make 128 points, each charged at the working bytes of a build and not
  // at the smaller size of its stored lists.
  const uint64_t points = 2 * 4 * 4 * 4;
  const uint64_t needed = kWorkingBytesPerGridPoint * points;
  struct Case {
    const char* name;
    uint64_t available;
    std::string message;
  };
  // Only the share kUsableMemoryShare of the free memory counts, so the limit lies at needed /
  // kUsableMemoryShare. The 64 bytes on either side keep both cases clear of rounding in that
  // division.
  const Case cases[] = {
      {"a build's memory free", uint64_t(double(needed) / kUsableMemoryShare) + 64, ""},
      {"just less", uint64_t(double(needed) / kUsableMemoryShare) - 64, kRegionNeedsMoreMemory},
      {"enough for the grids' own lists alone", needed / 2, kRegionNeedsMoreMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json copy = local;
    // The converter is called without the parse step, whose rules take the available memory as
    // well, so the sentence compared is the converter's own.
    EXPECT_EQ(messageOf([&] { savedLocalRegionsFromJson(copy, c.available); }), c.message);
  }
}

TEST(SavedLocalRegions, RefusalsOfTheSection) {
  const std::string cache = "Invalid saved local field cache.";
  const std::string bounds = "Invalid saved field bounds.";
  const std::string far = "Saved local region lies beyond 1000 m.";
  // Neighbouring cases bracket a limit. The true corner is 0.75: 0.750005 passes and 0.75002 is
  // refused, so the tolerance lies between 0.000005 and 0.00002 m. In the same way 128 walls pass
  // and 129 do not.
  const testing::JsonRefusalCase cases[] = {
      {"five domains", [](json& o) {
         // Three copies on top of two make five domains beside two regions. The count has to be
         // checked before the lists are compared, or the mismatch sentence would come instead.
         for (int i = 0; i < 3; ++i) o["domains"].push_back(o["domains"][0]);
       }, "Too many saved local regions."},
      {"two domains, one region", [](json& o) { o["regions"].erase(1); },
       "Saved region metadata mismatch."},
      {"a high corner 0.00002 m off", [](json& o) { o["regions"][1]["high"][2] = 0.75002; },
       "Saved region bounds disagree with its grid."},
      {"a high corner 0.000005 m off", [](json& o) { o["regions"][1]["high"][2] = 0.750005; },
       ""},
      {"a region at 1001 m", [](json& o) { o["regions"][0]["low"][0] = 1001.0; }, far},
      {"a grid at 1e300 m", [](json& o) { o["domains"][1]["origin"][2] = 1e300; }, far},
      {"two grids over the budget together", [](json& o) {
         // Each grid now claims 384 x 384 x 200 = 29,491,200 points while its cells stay those of
         // a 4 x 4 x 4 grid. The expected sentence therefore needs the budget check to run before
         // cells are compared with the size.
         for (json& d : o["domains"]) d["size"] = {384, 384, 200};
       }, "Saved local regions exceed total budget."},
      {"grids over the memory free", [](json&) {}, "Saved local regions exceed available memory.",
       16000},
      {"a region of 128 walls", [](json& o) {
         o["regions"][0]["walls"] = std::vector<std::string>(128, "w1");
       }, ""},
      {"a region of 129 walls", [](json& o) {
         o["regions"][0]["walls"] = std::vector<std::string>(129, "w1");
       }, kRegionListTooLong},
      {"a region of 257 objects", [](json& o) {
         o["regions"][1]["furniture"] = std::vector<std::string>(257, "f1");
       }, kRegionListTooLong},
      {"a region of nine emitters", [](json& o) {
         o["regions"][1]["sourceMembers"] = std::vector<std::string>(9, "tx");
       }, kRegionListTooLong},
      {"a wall named by 129 bytes", [](json& o) {
         o["regions"][0]["walls"][0] = std::string(129, 'w');
       }, kRegionNameTooLong},
      {"a wall list that is a text", [](json& o) { o["regions"][0]["walls"] = "w1"; }, "*"},
      {"31 samples for 4 x 4 x 2", [](json& o) {
         // Side 4 with two layers asks for 4 x 4 x 2 = 32 samples. Samples and mask are both
         // brought to 31, so they agree with each other and not with the product.
         o["field"]["side"] = 4;
         o["field"]["layers"] = 2;
         json& fields = o["field"]["fields"];
         while (fields.size() < 31) fields.push_back(fields[0]);
         o["field"]["valid"] = std::vector<int>(31, 1);
       }, cache},
      {"no samples", [](json& o) { o["field"].erase("fields"); }, cache},
      {"a section plane 3", [](json& o) { o["field"]["plane"] = 3; }, cache},
      {"40000 samples", [](json& o) {
         // A real list of 40,000 samples stands beside a side of 2, which takes four.
         json& fields = o["field"]["fields"];
         while (fields.size() < 40000) fields.push_back(fields[0]);
       }, cache},
      {"a sample of 11 numbers", [](json& o) { o["field"]["fields"][2].erase(11); },
       "Invalid saved field vector."},
      {"samples whose amplitude overflows", [](json& o) {
         // Each 1e308 is finite and passes as a number, but its square is beyond the range of a
         // double. Checking the entries alone would not catch it; the computed amplitude has to be
         // looked at.
         for (int i = 0; i < 6; ++i) o["field"]["fields"][0][i] = 1e308;
       }, "Nonfinite saved field."},
      {"a mask value of 256", [](json& o) { o["field"]["valid"][0] = 256; },
       "Invalid saved field mask."},
      {"a field far away", [](json& o) { o["field"]["low"][0] = -1e300; }, bounds},
      {"a field region box at 1001 m", [](json& o) { o["field"]["regions"][1][1][0] = 1001.0; },
       bounds},
      {"a field without identity", [](json& o) { o.erase("identity"); }, "*"},
      {"an identity that is no project", [](json& o) { o["identity"] = "{}"; }, "*"},
  };
  for (const testing::JsonRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The change edits in place, so each case starts from a new section. The result goes through
    // text again, which puts the parse rules to the test as well.
    json o = Fixture().local();
    c.change(o);
    testing::expectRefusal(messageOf([&] { readText(o.dump(), c.available); }), c.message);
  }
}

// Small texts that claim much: refused before anything of that size is made.
TEST(SavedLocalRegions, HostileClaimsAreRefusedWithLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer keeps freed memory";
#endif
  const json grid = volumeGridToJson(testing::smallDomainAt({0.0, 0.0, 0.0}));
  json region = json::object();
  region["low"] = {0.0, 0.0, 0.0};
  region["high"] = {0.75, 0.75, 0.75};
  // Turns one grid and one region box, after the change, into text. A claim of 2048 points a side,
  // 8,589,934,592 in all, thus fits in a small string.
  auto section = [&](std::function<void(json&)> change) {
    json o = {{"domains", {grid}}, {"regions", {region}}};
    change(o);
    return o.dump();
  };
  const std::string texts[] = {
      section([](json& o) { o["domains"][0]["size"] = {2048, 2048, 2048}; }),
      section([](json& o) {
        // The region is doubled along with the grid so that the two counts still agree and the
        // claimed size is what is left to refuse.
        o["domains"].push_back(o["domains"][0]);
        o["regions"].push_back(o["regions"][0]);
        for (json& d : o["domains"]) d["size"] = {384, 384, 200};
      }),
      section([](json& o) { o["domains"][0]["origin"] = {1e300, 1e300, 1e300}; }),
      section([](json& o) { o["regions"][0]["high"][0] = 1001.0; }),
      section([](json& o) {
        // 96 x 96 x 64 claims 589,824 samples while the list is empty, so nothing may be reserved
        // from the claim alone.
        o["field"] = {{"side", 96}, {"layers", 64}, {"fields", json::array()}};
        o["identity"] = "";
      }),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 120));
    // The temporary stream is closed at the end of this statement, so the reset is written before
    // the first measurement.
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts from what is resident
    const ProcessMemory before = processMemory();
    EXPECT_NE(messageOf([&] { readText(text, systemMemory().availableBytes); }), "");
    const uint64_t peak = processMemory().peakResidentBytes;
    // Where the reset has no effect the old peak is still reported. Counting from the resident
    // size alone would then charge earlier growth to this text.
    const uint64_t start = std::max(before.residentBytes, before.peakResidentBytes);
    // The values are unsigned, so a peak below the start must be caught before subtracting or the
    // difference would wrap. The limit is 32 MiB.
    EXPECT_LT(peak > start ? peak - start : 0, 32ull << 20);
  }
}

}  // namespace
}  // namespace pelk
