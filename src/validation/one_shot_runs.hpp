#pragma once
// The one-shot validation runs: start-up calls one of them once the window, the renderer and the
// interface library are ready, and ends the program when it returns. A failure is an exception.
namespace pelk {

struct App;
struct StartupOptions;

// "--ui-test-render-memory" with "--propagation-step=".
void runPropagationComparison(App& app, const StartupOptions& options);
// "--ui-test-render-pass-profile".
void runRenderPassProfile(App& app, const StartupOptions& options);
// "--ui-test-render-memory" without "--propagation-step=".
void runRenderMemoryChecks(App& app, const StartupOptions& options);
// "--ui-test-profile-radio".
void runRadioProfile(App& app, const StartupOptions& options);
// "--ui-test-demos12".
void runDemoScenes(App& app, const StartupOptions& options);
// "--ui-test-radio-detail".
void runRadioDetailChecks(App& app, const StartupOptions& options);
// "--ui-test-session-reliability" with "--soak-seconds=" and "--diagnose-memory".
void runSessionReliability(App& app, const StartupOptions& options);
// "--ui-test-upgrade12".
void runUpgrade12Checks(App& app, const StartupOptions& options);

}  // namespace pelk
