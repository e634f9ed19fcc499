#pragma once
// The topics of the local volume's coupled-field studies: the finite-wall experiment, the
// scattering capture and its network, the curved illumination and the coupled regions.
#include <cstdint>

namespace pelk {

struct App;
struct StartupOptions;

// "--ui-test-finite-wall", frames 1480 to 1488.
void finiteWallStep(App& app, const StartupOptions& options, std::int32_t& frame);
void finiteWallAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-scattering-preview", frames 1500 to 1516.
void scatteringPreviewStep(App& app, const StartupOptions& options, std::int32_t& frame);
void scatteringPreviewAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-scattering-network", frames 1540 to 1555.
void scatteringNetworkStep(App& app, const StartupOptions& options, std::int32_t& frame);
void scatteringNetworkAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-wavefront" (and "--ui-test-wavefront-close"), frames 1580 to 1593.
void wavefrontStep(App& app, const StartupOptions& options, std::int32_t& frame);
void wavefrontAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);
// "--ui-test-exchange", frames 1600 to 1620; with "--ui-test-exchange-complete" 1600 to 1634.
void exchangeStep(App& app, const StartupOptions& options, std::int32_t& frame);
void exchangeAfterFrame(App& app, const StartupOptions& options, std::int32_t frame);

}  // namespace pelk
