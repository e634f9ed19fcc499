// Peak memory of reading a large project file: bench_project_read [MiB] [kind]
// kind: "patterns" (a valid project whose bulk is embedded antenna patterns, the largest thing a
// valid project holds, and a floor-plan text in its workspace), "notes" (one member of many small objects, refused after reading) or
// "unknown" (an ignored member of many empty arrays). Prints the file size and the peak resident
// memory of the read alone (VmHWM, reset after the file was written).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/core.h>

#include "files/project_document.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "model/project.hpp"
#include "model/antenna_pattern.hpp"
#include "platform/process.hpp"
#include "platform/sysinfo.hpp"

namespace {

using namespace pelk;

// A far-field grid at the largest size, every value a full-precision double.
std::shared_ptr<const AntennaPattern> largePattern(const Source& source, int seed) {
  AntennaPatternData data;
  data.polarIntervals = kMaxPolarIntervals;
  data.azimuthSamples = kMaxAzimuthSamples;
  data.frequencyGHz = source.frequency;
  data.phaseCenter = {source.pos.x, source.pos.y, source.height};
  data.kind = "measured";
  data.label = "bench";
  data.reference = "bench";
  for (std::uint32_t i = 0; i <= data.polarIntervals; ++i)
    for (std::uint32_t j = 0; j < data.azimuthSamples; ++j) {
      const double theta = i * M_PI / data.polarIntervals;
      const double phi = j * 2.0 * M_PI / data.azimuthSamples;
      // Transverse: a theta part and a phi part, both vanishing at the poles.
      const std::complex<double> a(std::sin(theta) * std::cos(phi + seed), 0.1 * std::sin(theta));
      const std::complex<double> b(0.3 * std::sin(theta) * std::sin(phi), 0.05 * std::sin(theta) * phi);
      data.fields.push_back({a * (std::cos(theta) * std::cos(phi)) - b * std::sin(phi),
                             a * (std::cos(theta) * std::sin(phi)) + b * std::cos(phi),
                             -a * std::sin(theta)});
    }
  return std::make_shared<const AntennaPattern>(std::move(data), 5.0);
}

// Embedded patterns while they fit, then a workspace whose floor-plan text fills the rest.
std::string patternProject(std::size_t targetBytes) {
  Project p;
  p.polarizedAntennas = true;
  std::string text = projectToJson(p);
  for (int count = 1; count <= kMaxEmitters; ++count) {
    Project more = p;
    if (count > 1) {
      Source extra;
      extra.id = fmt::format("router-{}", count);
      extra.pos = {1.0f + count, 3.0f};
      more.extraSources.push_back(extra);
    }
    Source& added = more.emitter(count - 1);
    added.radiationPattern = largePattern(added, count);
    std::string longer = projectToJson(more);
    if (longer.size() > targetBytes) break;
    p = std::move(more);
    text = std::move(longer);
  }
  const std::string start = R"(,"workspace":{"tracing":{"encoded":")", end = R"("}}})";
  text.pop_back();
  text += start;
  text.append(targetBytes - std::min(targetBytes, text.size() + end.size()), 'a');
  return text + end;
}

// The valid project with one more member of `element` repeated up to the target size.
std::string paddedProject(std::size_t targetBytes, const std::string& member, const std::string& element) {
  std::string text = projectToJson(Project{});
  text.pop_back();
  text += ",\"" + member + "\":[";
  while (text.size() < targetBytes) text += element + ",";
  text.back() = ']';
  text += '}';
  return text;
}

// Reads the file in this process, which did nothing before: its peak is the read's.
int readAndReport(const std::string& kind, const std::filesystem::path& path) {
  const double fileMiB = double(std::filesystem::file_size(path)) / (1 << 20);
  const std::uint64_t before = processMemory().residentBytes;
  const auto start = std::chrono::steady_clock::now();
  std::string outcome = "loaded";
  try {
    ProjectDocument document = readProjectDocument(path);
  } catch (const std::exception& e) {
    outcome = e.what();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t peak = processMemory().peakResidentBytes;
  fmt::print("{}: file {:.1f} MiB, read in {:.2f} s, peak {:.0f} MiB ({:.1f} x file above the {:.0f} MiB at start), {}\n",
             kind, fileMiB, seconds, peak / 1048576.0, (peak - before) / 1048576.0 / fileMiB,
             before / 1048576.0, outcome.substr(0, 80));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--read") return readAndReport(argv[2], argv[3]);
  const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 64;
  const std::string kind = argc > 2 ? argv[2] : "patterns";
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "pelk-bench-read.pelk";
  {
    std::string text;
    const std::size_t target = mib << 20;
    if (kind == "patterns") text = patternProject(target);
    else if (kind == "notes")
      text = paddedProject(target, "notes", R"({"id":"n","pos":[1.0,2.0],"room":false,"text":"x"})");
    else text = paddedProject(target, "unusedMember", "[]");
    std::ofstream(path, std::ios::binary) << text;
  }
  const ChildResult child = runChildProcess({"/proc/self/exe", "--read", kind, path.string()}, 3600);
  std::filesystem::remove(path);
  return child.exited ? child.exitCode : 1;
}
