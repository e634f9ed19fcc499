// The pulse comparison's JSON report. Every object's members come out in byte order of their
// names (the sorted object of the JSON library), numbers in their shortest exact form.
#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/safe_file.hpp"
#include "solver/pulse_comparison_report.hpp"

namespace pelk {
namespace {

using Json = nlohmann::json;

constexpr const char* kScope =
    "Frozen sampled numerical diagnostic, not an accuracy certificate or full replay manifest.";
// Indexed by position in a run's face array, so the order here must follow the order of that
// array.
constexpr const char* kFaceNames[6] = {"-X", "+X", "-Y", "+Y", "-Z", "+Z"};
// Indexed by the numeric value of `PulseComparisonMode`; reordering either one would mislabel
// reports.
constexpr const char* kModeNames[3] = {"domain_size", "absorber_thickness", "observation_time"};

Json pulseTraceComparisonJson(const PulseTraceComparison& c) {
  return {{"aggregate", c.aggregate},
          {"unassessed_probes", c.unassessedProbes},
          {"worst_probe", c.worstProbe}};
}

// Comparing with zero turns the flags into JSON booleans instead of numbers.
Json faceJson(const VolumeBoundaryFace& f, int index) {
  return {{"active", f.absorbing != 0},     {"anisotropic", f.directional != 0},
          {"conductor", f.metal != 0},      {"dispersive", f.dispersive != 0},
          {"face", kFaceNames[index]},      {"material", f.material != 0},
          {"normal_variation", f.changing != 0}};
}

}  // namespace

// Only formats what the record holds and does not ask whether the comparison has finished;
// `reportJson` makes that check before calling it.
std::string pulseComparisonReport(const PulseComparison& p) {
  const bool timeMode = p.mode == PulseComparisonMode::ObservationTime;
  // Explicit arrays here and below keep an empty list as [] where a default JSON value would be
  // written as null.
  Json runs = Json::array();
  for (int k = 0; k < 3; ++k) {
    Json faces = Json::array();
    for (int f = 0; f < 6; ++f) faces.push_back(faceJson(p.runBoundaryFaces[k][f], f));
    // The spacing is derived from the interval count, one less than the points: 1.32 m over 133
    // points gives 0.01 m. Both factors come from the plan, so the scene need not exist any more.
    runs.push_back({{"absorber_cells", p.runAbsorberCells[k]},
                    {"boundary_faces", faces},
                    {"cell_spacing_m", p.runSpan[k] / double(p.runResolution[k] - 1)},
                    {"cpml", p.runCpml[k]},
                    {"cpml_shift", p.runCpmlShift[k]},
                    {"cpml_strength", p.runCpmlStrength[k]},
                    {"duration_ns", p.runDuration[k]},
                    {"resolution", p.runResolution[k]},
                    {"span_m", p.runSpan[k]}});
  }
  Json comparisons = Json::array();
  for (uint32_t i = 0; i < 2; ++i) {
    // In time mode a pair covers only the time the longer run adds: for a window of 1 ns these are
    // 1 to 2 ns and 2 to 4 ns. The other modes compare the whole common window from 0.
    Json c = {{"end_ns", p.runDuration[i + 1]},
              {"from_run", i},
              {"metric", timeMode ? "added_window_E_squared_fraction"
                                  : "relative_L2_E_waveform_change"},
              {"result", pulseTraceComparisonJson(p.comparisons[i])},
              {"start_ns", timeMode ? p.runDuration[i] : 0.0},
              {"to_run", i + 1}};
    // `tick` fills the late comparisons only outside time mode, so the member is left out there.
    if (!timeMode)
      c["late_window"] = {{"end_ns", p.runDuration[i]},
                          {"result", pulseTraceComparisonJson(p.lateComparisons[i])},
                          {"start_ns", p.lateStart}};
    comparisons.push_back(std::move(c));
  }
  Json probes = Json::array();
  // Widening a float exposes its exact value, so 0.1f is written as 0.10000000149011612.
  for (const auto& q : p.probePositions)
    probes.push_back({double(q[0]), double(q[1]), double(q[2])});
  const Json report = {{"boundary_material_checks_required", p.boundaryChecksRequired()},
                       {"clipped_entities", p.clippedEntities},
                       {"comparison", kModeNames[uint32_t(p.mode) % 3]},
                       {"comparisons", comparisons},
                       {"kind", "pulse_boundary_sensitivity"},
                       {"probe_count", p.probeCount},
                       {"probe_positions_world_m", probes},
                       {"runs", runs},
                       {"sampled_sensitivity_small", p.sampledSensitivitySmall()},
                       {"schema_version", 1},
                       {"scope", kScope},
                       {"source_ids", p.sourceIds}};
  return report.dump(2) + "\n";
}

void reportJson(const PulseComparison& comparison, const std::filesystem::path& path) {
  if (!comparison.complete || comparison.running)
    throw std::runtime_error("Complete the pulse comparison before saving its report.");
  // The text is complete before the file is touched, and it is built outside the `try`, so the
  // save message below stands for failed writes only.
  const std::string text = pulseComparisonReport(comparison);
  try {
    replaceFileSafely(path, text);
  } catch (const std::exception&) {
    throw std::runtime_error("Could not save the pulse comparison report.");
  }
}

}  // namespace pelk
