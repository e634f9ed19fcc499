#pragma once
// Two builds of the studies bench side by side: the one given (before) and this one (after) run
// in turn, three times each, and the medians of each study's share of the engine and wall time
// are printed side by side. A study's figures are those of the way its build's App steps it: on
// the frame (the before build's scattering capture, curved illumination and coupling) or in
// batches off the frame, with the image shown where the window shows the study's field. The wall
// time of a settling study is that of 1000 of its steps at the rate measured; that of the guided
// field and the coupled regions is the run's own.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.hpp"
#include "platform/process.hpp"

#include "bench_timing.hpp"

namespace pelk {

// What one run of a studies bench printed of one study: its rate and share each way it was
// timed, and the run's wall time where it has one.
struct StudyRun {
  std::map<std::string, std::array<double, 2>> ways;  // Mcell/s and % of the engine
  double wall = 0.0;                                  // s
};

struct StudiesRun {
  std::map<std::string, StudyRun> studies;
  std::map<std::string, double> cells;  // "plain", "pulse", "cpml"
  std::vector<std::string> loads;
};

// The number that follows `after` in `line`, if any.
inline std::optional<double> numberAfter(std::string_view line, std::string_view after) {
  const size_t at = line.find(after);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + after.size());
  double value = 0.0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

// The rate and share of a way of stepping ("on the frame", "off the frame", "off the frame with
// its image shown", "as the frames drive it") printed as "<way> X Mcell/s (Y % of the engine".
inline void readWay(std::string_view line, std::string_view way, StudyRun& study) {
  const std::string key = std::string(way) + " ";
  const size_t at = line.find(key);
  if (at == std::string_view::npos) return;
  const std::string_view rest = line.substr(at);
  const std::optional<double> rate = numberAfter(rest, key);
  const std::optional<double> share = numberAfter(rest, "Mcell/s (");
  if (rate && share) study.ways[std::string(way)] = {*rate, *share};
}

inline StudiesRun readStudiesRun(const std::string& path) {
  StudiesRun run;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::string_view text = line;
    if (text.starts_with("grid ")) {
      if (const auto cells = numberAfter(text, "(")) run.cells["plain"] = *cells;
    } else if (text.starts_with("under CPML: ")) {
      if (const auto cells = numberAfter(text, "under CPML: ")) run.cells["cpml"] = *cells;
    } else if (text.starts_with("pulse comparison: ") && text.find(" steps a run") != text.npos) {
      if (const auto cells = numberAfter(text, "pulse comparison: ")) run.cells["pulse"] = *cells;
    }
    if (const size_t load = text.find("load average "); load != text.npos)
      run.loads.emplace_back(text.substr(load + 13));
    const size_t colon = text.find(": ");
    if (colon == text.npos) continue;
    StudyRun& study = run.studies[std::string(text.substr(0, colon))];
    const std::string_view rest = text.substr(colon + 2);
    if (rest.starts_with("on the frame ")) {
      readWay(rest, "on the frame", study);
      readWay(rest, "off the frame", study);
    } else if (rest.starts_with("off the frame with its image shown ")) {
      readWay(rest, "off the frame with its image shown", study);
    } else if (rest.starts_with("as the frames drive it ")) {
      readWay(rest, "as the frames drive it", study);
      if (const auto wall = numberAfter(rest, "Mcell/s on its grids), ")) study.wall = *wall;
    }
  }
  return run;
}

// The studies as the table lists them: name, the grid of their steps, and whether the before
// build's App steps them on the frame.
struct ComparedStudy {
  const char* name;
  const char* cells;  // null: the run's own wall time
  bool beforeOnFrame;
};
constexpr ComparedStudy kComparedStudies[] = {
    {"pattern capture", "plain", false},     {"building feedback solve", "plain", false},
    {"receive", "plain", false},             {"pulse comparison", "pulse", false},
    {"coupling", "plain", true},             {"scattering capture", "cpml", true},
    {"curved illumination", "cpml", true},   {"guided field", nullptr, false},
    {"coupled regions", nullptr, false},
};

