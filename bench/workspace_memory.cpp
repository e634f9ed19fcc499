// Memory and interface time of a project whose workspace keeps a large value as read:
// bench_workspace_memory [MiB] [kind]
// kind: "field" (a combined field of 12-number samples kept in "local", the default), "short"
// (one list of short numbers such as 0.5 kept in "guide"), "guide" (the same, with a guided-field
// setting changed after the open, so that the section is written anew), "unknown" (the same
// list as a member of "local" that the program does not know), "indices" (a saved
// local-region grid whose "indices" list holds one small integer per cell), "walls" (a saved
// region whose wall list holds millions of names) or "grid" (one valid saved grid of N^3 cells
// of one material, N the first argument instead of a size).
// Each step runs in a fresh child process and prints its time and its peak resident memory
// (VmHWM, reset before the step) above that of the App before the file was opened, which
// counts what the opened project holds as well as what the step adds:
//   open      openWorkspace of the file;
//   save      saveProjectAs over the file (previous version to the recovery store, ".bak");
//   recovery  automatic recovery copies of the modified project, frame by frame (16 ms apart),
//             with the longest interface frame.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/app_workspace.hpp"
#include "bench_timing.hpp"
#include "files/builtin_projects.hpp"
#include "files/nested_json.hpp"
#include "files/project_json.hpp"
#include "files/volume_grid_json.hpp"
#include "platform/process.hpp"
#include "platform/sysinfo.hpp"

