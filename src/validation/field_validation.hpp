#pragma once
// The stages of the 2D field validation run ("--field-test") and the fixtures they share; the
// engine's field is the renderer's comparison field, the reference the CPU steppers.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <string>
#include <vector>

#include "field2d/diagnostic_tile.hpp"
#include "field2d/field_settings.hpp"
#include "model/project.hpp"

namespace pelk {

struct App;
struct FieldStepper;
struct CpuElectromagneticRun;

// The plan rectangle of the stages that give none.
inline constexpr glm::vec2 kFieldPlanMin{-1.0f, -1.0f};
inline constexpr glm::vec2 kFieldPlanMax{11.0f, 9.0f};
inline constexpr std::string_view kFieldQualityFile = "field-quality.txt";

Project layeredApartment();
Project thinLayerProject();
Project debyeProject();
Project doorProject();
Project interferenceProject();
// The defaults with "resolution" 64.
FieldSettings fieldTestSettings();
WallLayer fieldLayer(float thickness, float epsilon, float sigma);
// 2.7 m high, catalogue material 0, assembly priority 1.
Wall fieldWall(std::string id, PlanPoint a, PlanPoint b, float thickness,
               std::vector<WallLayer> layers);
// An open door from the floor.
Opening fieldDoor(std::string id, const std::string& wall, float centre, float width,
                  float height);

// The six sums of the diagnostic records: energy, loss, boundary flux, source work, x and y flux.
std::array<double, 6> diagnosticSums(const std::vector<DiagnosticTile>& tiles);
// The engine's diagnostics against the CPU formulas of the same run's last step.
void checkFieldDiagnostics(const CpuElectromagneticRun& cpu,
                           const std::vector<DiagnosticTile>& gpu);
// The largest |engine - CPU| of the four components; throws `nonfinite` for a non-finite one.
double largestComponentDifference(const std::vector<glm::vec4>& gpu,
                                  const std::vector<glm::vec4>& cpu, std::string_view nonfinite);

// Stage 1 returns the scalar error; stages 8 to 14 follow in the order of the run.
double checkScalarField(FieldStepper& field);
void checkElectromagneticField(FieldStepper& field);
void checkResolutions(FieldStepper& field);
void checkThinLayers(FieldStepper& field);
void checkDebyeDispersion(FieldStepper& field);
void checkLocalStudy(FieldStepper& field);
void checkAdaptiveBatching(App& app);
void checkFieldPreviews(App& app);
void runPhysicalBenchmark(App& app);
void checkWallJunctions(FieldStepper& field);
void checkRotatedTensors(FieldStepper& field);
void checkFourPoleTensor(FieldStepper& field);

}  // namespace pelk
