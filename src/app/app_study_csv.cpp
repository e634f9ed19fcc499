/*
 * Copies a finished two-grid comparison, field by field, into one flat row and hands it to the CSV
 * writer. The figures come from the comparison, the settings it was started with and its two runs,
 * so later changes to the document do not reach the table. Nothing is computed here; a new column
 * needs a row field and an assignment in this function.
 */
#include "app/app_study_csv.hpp"

#include <stdexcept>

#include "app/local_volume_state.hpp"
#include "files/study_csv.hpp"

namespace pelk {

void saveGridComparisonCsv(LocalVolumeState& localVolume, const std::filesystem::path& path) {
  const GridComparison& g = localVolume.accuracy.gridComparison;
  // Refuses before the path is touched, so an existing file is not replaced by the figures of a
  // partial run.
  if (!g.complete || g.running)
    throw std::runtime_error("Complete a two-grid comparison before saving it");
  const VolumeStudySettings& s = g.settings;
  GridComparisonRow r;
  r.coarseCells = uint32_t(g.initialResolution);
  r.fineCells = g.secondResolution;
  r.span = s.span;
  r.currentRadius = s.radius;
  r.currentMoment = s.currentMoment;
  r.carrierGHz = g.carrier;
  r.extendedAbsorber = s.extendedAbsorber;
  r.coarsePowerW = g.firstPower;
  r.finePowerW = g.secondPower;
  r.complexFarFieldDifference = g.farFieldDifference;
  r.powerDifference = g.powerDifference;
  r.coarseDrift = g.firstSurfaceChange;
  r.fineDrift = g.secondSurfaceChange;
  // The sources of the built volume, as the comparison froze them.
  for (const VolumeSource& source : g.frozenSources) {
    // The two lists run in parallel: entry i of both belongs to the same source, so they must be
    // filled together.
    r.sourceMoments.push_back(source.amplitude);
    r.sourcePhases.push_back(source.phase);
  }
  r.boundaryPadding = g.boundaryMode;
  r.secondSpan = g.secondSpan;
  r.interiorProbes = uint32_t(g.probeCount);
  r.interiorDifference = g.interiorDifference;
  r.coarseInteriorDrift = g.firstProbeChange;
  r.fineInteriorDrift = g.secondProbeChange;
  r.coarseUnexplainedAc = g.firstFitResidual;
  r.fineUnexplainedAc = g.secondFitResidual;
  r.boundedPoleSharing = s.boundedPoleSharing;
  // Index 0 is the coarse run and index 1 the fine one; swapping them would exchange the paired
  // columns below.
  const GridRunFigures& coarse = g.runs[0];
  const GridRunFigures& fine = g.runs[1];
  r.coarseApproximatedCells = uint32_t(coarse.approximatedCells);
  r.fineApproximatedCells = uint32_t(fine.approximatedCells);
  r.coarseResponseBound = coarse.materialResponseBound;
  r.fineResponseBound = fine.materialResponseBound;
  r.coarseCapacityFallbackCells = uint32_t(coarse.capacityFallbackCells);
  r.fineCapacityFallbackCells = uint32_t(fine.capacityFallbackCells);
  r.finiteDipoles = s.finiteDipoles;
  // The dipole array holds length, width and gap, in that order.
  r.coarseDipoleLength = coarse.dipole[0];
  r.fineDipoleLength = fine.dipole[0];
  r.coarseDipoleWidth = coarse.dipole[1];
  r.fineDipoleWidth = fine.dipole[1];
  r.coarseDipoleGap = coarse.dipole[2];
  r.fineDipoleGap = fine.dipole[2];
  r.localInterfacePoles = s.localInterfacePoles;
  r.coarseLocalInterfaceCells = uint32_t(coarse.localInterfaceCells);
  r.fineLocalInterfaceCells = uint32_t(fine.localInterfaceCells);
  r.tensorObjectInterfaces = s.tensorObjectInterfaces;
  r.coarseTensorFaceCells = uint32_t(coarse.tensorFaceCells);
  r.fineTensorFaceCells = uint32_t(fine.tensorFaceCells);
  r.coarseTensorFallbackCells = uint32_t(coarse.tensorFallbackCells);
  r.fineTensorFallbackCells = uint32_t(fine.tensorFallbackCells);
  writeGridComparisonCsv(path, r);
}

}  // namespace pelk
