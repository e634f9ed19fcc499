#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/held_json.hpp"

namespace pelk {

// One entry of a sample library's "catalog.json".
struct SampleInfo {
  std::string id;
  std::string title;
  std::string category;
  std::string description;
  std::string hint;
  std::string mode;
  std::filesystem::path file;  // the library folder joined with the entry's file name
  HeldJson options;            // the recipe parameters, as written
};

// The twelve recipe modes a sample may name.
bool isSampleMode(std::string_view mode);

// The entries of folder/"catalog.json" in catalogue order; throws on any failure, returning
// nothing partially.
std::vector<SampleInfo> loadSampleCatalog(const std::filesystem::path& folder);

// The point list under `key` of the entry's options; empty when the key is missing.
std::vector<std::pair<float, float>> readSamplePoints(const SampleInfo& sample,
                                                      std::string_view key);

}  // namespace pelk
