/*
 * Checks which volume grids are accepted, which are refused and with what sentence, and that
 * oversized grids are refused before memory is taken. The helpers build small valid grids, and
 * each refusal case then spoils one or a few fields; messageOf turns the exception into text, with
 * an empty string for none. The accepted grids sit just inside the limits that the refusals sit
 * just outside, so the two tables bracket the tolerances and should be changed together. Further
 * tests cover the count of relaxation state, makeVolumeGrid, the test for material cells and the
 * byte budget for claimed list lengths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "app/app_volume_exchange.hpp"
#include "message_of.hpp"
#include "platform/sysinfo.hpp"
#include "volume/local_relaxation.hpp"
#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_grid_budget.hpp"
#include "volume/volume_sources.hpp"
#include "volume_fixtures.hpp"

namespace pelk {
namespace {

// Ordered comparisons with NaN are false, so a range check written as "refuse if below" would let
// it through; the NaN cases guard against that.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kLight = 0.299792458;  // m/ns

VolumeGrid vacuum(int32_t n, int32_t pmlCells = 0) {
  return makeVolumeGrid({n, n, n}, {0.01f, 0.01f, 0.01f}, 1.0f, false, pmlCells);
}

// An 8-cell grid driven by a two-cell box of current, the smallest that keeps two cells of air.
VolumeGrid driven() {
  VolumeGrid g = vacuum(8);
  // Stored through setVolumeSources, so the source arrives with its normalisation and unit
  // orientation and a case can spoil one field of a prepared source.
  setVolumeSources(g, {finiteBoxSource(3, 4)});
  return g;
}

// Edge permittivities that agree with the grid's permittivity tensors.
void deriveEdgePermittivity(VolumeGrid& g) {
  // Reads the periodic axes and conductor masks as they stand, so those must be set before the
  // call. The operator gets its own copy of the tensors, and its double results are rounded to the
  // float records.
  const TensorOperator3D op = makeTensorOperator3D(g.size, std::vector<CellTensor>(g.tensors),
                                                   periodicFlags(g), conductorMasks(g));
  for (size_t i = 0; i < g.cells.size(); ++i)
    for (int a = 0; a < 3; ++a) g.cells[i].epsilon[a] = float(op.edgeDiagonal[i][a]);
}

// Takes the grid by value, so the caller's grid keeps its state. The default tensor is the
// identity. Deriving the edges here lets a case pass the check of edges against tensors unless it
// means to break it.
VolumeGrid withTensors(VolumeGrid g, const CellTensor& t = {}) {
  g.tensors.assign(g.cells.size(), t);
  deriveEdgePermittivity(g);
  return g;
}

// Gives all poles the same susceptibility and a relaxation time of 0.05 ns, both valid, so a case
// can be about the index, the number of poles or one value changed later.
LocalRelaxationCell localCell(uint64_t index, size_t poles,
                              CellTensor chi = {0.5, 0.5, 0.5, 0, 0, 0}) {
  LocalRelaxationCell c;
  c.index = index;
  c.poles.assign(poles, {chi, 0.05});
  return c;
}

// The vacuum limit 1 / (c sqrt(sum of 1 / h^2)) in ns: about 0.01926 for 1 cm cells. It is kept in
// double so that the cases can step past it by a few parts in ten million.
double courantLimit(const VolumeGrid& g) {
  double s = 0.0;
  for (float h : g.spacing) s += 1.0 / (double(h) * double(h));
  return 1.0 / (std::sqrt(s) * kLight);
}

struct Case {
  const char* name;
  // A function rather than a grid, so each grid is built when its case runs and not all are held
  // at once.
  std::function<VolumeGrid()> grid;
  std::string message;
};

// Each rule in the validation's order, each with the smallest grid that breaks it.
std::vector<Case> refusals() {
  // Each call of the returned function starts from a new grid, and change is captured by value
  // because it outlives this helper's argument.
  auto v4 = [](auto change) {
    return [change] {
      VolumeGrid g = vacuum(4);
      change(g);
      return g;
    };
  };
  // Six cells less one absorber cell at either end leave an interior of four, so the interior rule
  // is satisfied.
  auto v6 = [](auto change) {  // one absorber cell
    return [change] {
      VolumeGrid g = vacuum(6, 1);
      change(g);
      return g;
    };
  };
  // Starts from identity tensors with matching edges, so the grid is valid until the change.
  auto tensors4 = [](auto change) {
    return [change] {
      VolumeGrid g = withTensors(vacuum(4));
      change(g);
      return g;
    };
  };
  auto source8 = [](auto change) {
    return [change] {
      VolumeGrid g = driven();
      change(g.sources[0]);
      return g;
    };
  };
  const std::string adiabatic = "Invalid experimental adiabatic absorber configuration";
  const std::string cpml = "Invalid volume CPML configuration";
  const std::string profile = "Invalid volume CPML profile";
  const std::string debyeCpml = "3D Debye media require CPML for an absorbing exterior";
  const std::string tau = "Invalid Debye relaxation time";
  const std::string dimensions = "Invalid volume dimensions or spacing";
  const std::string interior = "Volume absorber leaves no interior";
  const std::string count = "Invalid volume material count or CFL timestep";
  const std::string local = "Local relaxation cells must be sorted, unique and nonempty";
  const std::string passive =
      "Passive cell tensors require cell permittivity and an active Debye pole";
  const std::string sources = "Invalid volume source count or periodic drive";
  const std::string drive = "Invalid volumetric drive";
  const std::string unprepared = "Unprepared volumetric source";
  const std::string composite =
      "Composite illumination requires one primary wave and at most 31 additional waves";
  const std::string susceptibility = "Invalid passive Debye susceptibility";
  const std::string material = "Invalid passive volume material";
  // Validation reports the first rule that is broken, so a case must satisfy all rules before its
  // own. A new rule belongs at the place where the validation tests it.
  return {
      {"adiabatic NaN", v4([](auto& g) { g.adiabatic = kNaN; }), adiabatic},
      {"adiabatic 8.5", v4([](auto& g) { g.adiabatic = 8.5f; }), adiabatic},
      {"adiabatic without tensors", v4([](auto& g) { g.adiabatic = 0.5f; }), adiabatic},
      {"CPML frequency 0", v4([](auto& g) { g.cpmlFrequency = 0.0f; }), cpml},
      {"CPML without absorber cells", v4([](auto& g) { g.cpml = true; }), cpml},
      {"CPML on three periodic axes", v6([](auto& g) {
         // Mask 7 makes x, y and z periodic, which leaves no side for the absorber to stand on.
         g.cpml = true;
         g.periodicAxes = 7;
       }),
       cpml},
      {"periodic mask 8", v4([](auto& g) { g.periodicAxes = 8; }), cpml},
      {"CPML strength 8.5", v4([](auto& g) { g.cpmlStrength = 8.5f; }), profile},
      {"CPML kappa 0.5", v4([](auto& g) { g.cpmlKappa = 0.5f; }), profile},
      {"CPML shift NaN", v4([](auto& g) { g.cpmlShift = kNaN; }), profile},
      {"nine relaxation times", v4([](auto& g) { g.poles = 9; }), debyeCpml},
      {"a relaxation time with a plain absorber", v6([](auto& g) {
         // The relaxation time is valid, so what is missing is the CPML.
         g.poles = 1;
         g.tau[0] = 0.05f;
       }),
       debyeCpml},
      {"relaxation time 0", v4([](auto& g) { g.poles = 1; }), tau},
      {"an unused relaxation time NaN", v4([](auto& g) { g.tau[7] = kNaN; }), tau},
      {"three cells along x", v4([](auto& g) { g.size[0] = 3; }), dimensions},
      {"2049 cells along z", v4([](auto& g) { g.size[2] = 2049; }), dimensions},
      {"spacing NaN", v4([](auto& g) { g.spacing[1] = kNaN; }), dimensions},
      {"an absorber cell in four", v4([](auto& g) { g.pmlCells = 1; }), interior},
      {"a periodic x axis does not exempt y", v4([](auto& g) {
         // Bit 0 exempts x, but y and z still have four cells, of which one absorber cell at
         // either end leaves two.
         g.pmlCells = 1;
         g.periodicAxes = 1;
       }),
       interior},
      {"negative absorber", v4([](auto& g) { g.pmlCells = -1; }), interior},
      {"one cell over the voxel budget",
       [] {
         VolumeGrid g;
         // One plane more than the limit along x: 385 * 384 * 384 = 56,770,560 cells against
         // 56,623,104. No records are needed, since the size is tested before their count.
         g.size = {385, 384, 384};
         g.spacing = {0.01f, 0.01f, 0.01f};
         return g;
       },
       "Volume exceeds the voxel budget"},
      {"the voxel budget without cell records",
       [] {
         VolumeGrid g;
         // Exactly the budget, so the size passes and the empty record list is what gets refused.
         // The test thus reaches the limit without holding 56 million records.
         g.size = {384, 384, 384};
         g.spacing = {0.01f, 0.01f, 0.01f};
         g.dt = 0.01f;
         return g;
       },
       count},
      {"a cell record short", v4([](auto& g) { g.cells.pop_back(); }), count},
      {"time step 0", v4([](auto& g) { g.dt = 0.0f; }), count},
      {"time step past the Courant limit",
       v4([](auto& g) { g.dt = float(courantLimit(g) * (1.0 + 2e-6)); }), count},
      {"tensors with a plain absorber", v6([](auto& g) { g = withTensors(g); }),
       "Rotated 3D materials require CPML for absorbing boundaries"},
      {"a tensor short", tensors4([](auto& g) { g.tensors.pop_back(); }),
       "3D tensor material count mismatch"},
      {"a tensor eigenvalue 0.99999", tensors4([](auto& g) { g.tensors[21].zz = 0.99999; }),
       "3D tensor eigenvalues must be at least one for this CFL bound"},
      {"tensors of 2 over edges of 1", v4([](auto& g) {
         // The records keep their permittivity of 1, which no longer agrees with tensors of 2.
         g.tensors.assign(64, {2, 2, 2, 0, 0, 0});
       }),
       "3D edge permittivity is inconsistent with cell tensors"},
      {"a local cell of 18 poles", v4([](auto& g) { g.local = {localCell(0, 18)}; }),
       "Local relaxation state budget exceeded"},
      {"local cells without tensors", v4([](auto& g) { g.local = {localCell(3, 1)}; }),
       "Local relaxation requires cell tensors and CPML absorbing boundaries"},
      {"local cells in descending order", tensors4([](auto& g) {
         // Both entries are valid by themselves; their order is what breaks the rule.
         g.local = {localCell(5, 1), localCell(4, 1)};
       }),
       local},
      {"a local cell twice", tensors4([](auto& g) {
         g.local = {localCell(5, 1), localCell(5, 1)};
       }),
       local},
      {"a local cell past the grid", tensors4([](auto& g) { g.local = {localCell(64, 1)}; }),
       local},
      {"a local cell without poles", tensors4([](auto& g) { g.local = {localCell(2, 0)}; }), local},
      {"a local relaxation time 0", tensors4([](auto& g) {
         g.local = {localCell(2, 1)};
         g.local[0].poles[0].tauNs = 0.0;
       }),
       "Invalid local relaxation time"},
      {"a local susceptibility -1e-10", tensors4([](auto& g) {
         // The tensor is diagonal, so its smallest eigenvalue is -1e-10 itself, too negative to
         // pass as rounding.
         g.local = {localCell(2, 1, {-1e-10, 0.5, 2, 0, 0, 0})};
       }),
       "Local susceptibility must be positive semidefinite"},
      {"a local susceptibility -1e-20", tensors4([](auto& g) {
         // This one is small enough to pass the semidefinite test as rounding, and the next rule,
         // on the coefficient's range, refuses it.
         g.local = {localCell(2, 1, {-1e-20, 0.5, 2, 0, 0, 0})};
       }),
       "Local relaxation coefficient exceeds float range"},
      {"conductivity tensors without permittivity tensors",
       v4([](auto& g) { g.conductivity.assign(64, kZeroCellTensor); }), passive},
      {"susceptibility tensors of an inactive time",
       tensors4([](auto& g) { g.debye[0].assign(64, kZeroCellTensor); }), passive},
      {"an indefinite conductivity tensor", tensors4([](auto& g) {
         g.conductivity.assign(64, kZeroCellTensor);
         // Refused at -1e-11, while the accepted grids include one at -1e-13; the tolerance lies
         // between.
         g.conductivity[9].yy = -1e-11;
       }),
       "Conductivity and susceptibility tensors must be positive semidefinite"},
      {"conductivity tensors over lossless edges", tensors4([](auto& g) {
         // The tensors conduct but the sigma of the records is still zero.
         g.conductivity.assign(64, {0.5, 0.5, 0.5, 0, 0, 0});
       }),
       "Passive edge coefficients are inconsistent with cell tensors"},
      {"nine sources",
       [] {
         VolumeGrid g = driven();
         // Nine copies of a prepared source, so the count is the sole thing wrong.
         g.sources.assign(9, g.sources[0]);
         return g;
       },
       sources},
      {"a source with a periodic x axis",
       [] {
         VolumeGrid g = driven();
         // Set after the source was stored, because setVolumeSources would refuse a periodic axis
         // itself.
         g.periodicAxes = 1;
         return g;
       },
       sources},
      {"source width 0", source8([](auto& s) { s.width = 0.0f; }), drive},
      {"negative burst", source8([](auto& s) { s.pulseCycles = -1.0f; }), drive},
      {"normalisation 0", source8([](auto& s) { s.normalisation[1] = 0.0f; }), unprepared},
      {"orientation NaN", source8([](auto& s) { s.orientation[0] = kNaN; }), unprepared},
      {"a box two cells from the edge", source8([](auto& s) { s.boxLow[1] = 2; }),
       "Volume current support reaches absorber or exterior"},
      {"a box past the grid", source8([](auto& s) { s.boxHigh[2] = 8; }),
       "Invalid finite current box"},
      {"profile 2", source8([](auto& s) { s.profile = VolumeCurrentProfile(2); }),
       "Unknown volume current profile"},
      {"orientation of length 0.99", source8([](auto& s) { s.orientation[2] = 0.99f; }),
       "Unnormalized volumetric source orientation"},
      {"a periodic grid with an absorber cell", v4([](auto& g) {
         // Without this flag the same absorber in four cells would be refused earlier for leaving
         // no interior.
         g.periodic = true;
         g.pmlCells = 1;
       }),
       "Periodic volume cannot have a PML"},
      {"a composite wave without the primary", v4([](auto& g) { g.compositeWaves.resize(1); }),
       composite},
      {"32 composite waves", v4([](auto& g) {
         // The primary wave is on, so it is the 32nd additional wave that goes over the limit of
         // 31.
         g.illuminationEnabled = true;
         g.compositeWaves.resize(32);
       }),
       composite},
      {"a default primary wave, a sheet at the grid's edge",
       v4([](auto& g) { g.illuminationEnabled = true; }), "Invalid plane-wave sheet"},
      {"a susceptibility at an unused time", v4([](auto& g) { g.cells[5].debye[0][1] = 0.1f; }),
       susceptibility},
      {"a negative susceptibility", v4([](auto& g) {
         // With one active relaxation time the entry is in use, so its sign is what is refused;
         // the case above fails because no time is active.
         g.poles = 1;
         g.tau[0] = 0.05f;
         g.cells[5].debye[0][2] = -0.1f;
       }),
       susceptibility},
      {"conductor mask 8 before permittivity 0", v4([](auto& g) {
         // Breaks two rules in the last cell to fix their order: the mask is reported before the
         // permittivity.
         g.cells[63].conductor = 8;
         g.cells[63].epsilon[0] = 0.0f;
       }),
       "Invalid conductor edge mask"},
      {"permittivity 0.5", v4([](auto& g) { g.cells[1].epsilon[2] = 0.5f; }), material},
      {"permittivity NaN", v4([](auto& g) { g.cells[1].epsilon[0] = kNaN; }), material},
      {"conductivity -1", v4([](auto& g) { g.cells[1].sigma[1] = -1.0f; }), material},
  };
}

TEST(ValidateVolumeGrid, RefusesEachRuleWithItsSentence) {
  for (const Case& c : refusals()) {
    SCOPED_TRACE(c.name);
    // Built outside messageOf, so an exception thrown while making the grid fails the test instead
    // of passing for a refusal by the validation.
    const VolumeGrid g = c.grid();
    EXPECT_EQ(messageOf([&] { validateVolumeGrid(g); }), c.message);
  }
}

TEST(ValidateVolumeGrid, AcceptsTheGridsAtTheEdgesOfItsRules) {
  auto v4 = [](auto change) {
    VolumeGrid g = vacuum(4);
    change(g);
    return g;
  };
  struct Valid {
    const char* name;
    VolumeGrid grid;
  };
  const Valid cases[] = {
      {"4 cells without absorber", vacuum(4)},
      {"an absorber cell across periodic axes", [] {
         // The absorber is added afterwards because makeVolumeGrid takes no mask of periodic axes
         // and would see x and y with four cells each. With mask 3 the absorber applies to z,
         // where 6 - 2 = 4 cells remain.
         VolumeGrid g = makeVolumeGrid({4, 4, 6}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
         g.pmlCells = 1;
         g.periodicAxes = 3;
         return g;
       }()},
      {"time step just within the Courant limit",
       v4([](auto& g) { g.dt = float(courantLimit(g) * (1.0 + 5e-7)); })},
      {"a tensor eigenvalue 0.9999995 over edges of 1", [] {
         VolumeGrid g = withTensors(vacuum(4));
         // Half a part in a million below 1 passes both the eigenvalue rule and the comparison
         // with edges derived from the identity; 0.99999 is refused above.
         g.tensors[21].zz = 0.9999995;
         return g;
       }()},
      {"anisotropic tensors with their edge permittivities",
       withTensors(vacuum(4), {3, 2, 4, 0.5, -0.3, 0.2})},
      {"a local cell of 17 poles", [] {
         VolumeGrid g = withTensors(vacuum(4));
         // 17 poles is the most a cell may have here, as 18 are refused. The indices ascend, as
         // the rule on local cells demands.
         g.local = {localCell(1, 17), localCell(40, 2)};
         return g;
       }()},
      {"conductivity tensors with their edge conductivities", [] {
         VolumeGrid g = withTensors(vacuum(4));
         g.conductivity.assign(64, {0.5, 0.5, 0.5, 0, 0, 0});
         // Edge conductivities are found as a difference: the operator is built for identity plus
         // conductivity, 1 + 0.5 = 1.5, and the 1 is taken off again, leaving 0.5. Edges that are
         // not free get 0.
         const TensorOperator3D op = makeTensorOperator3D(
             g.size, std::vector<CellTensor>(64, {1.5, 1.5, 1.5, 0, 0, 0}), periodicFlags(g), {});
         for (size_t i = 0; i < 64; ++i)
           for (int a = 0; a < 3; ++a)
             g.cells[i].sigma[a] = op.freeEdges[i][a] ? float(op.edgeDiagonal[i][a] - 1.0) : 0.0f;
         return g;
       }()},
      {"a conductivity tensor within rounding of semidefinite", [] {
         VolumeGrid g = withTensors(vacuum(4));
         g.conductivity.assign(64, kZeroCellTensor);
         g.conductivity[21].yy = -1e-13;
         return g;
       }()},
      {"a driven grid", driven()},
  };
  for (const Valid& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { validateVolumeGrid(c.grid); }), "");
  }
}

TEST(LocalRelaxationStateRecords, CountEightPerPoleUpToTheBudget) {
  // Needs neither cells nor a size. The repeated index 0 does no harm either, since the function
  // counts poles and leaves order and uniqueness to the validation.
  VolumeGrid g;
  g.local.assign(29411, localCell(0, 17));  // 499,987 poles
  EXPECT_EQ(localRelaxationStateRecords(g), 29411u * 17u * 8u);
  // Another 17 poles make 500,004, past the budget of 500,000.
  g.local.push_back(localCell(0, 17));
  EXPECT_EQ(messageOf([&] { localRelaxationStateRecords(g); }),
            "Local relaxation state budget exceeded");
}

TEST(MakeVolumeGrid, IsAValidatedUniformGridAtTheCourantShare) {
  const VolumeGrid g = makeVolumeGrid({5, 6, 7}, {0.01f, 0.01f, 0.01f}, 2.5f, false, 0);
  EXPECT_EQ(g.cells.size(), 5u * 6u * 7u);
  // The step is 0.95 of the vacuum limit, about 0.0183 ns, although the background is 2.5: the
  // permittivity does not lengthen it.
  EXPECT_EQ(g.dt, float(0.95 * 0.01 / (std::sqrt(3.0) * kLight)));
  EXPECT_EQ(g.cells[17].epsilon, (std::array<float, 3>{2.5f, 2.5f, 2.5f}));
  EXPECT_FALSE(g.cpml);
  EXPECT_EQ(g.cpmlStrength, 0.6f);
  const VolumeGrid mixed = makeVolumeGrid({4, 4, 4}, {0.01f, 0.02f, 0.005f}, 1.0f, true, 0);
  // With unequal spacings the inverse squares add up: 1 / 0.01^2 = 1e4, 1 / 0.02^2 = 0.25e4 and 1
  // / 0.005^2 = 4e4. The finest spacing weighs most.
  EXPECT_NEAR(mixed.dt * kLight * std::sqrt(1e4 + 0.25e4 + 4e4), 0.95, 1e-7);
  struct Refusal {
    const char* name;
    std::array<int32_t, 3> size;
    std::array<float, 3> spacing;
    float background;
    bool periodic;
    int32_t pmlCells;
    const char* message;
  };
  const Refusal cases[] = {
      {"three cells", {4, 3, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0,
       "Invalid volume dimensions or spacing"},
      {"spacing 0", {4, 4, 4}, {0.01f, 0.0f, 0.01f}, 1.0f, false, 0,
       "Invalid volume dimensions or spacing"},
      {"background 0.5", {4, 4, 4}, {0.01f, 0.01f, 0.01f}, 0.5f, false, 0,
       "Invalid passive volume material"},
      {"periodic with an absorber", {4, 4, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, true, 1,
       "Periodic volume cannot have a PML"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] {
                makeVolumeGrid(c.size, c.spacing, c.background, c.periodic, c.pmlCells);
              }),
              c.message);
  }
}

TEST(VolumeGridIsMaterialCell, TellsVacuumFromAnyConstitutiveData) {
  struct Case {
    const char* name;
    std::function<void(VolumeGrid&)> change;
    bool material;
  };
  const Case cases[] = {
      {"vacuum", [](VolumeGrid&) {}, false},
      {"identity tensors", [](VolumeGrid& g) { g.tensors.assign(64, {}); }, false},
      {"a local entry", [](VolumeGrid& g) { g.local = {localCell(9, 1)}; }, true},
      {"permittivity", [](VolumeGrid& g) { g.cells[9].epsilon[1] = 1.5f; }, true},
      {"NaN permittivity", [](VolumeGrid& g) { g.cells[9].epsilon[1] = kNaN; }, true},
      {"conductivity", [](VolumeGrid& g) { g.cells[9].sigma[2] = 0.01f; }, true},
      {"conductor", [](VolumeGrid& g) { g.cells[9].conductor = 4; }, true},
      {"susceptibility at an unused time", [](VolumeGrid& g) { g.cells[9].debye[1][0] = 1.0f; },
       false},
      {"susceptibility at a used time",
       [](VolumeGrid& g) {
         // Two active times bring index 1 into use; the same entry in the case above is ignored
         // while no time is active.
         g.poles = 2;
         g.cells[9].debye[1][0] = 1.0f;
       },
       true},
      {"a tensor",
       [](VolumeGrid& g) {
         g.tensors.assign(64, {});
         g.tensors[9].xy = 0.1;
       },
       true},
      {"zero conductivity tensors",
       [](VolumeGrid& g) { g.conductivity.assign(64, kZeroCellTensor); }, false},
      {"a conductivity tensor",
       [](VolumeGrid& g) {
         g.conductivity.assign(64, kZeroCellTensor);
         g.conductivity[9].zz = 1.0;
       },
       true},
      {"a susceptibility tensor at a used time",
       [](VolumeGrid& g) {
         g.poles = 1;
         g.debye[0].assign(64, kZeroCellTensor);
         // Any nonzero entry counts, however small and even off the diagonal; there is no
         // tolerance here.
         g.debye[0][9].xz = 1e-30;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = vacuum(4);
    c.change(g);
    EXPECT_EQ(g.isMaterialCell(9), c.material);
    // The neighbour must stay vacuum, so lists that cover the whole grid are judged by the cell's
    // own entry and not by their presence.
    EXPECT_FALSE(g.isMaterialCell(8));
  }
  // The grid has 64 cells, so 64 is the first index past the end.
  EXPECT_THROW(vacuum(4).isMaterialCell(64), std::out_of_range);
}

// Growth of the peak resident memory while `f` runs.
uint64_t peakGrowth(const std::function<void()>& f) {
  // On Linux, writing 5 here resets the process's peak resident size. The temporary stream is
  // flushed and closed at the end of this statement, before the first reading is taken.
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts from what is resident
  const ProcessMemory before = processMemory();
  f();
  const uint64_t peak = processMemory().peakResidentBytes;
  // If the reset had no effect, the old peak becomes the start, and growth is counted from there.
  const uint64_t start = std::max(before.residentBytes, before.peakResidentBytes);
  // The values are unsigned, so a peak below the start must give 0 and not wrap round to a huge
  // number.
  return peak > start ? peak - start : 0;
}

TEST(VolumeGridBudget, OversizedGridsAreRefusedBeforeAnythingIsAllocated) {
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  VolumeGridClaim maximal;
  maximal.size = {384, 384, 384};
  maximal.cells = kVolumeVoxelBudget;
  // The cell records of a maximal grid alone take about 7 GB.
  EXPECT_EQ(volumeGridHostBytes(maximal), uint64_t(56623104) * 124);
  VolumeGridClaim over = maximal;
  over.size[0] = 385;
  // Kept in step with the size, so the claim is consistent and the voxel budget is what it breaks.
  over.cells = 385u * 384u * 384u;
  std::vector<std::string> messages;
  const uint64_t growth = peakGrowth([&] {
    messages.push_back(messageOf([] {
      makeVolumeGrid({385, 384, 384}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
    }));
    // 64 GiB is ample for the claim, so this refusal comes from the voxel count; the next call
    // passes the count and fails on 1 GiB against about 7 GB.
    messages.push_back(messageOf([&] { allocateVolumeGrid(over, 64 * kGiB); }));
    messages.push_back(messageOf([&] { allocateVolumeGrid(maximal, 1 * kGiB); }));
  });
  EXPECT_EQ(messages, (std::vector<std::string>{"Volume exceeds the voxel budget",
                                                "Volume exceeds the voxel budget",
                                                "Volume exceeds the available memory"}));
  // Filling the records of such a grid would add gigabytes, so a bound of 32 MiB leaves room for
  // noise and still shows an allocation made before the check.
  EXPECT_LT(growth, uint64_t(32) << 20) << growth / 1048576 << " MiB";
}

TEST(VolumeGridBudget, EveryClaimedTensorListTakesItsBytes) {
  VolumeGridClaim claim;
  claim.size = {4, 4, 5};
  claim.cells = 80;
  const uint64_t records = volumeGridHostBytes(claim);
  claim.conductivity = 80;
  claim.debye[2] = 80;
  claim.debye[7] = 80;
  // Conductivity and two of the susceptibility lists are claimed, each with 80 tensors; a list
  // left at length 0 adds nothing.
  EXPECT_EQ(volumeGridHostBytes(claim), records + 3 * 80 * sizeof(CellTensor));
}

TEST(VolumeGridBudget, ListLengthsAreCheckedAgainstTheCellCountFirst) {
  VolumeGridClaim small;
  small.size = {4, 4, 5};
  small.cells = 80;
  small.tensors = 80;
  small.debye[3] = 80;
  small.localCells = 2;
  small.localPoles = 5;
  const VolumeGrid g = allocateVolumeGrid(small, 0);  // memory unknown: not tested
  EXPECT_EQ(g.size, small.size);
  EXPECT_EQ(g.cells.size(), 80u);
  EXPECT_EQ(g.tensors.size(), 80u);
  EXPECT_TRUE(g.conductivity.empty());
  EXPECT_EQ(g.debye[3].size(), 80u);
  // Room for the local cells is reserved, not filled, so the capacity is tested and not the size.
  EXPECT_GE(g.local.capacity(), 2u);
  struct Case {
    const char* name;
    std::function<void(VolumeGridClaim&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"three cells", [](auto& c) { c.size[1] = 3; }, "Invalid volume dimensions or spacing"},
      {"a record short", [](auto& c) { c.cells = 79; },
       "Invalid volume material count or CFL timestep"},
      {"a tensor short", [](auto& c) { c.tensors = 79; }, "3D tensor material count mismatch"},
      {"a conductivity tensor more", [](auto& c) { c.conductivity = 81; },
       "Passive tensor cell count mismatch"},
      {"a susceptibility tensor short", [](auto& c) { c.debye[7] = 1; },
       "Passive tensor cell count mismatch"},
      {"more local cells than cells", [](auto& c) { c.localCells = 81; },
       "Local relaxation cells must be sorted, unique and nonempty"},
      {"one pole over the budget", [](auto& c) { c.localPoles = 500001; },
       "Local relaxation state budget exceeded"},
      {"more than 80 % of the memory", [](auto& c) { c.cells = 80; },
       "Volume exceeds the available memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy, so one case's change does not carry over to the next.
    VolumeGridClaim claim = small;
    c.change(claim);
    // The memory case changes nothing in the claim and is picked out by the word "memory" in its
    // name, so renaming it would drop the limit. For a claim of 10,000 bytes the limit is 12,499,
    // of which 80 % is 9,999.2, just too little. The other cases pass 0, which turns the memory
    // test off.
    const uint64_t tight = std::string(c.name).find("memory") != std::string::npos
                               ? volumeGridHostBytes(claim) * 5 / 4 - 1
                               : 0;
    EXPECT_EQ(messageOf([&] { allocateVolumeGrid(claim, tight); }), c.message);
  }
}

}  // namespace
}  // namespace pelk
