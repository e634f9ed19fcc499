/*
 * Material tensors, Debye poles, cell records and saved field samples are read from short JSON
 * texts, to pin down what their readers fill in, refuse and preserve. Two tables drive the first
 * two tests: one pairs a text with its own check, the other a read with the message it must end
 * in. The last test sends values through text and back and compares them exactly, the cell record
 * byte for byte.
 */
#include "files/material_json.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "files/local_regions_fixture.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

using nlohmann::json;

TEST(MaterialJson, ReadsFromTheDefaultsOfEachForm) {
  struct Case {
    const char* name;
    const char* text;
    // A check function for each case lets readers with different return types share one table.
    std::function<void(const json&)> check;
  };
  const Case cases[] = {
      {"empty tensor is the identity", "{}",
       [](const json& v) { EXPECT_EQ(symmetricTensorFromJson(v), SymmetricTensor{}); }},
      {"extra diagonal entries are ignored", R"({"diagonal":[2,3,4,5],"offDiagonal":[0.5,0,1]})",
       [](const json& v) {
         // Three diagonal entries come first, then the three off-diagonal ones; the fourth
         // diagonal entry, 5, is dropped.
         EXPECT_EQ(symmetricTensorFromJson(v), (SymmetricTensor{2, 3, 4, 0.5, 0, 1}));
       }},
      {"pole without susceptibility or time", "[{}]",
       [](const json& v) {
         const std::vector<DebyePole> poles = debyePolesFromJson(v);
         // ASSERT_EQ returns from this lambda only. That is enough to keep poles[0] from being
         // read in an empty list, and the other cases still run.
         ASSERT_EQ(poles.size(), 1u);
         // An absent susceptibility is the zero tensor, while the empty object in the next case is
         // the identity. The reader must keep the two apart.
         EXPECT_EQ(poles[0].susceptibility, kZeroTensor);
         EXPECT_EQ(poles[0].tauNs, 1.0);
       }},
      {"pole with an empty susceptibility", R"([{"susceptibility":{},"tauNs":0.25}])",
       [](const json& v) {
         const DebyePole pole = debyePolesFromJson(v).at(0);
         EXPECT_EQ(pole.susceptibility, SymmetricTensor{});
         EXPECT_EQ(pole.tauNs, 0.25);
       }},
      {"cell record with only a conductor mask", R"([{"conductor":4}])",
       [](const json& v) {
         // Starting from a default record means that all members the text leaves out must read as
         // their defaults.
         VolumeCellMaterial expected;
         expected.conductor = 4;
         EXPECT_EQ(cellRecordsFromJson(v), std::vector<VolumeCellMaterial>{expected});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(json::parse(c.text));
  }
}

TEST(MaterialJson, RefusesShortArraysWrongTypesAndBadSamples) {
  const std::string vector = "Invalid saved field vector.";
  const std::string twelve = "[1,2,3,4,5,6,7,8,9,10,11,12]";
  struct Case {
    const char* name;
    // Parsing happens inside the closure too, so a malformed text would also satisfy "*". The
    // texts here must stay valid JSON for a case to test the reader.
    std::function<void()> read;
    std::string message;  // "*": any error of the JSON library
  };
  const Case cases[] = {
      {"two diagonal entries", [] { symmetricTensorFromJson(json::parse(R"({"diagonal":[2,3]})")); },
       "*"},
      {"tensor that is an array", [] { symmetricTensorFromJson(json::parse("[1,1,1]")); }, "*"},
      {"text as a time", [] { debyePolesFromJson(json::parse(R"([{"tauNs":"1"}])")); }, "*"},
      {"seven Debye triples", [] {
         // Seven triples are one fewer than debye[0] to debye[7] need. The two raw literals join
         // into a single text.
         cellRecordsFromJson(json::parse(R"([{"debye":[[0,0,0],[0,0,0],[0,0,0],[0,0,0],)"
                                         R"([0,0,0],[0,0,0],[0,0,0]]}])"));
       }, "*"},
      {"permittivity beyond single precision",
       [] { cellRecordsFromJson(json::parse(R"([{"epsilon":[1e300,1,1]}])")); }, "*"},
      {"11 numbers", [] { savedFieldSamplesFromJson(json::parse("[[1,2,3,4,5,6,7,8,9,10,11]]")); },
       vector},
      {"13 numbers",
       [] { savedFieldSamplesFromJson(json::parse("[[1,2,3,4,5,6,7,8,9,10,11,12,13]]")); },
       vector},
      {"an object of 12 members", [] {
         // This object has size 12, the right count, so the reader must also ask whether the
         // sample is an array.
         json sample = json::object();
         for (int i = 0; i < 12; ++i) sample[std::to_string(i)] = i;
         savedFieldSamplesFromJson(json::array({sample}));
       }, vector},
      {"a flag among the numbers",
       [] { savedFieldSamplesFromJson(json::parse("[[1,2,3,4,5,6,7,8,9,10,11,true]]")); }, "*"},
      {"an infinite entry", [&] {
         json samples = json::array({json::parse(twelve)});
         // JSON text cannot express infinity, so it is placed in the value after parsing.
         samples[0][7] = std::numeric_limits<double>::infinity();
         savedFieldSamplesFromJson(samples);
       }, "Nonfinite saved field."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::expectRefusal(messageOf(c.read), c.message);
  }
}

TEST(MaterialJson, RecordsComeBackBitForBit) {
  VolumeCellMaterial record;
  // 1 + 1e-7 rounds to the next float above 1, so a text with too few digits would come back as
  // exactly 1.
  record.epsilon = {4.35f, 1.0f + 1e-7f, 81.0f};
  record.sigma = {0.0f, 1e-30f, 3.3f};
  record.conductor = 5;
  record.debye[0] = {0.35f, 0.0f, 2.0f};
  // Negative zero equals zero under ==, so a lost sign shows only in the comparison by bytes.
  record.debye[7] = {-0.0f, 1e-12f, 12.5f};
  const std::string text = json::array({cellRecordToJson(record)}).dump();
  const VolumeCellMaterial back = cellRecordsFromJson(json::parse(text)).at(0);
  // memcmp looks at padding as well. A new member that leaves gaps in the record could make equal
  // records differ here.
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0) << text;

  // The zero tensor of the second pole must not come back as the identity that an empty object
  // stands for.
  const std::vector<DebyePole> poles = {{{0.1, 0.2, 0.3, 0.01, -0.02, 1e-300}, 0.0123456789},
                                        {kZeroTensor, 7.0}};
  const std::vector<DebyePole> read = debyePolesFromJson(json::parse(debyePolesToJson(poles).dump()));
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].susceptibility, poles[i].susceptibility);
    EXPECT_EQ(read[i].tauNs, poles[i].tauNs);
  }

  VolumePhasor sample;
  sample.electric = {{{0.1, -0.2}, {1e-300, 3.0}, {-4.5, 1.0 / 3.0}}};
  sample.magnetic = {{{7.0, 8.0}, {-9.0, 0.0}, {2.0 / 3.0, -1e200}}};
  const json array = json::array({savedFieldSampleToJson(sample)});
  const VolumePhasor got = savedFieldSamplesFromJson(json::parse(array.dump())).at(0);
  EXPECT_EQ(got.electric, sample.electric);
  EXPECT_EQ(got.magnetic, sample.magnetic);
  EXPECT_EQ(array[0][1], -0.2);  // Ex imaginary part second
  // Three electric components of two numbers each fill entries 0 to 5, so entry 6 is the first
  // magnetic real part.
  EXPECT_EQ(array[0][6], 7.0);   // then H
}

}  // namespace
}  // namespace pelk
