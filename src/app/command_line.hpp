#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk {

// The start-up decisions taken from the command line. Options are whole arguments (or the
// "--name=value" form); a path that happens to contain an option's text never switches a mode.
struct StartupOptions {
  std::vector<std::string> arguments;  // after the program name
  std::vector<std::string> present;    // option texts of the table that are given or implied

  bool screenExport = false;
  bool transverseElectricExport = false;
  bool electromagneticExport = false;
  bool fieldExport = false;
  bool anyExport = false;
  bool furnitureCapture = false;
  bool testMode = false;

  bool has(std::string_view option) const;
};

// Every option the entry looks for, in the order of the scan.
const std::vector<std::string_view>& startupOptionTable();

StartupOptions parseStartupOptions(const std::vector<std::string>& arguments);

// The argument, as given, that put the program in a test mode; empty outside test modes.
std::string testModeArgument(const StartupOptions& options);

// "--ui-test" without any "--ui-test-..." topic: the plain interface run.
bool plainInterfaceTest(const StartupOptions& options);

// The value of a "--name=value" argument, when given.
std::optional<std::string> optionValue(const std::vector<std::string>& arguments,
                                       std::string_view prefix);

enum class OneShotRun {
  SessionReliability,
  RadioProfile,
  RenderPassProfile,
  PropagationComparison,
  RenderMemoryChecks,
  RadioDetailChecks,
  DemoScenes,
  Upgrade12Checks,
};
std::optional<OneShotRun> selectOneShotRun(const StartupOptions& options);
// The option that selects the run.
const char* oneShotOption(OneShotRun run);

// The scripted topic's first frame (0 when none), and whether the loop quits after frame.
int scriptStartFrame(const StartupOptions& options);
bool scriptEndsAfterFrame(const StartupOptions& options, int frame);

// Test modes force English unless the language topic runs; "--french-ui" then asks for French.
// Empty outside test modes: the language comes from the preferences.
std::optional<std::string> startupLanguageOverride(const StartupOptions& options);

}  // namespace pelk