// The share (%) and wall time (s) of a study in one run, as its build's App steps it.
inline std::optional<std::array<double, 2>> comparedFigures(const StudiesRun& run,
                                                            const ComparedStudy& s, bool before) {
  const auto found = run.studies.find(s.name);
  if (found == run.studies.end()) return std::nullopt;
  const StudyRun& study = found->second;
  std::vector<std::string> ways;
  if (!s.cells) {
    ways = {"as the frames drive it"};
  } else if (before && s.beforeOnFrame) {
    ways = {"on the frame"};
  } else {
    ways = {"off the frame with its image shown", "off the frame"};
  }
  for (const std::string& way : ways) {
    const auto figures = study.ways.find(way);
    if (figures == study.ways.end()) continue;
    const auto [rate, share] = figures->second;
    if (!s.cells) return std::array<double, 2>{share, study.wall};
    const auto cells = run.cells.find(s.cells);
    if (cells == run.cells.end() || !(rate > 0.0)) return std::nullopt;
    return std::array<double, 2>{share, 1000.0 * cells->second / (rate * 1e6)};
  }
  return std::nullopt;
}

// Runs `before` and this bench (`after`, with `arguments`) in turn `rounds` times each and prints
// the medians side by side; false when a run failed.
inline bool compareStudiesBenches(const std::string& before, const std::string& after,
                                  const std::vector<std::string>& arguments, int rounds) {
  const PrivateFolder folder("pelk-studies-bench-", "No folder for the benches' figures");
  std::array<std::vector<StudiesRun>, 2> runs;
  for (int round = 0; round < rounds; ++round)
    for (int build = 0; build < 2; ++build) {
      std::vector<std::string> argv{build == 0 ? before : after};
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      const std::string output = (folder.path / fmt::format("{}-{}.txt", build, round)).string();
      fmt::print("round {} of {}, {} build, load average {}\n", round + 1, rounds,
                 build == 0 ? "before" : "after", loadAverage());
      std::fflush(stdout);
      const ChildResult r = runChildProcess(argv, 7200.0, output);
      if (!r.exited || r.exitCode != 0) {
        fmt::print("the {} build's bench failed\n", build == 0 ? "before" : "after");
        return false;
      }
      runs[size_t(build)].push_back(readStudiesRun(output));
      // The run's own lines, for what the table leaves out.
      std::ifstream in(output);
      for (std::string line; std::getline(in, line);) fmt::print("  {}\n", line);
    }
  fmt::print("load average {} at the end\n", loadAverage());
  fmt::print("\nmedians of {} runs of each build, in turn; share of the engine's own rate on the "
             "same grid, and wall time (1000 steps of a settling study, the run of the guided "
             "field and the coupled regions)\n",
             rounds);
  fmt::print("{:<26} {:>10} {:>10} {:>12} {:>12}\n", "study", "share then", "share now",
             "wall then", "wall now");
  for (const ComparedStudy& s : kComparedStudies) {
    std::array<std::array<std::vector<double>, 2>, 2> figures;  // [build][share, wall]
    for (int build = 0; build < 2; ++build)
      for (const StudiesRun& run : runs[size_t(build)])
        if (const auto f = comparedFigures(run, s, build == 0))
          for (int k = 0; k < 2; ++k) figures[size_t(build)][size_t(k)].push_back((*f)[size_t(k)]);
    const auto shown = [&](int build, int k, const char* unit) {
      const std::vector<double>& v = figures[size_t(build)][size_t(k)];
      return v.empty() ? std::string("-") : fmt::format("{:.1f}{}", median(v), unit);
    };
    fmt::print("{:<26} {:>10} {:>10} {:>12} {:>12}\n", s.name, shown(0, 0, " %"),
               shown(1, 0, " %"), shown(0, 1, " s"), shown(1, 1, " s"));
  }
  for (int build = 0; build < 2; ++build)
    for (size_t round = 0; round < runs[size_t(build)].size(); ++round) {
      std::string loads;
      for (const std::string& l : runs[size_t(build)][round].loads) loads += " | " + l;
      fmt::print("{} build, run {}: load average{}\n", build == 0 ? "before" : "after", round + 1,
                 loads);
    }
  return true;
}

}  // namespace pelk
