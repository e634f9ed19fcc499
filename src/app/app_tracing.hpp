#pragma once
#include <filesystem>

namespace pelk {

struct App;
struct TracingState;

// The open dialog for antenna files; failures become the status line.
void importPatternDialog(App& app);

// Floor-plan import: at most one decode runs; tickTracing collects it once per frame.
void tickTracing(App& app);
void floorPlanDialog(App& app);

// Starts decoding a floor plan; at most one decode runs, and `tickTracing` collects it once per
// frame.
void importTracing(TracingState& tracing, const std::filesystem::path& path, int page);

// Waits for a pending import or restore and throws its image (or its failure) away.
void dropTracingImport(TracingState& tracing);

// Decodes the workspace's saved image again.
void restoreTracing(TracingState& tracing);

}  // namespace pelk
