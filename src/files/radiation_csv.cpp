/*
 * Turns two finished radiation tables into CSV files, one row per cut receiver or per direction on
 * the sphere. Both writers refuse a table of the wrong size before formatting, build the rows in
 * memory with CsvLine, and pass header and rows to writeCsvLines in one call. Nothing ties a value
 * to its column except position: the calls in each loop have to follow the order of the header
 * constant, so a new column needs a change in both places.
 */
#include "files/radiation_csv.hpp"

#include <stdexcept>

#include "files/csv_lines.hpp"

namespace pelk {

namespace {

// Two cuts of 181 rows: angles 0 to 360 degrees in steps of 2, both ends included.
constexpr size_t kCutRows = 362;

constexpr const char* kCutsHeader =
    "cut,angle_deg,radius_m,frequency_GHz,phasor_convention,receiver_x_m,receiver_y_m,"
    "receiver_z_m,closed_surface_power_W,settling_relative,settled,simulated_periods,"
    "settling_comparisons,Ex_real,Ex_imag,Ey_real,Ey_imag,Ez_real,Ez_imag,Z0Hx_real,Z0Hx_imag,"
    "Z0Hy_real,Z0Hy_imag,Z0Hz_real,Z0Hz_imag,unexplained_ac_relative,surface_check_complete,"
    "surface_quadrature_field_difference,surface_quadrature_power_difference,"
    "surface_placement_field_difference,surface_placement_power_difference,"
    "surface_check_temporal_drift,source_work_complete,material_loss_complete,source_work_W,"
    "absorbed_W,global_energy_available,global_outward_W,global_balance_relative,"
    "global_quadrature_relative,global_placement_relative,global_resolved";

constexpr const char* kSphereHeader =
    "theta_deg,phi_deg,frequency_GHz,phasor_convention,phase_center_x_m,phase_center_y_m,"
    "phase_center_z_m,power_W,angular_refinement_error,closed_flux_relative_error,settled,"
    "amplitude_units,FEx_real,FEx_imag,FEy_real,FEy_imag,FEz_real,FEz_imag";

constexpr const char* kConvention = "exp(+i omega t)";

// Real before imaginary, matching the _real,_imag pairs in both headers.
void complexField(CsvLine& l, const std::complex<double>& v) {
  l.number(v.real());
  l.number(v.imag());
}

}  // namespace

void writeRadiationCutsCsv(const std::filesystem::path& path, const RadiationCutsTable& t) {
  if (t.samples.size() != kCutRows || t.receivers.size() != kCutRows)
    throw std::invalid_argument("Radiation cuts need one sample per cut receiver");
  std::vector<std::string> lines;
  lines.reserve(kCutRows);
  for (size_t i = 0; i < kCutRows; ++i) {
    CsvLine l;
    l.field(i < kCutRows / 2 ? "XY" : "XZ");
    // The angle restarts with each cut: i = 180 gives 360, the last XY row, and i = 181 gives 0,
    // the first XZ row.
    l.count(2 * (i % (kCutRows / 2)));
    l.number(t.radius);
    l.number(t.frequencyGHz);
    l.field(kConvention);
    for (int a = 0; a < 3; ++a) l.number(t.receivers[i][a]);
    l.number(t.closedSurfacePowerW);
    l.number(t.settlingRelative);
    l.flag(t.settled);
    l.number(t.simulatedPeriods);
    l.count(t.settlingComparisons);
    for (const std::complex<double>& v : t.samples[i].electric) complexField(l, v);
    for (const std::complex<double>& v : t.samples[i].magnetic) complexField(l, v);
    l.number(t.unexplainedAc);
    l.flag(t.surfaceCheckComplete);
    l.number(t.quadratureFieldDifference);
    l.number(t.quadraturePowerDifference);
    l.number(t.placementFieldDifference);
    l.number(t.placementPowerDifference);
    l.number(t.surfaceCheckDrift);
    l.flag(t.sourceWorkComplete);
    l.flag(t.materialLossComplete);
    l.number(t.sourceWorkW);
    l.number(t.absorbedW);
    l.flag(t.energy.has_value());
    if (t.energy) {
      l.number(t.energy->powers[1]);
      l.number(t.energy->balance);
      l.number(t.energy->quadratureSpread);
      l.number(t.energy->placementSpread);
      l.flag(t.energy->passed);
    } else {
      // Empty cells stand for the five absent global_ figures, so the row keeps the header's 42
      // columns.
      for (int k = 0; k < 5; ++k) l.text += ',';
    }
    lines.push_back(std::move(l.text));
  }
  writeCsvLines(path, kCutsHeader, lines, "Could not save 3D radiation CSV");
}

void writeFullSphereCsv(const std::filesystem::path& path, const FullSphereTable& t) {
  const AntennaPatternData* p = t.pattern;
  // The null test has to come first, as the later tests read through p. Both poles have rows,
  // hence the + 1: 2 polar intervals and 4 azimuth samples need 3 * 4 = 12 fields.
  if (!p || p->polarIntervals == 0 || p->azimuthSamples == 0 ||
      p->fields.size() != size_t(p->polarIntervals + 1) * p->azimuthSamples)
    throw std::invalid_argument("Full-sphere table needs a complete pattern");
  std::vector<std::string> lines;
  lines.reserve(p->fields.size());
  for (uint32_t i = 0; i <= p->polarIntervals; ++i)
    for (uint32_t k = 0; k < p->azimuthSamples; ++k) {
      CsvLine l;
      l.number(double(i) * 180.0 / double(p->polarIntervals));
      // Azimuth stops one step short of 360, which would repeat 0: 4 samples give 0, 90, 180 and
      // 270.
      l.number(double(k) * 360.0 / double(p->azimuthSamples));
      l.number(p->frequencyGHz);
      l.field(kConvention);
      for (int a = 0; a < 3; ++a) l.number(p->phaseCenter[a]);
      l.number(t.powerW);
      l.number(t.angularError);
      l.number(t.fluxError);
      l.flag(t.settled);
      l.field("V");
      // Fields lie ring by ring, azimuth fastest: with 4 samples, i = 1 and k = 3 read element 7.
      for (const std::complex<double>& v : p->fields[size_t(i) * p->azimuthSamples + k])
        complexField(l, v);
      lines.push_back(std::move(l.text));
    }
  writeCsvLines(path, kSphereHeader, lines, "Could not save full-sphere radiation pattern");
}

}  // namespace pelk