namespace {

using namespace pelk;
namespace fs = std::filesystem;
using nlohmann::json;

// The project of the apartment sample with a workspace whose "local" member holds `mib` MiB of
// one large array (for "grid", a grid of that side), written as the program writes its files.
std::string largeWorkspaceProject(std::size_t mib, const std::string& kind) {
  const std::size_t bytes = mib << 20;
  App app;
  json workspace = workspaceToJson(app);
  json& local = workspace["local"];
  std::string filler;
  if (kind == "short" || kind == "guide" || kind == "unknown") {
    std::string values = "[";
    for (std::size_t i = 0; values.size() < bytes; ++i) values += i % 2 ? "0.5," : "1.5,";
    values.back() = ']';
    filler = values;
    (kind == "unknown" ? local : workspace["guide"])["history"] = "@";
  } else if (kind == "walls" || kind == "grid") {
    const int32_t side = kind == "grid" ? int32_t(mib) : 4;
    VolumeExchangeDomain domain;
    domain.grid = makeVolumeGrid({side, side, side}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
    HybridRegion region;
    region.high = glm::dvec3(0.01 * double(side - 1));
    region.geometryState = "[]";
    local["domains"] = json::array({volumeGridToJson(domain)});
    local["regions"] = json::array({hybridRegionToJson(region)});
    if (kind == "walls") {
      std::string names = "[";
      for (std::size_t i = 0; names.size() < bytes; ++i) names += fmt::format("\"w{}\",", i % 10);
      names.back() = ']';
      filler = names;
      local["regions"][0]["walls"] = "@";
    }
  } else if (kind == "indices") {
    // One grid; its cell list alone fills the file.
    local["domains"] = json::array({json::object()});
    local["regions"] = json::array({json::object()});
    std::string indices = "[";
    for (std::size_t i = 0; indices.size() < bytes; ++i) indices += (i % 7 == 0 ? "1," : "0,");
    indices.back() = ']';
    filler = indices;
    local["domains"][0]["indices"] = "@";
  } else {
    std::string samples = "[";
    for (std::size_t i = 0; samples.size() < bytes; ++i) {
      samples += '[';
      for (int k = 0; k < 12; ++k) {
        samples += fmt::format("{}", double(float(0.001 * double((i * 12 + k) % 9973) - 4.5)));
        samples += k == 11 ? "]," : ",";
      }
    }
    samples.back() = ']';
    filler = samples;
    local["field"] = {{"fields", "@"}};
  }
  std::string text = projectToJson(apartmentSample());
  text.pop_back();
  std::string workspaceText = workspace.dump();
  if (const std::size_t mark = workspaceText.find("\"@\""); mark != std::string::npos)
    workspaceText.replace(mark, 3, filler);
  return text + ",\"workspace\":" + workspaceText + "}";
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Step {
  std::uint64_t baseBytes = 0;  // the App before the file was opened
  std::chrono::steady_clock::time_point start;
};

Step beginStep(std::uint64_t baseBytes) {
  resetPeak();
  return {baseBytes, std::chrono::steady_clock::now()};
}

void report(const char* step, const Step& s, double fileMiB, const std::string& more = "") {
  const double ms = since(s.start);
  const std::uint64_t peak = processMemory().peakResidentBytes;
  const double above = peak > s.baseBytes ? double(peak - s.baseBytes) / 1048576.0 : 0.0;
  fmt::print("  {:<9} {:>8.0f} ms, peak {:>6.0f} MiB ({:.1f} x file){}\n", step, ms, above,
             above / fileMiB, more);
}

int runStep(const std::string& step, const fs::path& path, bool changeGuide) {
  const double fileMiB = double(fs::file_size(path)) / 1048576.0;
  App app;
  const fs::path recovery = path.parent_path() / "pelk-bench-recovery";
  const std::uint64_t base = processMemory().residentBytes;
  Step s = beginStep(base);
  try {
    openWorkspace(app, path);
  } catch (const std::exception& refused) {
    if (step == "open") report("open", s, fileMiB, fmt::format(", refused: {}", refused.what()));
    return 0;
  }
  if (step == "open") {
    report("open", s, fileMiB);
    return 0;
  }
  if (changeGuide)
    app.guidedField.quality = app.guidedField.quality == GuideDetail::quickPreview
                                  ? GuideDetail::balanced
                                  : GuideDetail::quickPreview;
  setRecoveryDirectory(app.recovery, recovery);
  if (step == "save") {
    s = beginStep(base);
    const bool saved = saveProjectAs(app, path);
    report("save", s, fileMiB, saved ? "" : ", failed: " + app.mainWindow.status);
    return saved ? 0 : 1;
  }
  app.document.modified = true;
  s = beginStep(base);
  double longest = 0.0;
  int frames = 0;
  // Every frame asks for a copy as if a minute had passed; the copy is written once.
  while (app.recovery.recoveryFingerprint.empty() && app.recovery.recoveryMessage.empty() &&
         frames < 100000) {
    const auto frameStart = std::chrono::steady_clock::now();
    app.recovery.lastRecoveryCheck = -1.0e9;
    tickRecovery(app, false);
    longest = std::max(longest, since(frameStart));
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  report(
      "recovery", s, fileMiB,
      fmt::format(
          ", longest frame {:.1f} ms over {} frames{}", longest, frames,
          app.recovery.recoveryMessage.empty() ? "" : ", failed: " + app.recovery.recoveryMessage));
  fs::remove_all(recovery);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--step")
    return runStep(argv[2], argv[3], std::string(argv[4]) == "guide");
  const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 64;
  const std::string kind = argc > 2 ? argv[2] : "field";
  const fs::path path = fs::temp_directory_path() / "pelk-bench-workspace.pelk";
  std::ofstream(path, std::ios::binary) << largeWorkspaceProject(mib, kind);
  fmt::print("{} {} project, kept workspace array of kind \"{}\": {:.1f} MiB file\n", mib,
             kind == "grid" ? "side" : "MiB", kind,
             double(fs::file_size(path)) / 1048576.0);
  std::fflush(stdout);
  int result = 0;
  for (const char* step : {"open", "save", "recovery"}) {
    const ChildResult child =
        runChildProcess({"/proc/self/exe", "--step", step, path.string(), kind}, 3600);
    if (!child.exited || child.exitCode != 0) result = 1;
  }
  fs::remove(path);
  fs::remove(fs::path(path.string() + ".bak"));
  return result;
}
