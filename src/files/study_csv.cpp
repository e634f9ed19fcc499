/*
 * Writes study results as CSV: a grid comparison as one row under its header, and far-field cuts
 * as one row for each direction. Both format through CsvLine and leave the file itself to
 * writeCsvLines, called once at the end with all rows ready. Columns are matched by position
 * alone, so the calls must keep the order of kGridHeader and kFarFieldHeader.
 */
#include "files/study_csv.hpp"

#include <stdexcept>
#include <string>

#include "files/csv_lines.hpp"

namespace pelk {

namespace {

constexpr const char* kGridHeader =
    "coarse_cells,fine_cells,span_m,current_radius_m,nominal_current_moment_Am,carrier_GHz,"
    "extended_absorber,coarse_power_W,fine_power_W,complex_farfield_relative_difference,"
    "power_relative_difference,coarse_temporal_drift,fine_temporal_drift,source_moments_Am,"
    "source_phases_rad,comparison,second_span_m,interior_probe_count,"
    "interior_relative_difference,coarse_interior_drift,fine_interior_drift,"
    "coarse_unexplained_ac,fine_unexplained_ac,bounded_material_sharing,"
    "coarse_approximated_cells,fine_approximated_cells,coarse_material_response_bound,"
    "fine_material_response_bound,coarse_capacity_fallback_cells,fine_capacity_fallback_cells,"
    "finite_dipoles,coarse_dipole_length_m,fine_dipole_length_m,coarse_dipole_width_m,"
    "fine_dipole_width_m,coarse_dipole_gap_m,fine_dipole_gap_m,exact_extra_material_times,"
    "coarse_local_interface_cells,fine_local_interface_cells,tensor_object_interface_averaging,"
    "coarse_tensor_face_cells,fine_tensor_face_cells,coarse_tensor_fallback_cells,"
    "fine_tensor_fallback_cells";

constexpr const char* kFarFieldHeader =
    "cut,angle_deg,frequency_GHz,phasor_convention,phase_center_x_m,phase_center_y_m,"
    "phase_center_z_m,direction_x,direction_y,direction_z,closed_surface_power_W,settled,"
    "amplitude_units,FEx_real,FEx_imag,FEy_real,FEy_imag,FEz_real,FEz_imag,FZ0Hx_real,"
    "FZ0Hx_imag,FZ0Hy_real,FZ0Hy_imag,FZ0Hz_real,FZ0Hz_imag";

}  // namespace

// Fills the header's 45 columns in turn. The figures are written as given, without any check on
// them.
void writeGridComparisonCsv(const std::filesystem::path& path, const GridComparisonRow& r) {
  CsvLine l;
  l.count(r.coarseCells);
  l.count(r.fineCells);
  l.number(r.span);
  l.number(r.currentRadius);
  l.number(r.currentMoment);
  l.number(r.carrierGHz);
  l.flag(r.extendedAbsorber);
  l.number(r.coarsePowerW);
  l.number(r.finePowerW);
  l.number(r.complexFarFieldDifference);
  l.number(r.powerDifference);
  l.number(r.coarseDrift);
  l.number(r.fineDrift);
  // Each list takes a single column however many sources it holds, so the columns after it do not
  // shift.
  l.list(r.sourceMoments);
  l.list(r.sourcePhases);
  l.field(r.boundaryPadding ? "boundary_padding" : "spatial_grid");
  l.number(r.secondSpan);
  l.count(r.interiorProbes);
  l.number(r.interiorDifference);
  l.number(r.coarseInteriorDrift);
  l.number(r.fineInteriorDrift);
  l.number(r.coarseUnexplainedAc);
  l.number(r.fineUnexplainedAc);
  l.flag(r.boundedPoleSharing);
  l.count(r.coarseApproximatedCells);
  l.count(r.fineApproximatedCells);
  l.number(r.coarseResponseBound);
  l.number(r.fineResponseBound);
  l.count(r.coarseCapacityFallbackCells);
  l.count(r.fineCapacityFallbackCells);
  l.flag(r.finiteDipoles);
  // Coarse and fine alternate within each dimension, as in the header: both lengths, both widths,
  // both gaps.
  for (float v : {r.coarseDipoleLength, r.fineDipoleLength, r.coarseDipoleWidth,
                  r.fineDipoleWidth, r.coarseDipoleGap, r.fineDipoleGap})
    l.number(v);
  // Goes under exact_extra_material_times; the column's name differs from the member's, and only
  // the position links them.
  l.flag(r.localInterfacePoles);
  l.count(r.coarseLocalInterfaceCells);
  l.count(r.fineLocalInterfaceCells);
  l.flag(r.tensorObjectInterfaces);
  l.count(r.coarseTensorFaceCells);
  l.count(r.fineTensorFaceCells);
  l.count(r.coarseTensorFallbackCells);
  l.count(r.fineTensorFallbackCells);
  writeCsvLines(path, kGridHeader, {l.text}, "Could not save the grid comparison");
}

void writeFarFieldCsv(const std::filesystem::path& path, const FarFieldCuts& cuts) {
  // The loop below indexes cuts.fields by a direction's position, so it relies on this check and
  // on farFieldCutDirections() returning the same number of entries.
  if (cuts.fields.size() != size_t(kFarFieldCutDirections))
    throw std::invalid_argument("Far-field cuts need one field per cut direction");
  const std::vector<glm::dvec3> directions = farFieldCutDirections();
  std::vector<std::string> lines;
  lines.reserve(directions.size());
  for (size_t i = 0; i < directions.size(); ++i) {
    CsvLine l;
    // The split holds only while the directions list the whole XY cut first: i = 180 is XY at 360
    // degrees, i = 181 is XZ at 0.
    l.field(i < 181 ? "XY" : "XZ");
    l.count(uint32_t(2 * (i % 181)));
    l.number(cuts.frequencyGHz);
    l.field("exp(+i omega t)");
    for (int a = 0; a < 3; ++a) l.number(cuts.phaseCentre[a]);
    for (int a = 0; a < 3; ++a) l.number(directions[i][a]);
    l.number(cuts.closedSurfacePowerW);
    l.flag(cuts.settled);
    l.field("V (radius-scaled field)");
    // Six complex values fill the last 12 of the 25 columns, each real before imaginary.
    for (const std::complex<double>& value : cuts.fields[i]) {
      l.number(value.real());
      l.number(value.imag());
    }
    // The text can be moved out because l is built afresh for each direction.
    lines.push_back(std::move(l.text));
  }
  writeCsvLines(path, kFarFieldHeader, lines, "Could not save far-field cuts");
}

}  // namespace pelk
