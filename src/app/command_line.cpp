/*
 * Turns the argument list into a set of option texts and answers the start-up questions from it.
 * Parsing comes first: it collects whole-argument matches, adds the options they imply and derives
 * the mode flags. The choice of one-shot run, the script's frames and the language then work on
 * that finished record. Static tables hold the known options, the implications and the frames of
 * the scripted topics, and the order of the topic rows decides which start frame wins.
 */
#include "app/command_line.hpp"

#include <algorithm>

namespace pelk {
namespace {

// Options that stand inside a longer option's text were also switched on by it, when options
// were matched as text; keep that meaning explicitly.
struct Implication {
  std::string_view given;
  std::string_view implied;
};
// Applied in one pass from top to bottom. No implied option here is itself the given side of
// another row, so the order of the rows does not matter; a chained pair would need its rows in
// chain order.
constexpr Implication kImplications[] = {
    {"--field-test-extended", "--field-test"},
    {"--ui-test-exchange-complete", "--ui-test-exchange"},
    {"--ui-test-wavefront-close", "--ui-test-wavefront"},
    {"--ui-test-guided-complete", "--ui-test-guided"},
    {"--coherent-screen-export-test", "--screen-export-test"},
};
constexpr std::string_view kUiTestPrefix = "--ui-test-";
constexpr std::string_view kExportSuffix = "-export-test";

struct TopicRow {
  std::string_view option;
  std::string_view with;     // also required, when not empty
  std::string_view without;  // must be absent, when not empty
  // With 0 the row takes no part in choosing the start frame but still supplies an end frame.
  int start;
  // Compared for equality with the frame number, not as an upper bound.
  int end;
};

// Rows with a start above 0 are tried top to bottom for the start frame.
constexpr TopicRow kTopics[] = {
    {"--ui-test-render11", "--selection-only", "", 16, 1134},
    {"--ui-test-architectural", "", "", 2180, 2184},
    {"--ui-test-decisions", "", "", 3100, 3186},
    {"--ui-test-reception", "", "", 2900, 2980},
    {"--ui-test-scene-edit", "", "", 2700, 2845},
    {"--ui-test-volume-viewport", "", "", 2600, 2640},
    {"--ui-test-cache-reopen", "", "", 2500, 2506},
    {"--ui-test-workspace", "", "", 2400, 2432},
    {"--ui-test-sample-coupled", "", "", 2300, 2310},
    {"--ui-test-samples", "", "", 2200, 2290},
    {"--ui-test-interface", "", "", 2100, 2197},
    {"--ui-test-exploration", "", "", 2000, 2050},
    {"--ui-test-guided", "", "", 1900, 1914},
    {"--ui-test-combined-export", "", "", 1800, 1809},
    {"--ui-test-field-feedback", "", "", 1700, 1714},
    {"--ui-test-exchange", "", "--ui-test-exchange-complete", 1600, 1620},
    {"--ui-test-exchange", "--ui-test-exchange-complete", "", 1600, 1634},
    {"--ui-test-wavefront", "", "", 1580, 1593},
    {"--ui-test-scattering-network", "", "", 1540, 1555},
    {"--ui-test-scattering-preview", "", "", 1500, 1516},
    {"--ui-test-finite-wall", "", "", 1480, 1488},
    {"--ui-test-tensor-faces", "", "", 1460, 1474},
    {"--ui-test-edge-feedback", "", "", 1440, 1456},
    {"--ui-test-feedback", "", "", 1420, 1430},
    {"--ui-test-ranked-contact", "", "", 1400, 1408},
    {"--ui-test-tensor-object", "", "", 1380, 1398},
    {"--ui-test-elliptical", "", "", 1360, 1374},
    {"--ui-test-junction-priority", "", "", 1340, 1350},
    {"--ui-test-boundary-material", "", "", 1320, 1328},
    {"--ui-test-pulse-limits", "", "", 1300, 1310},
    {"--ui-test-pulse-domain", "", "", 1290, 1295},
    {"--ui-test-pulse-sampling", "", "", 1280, 1286},
    {"--ui-test-field-structure", "", "", 1270, 1279},
    {"--ui-test-structure-sampling", "", "", 1260, 1265},
    {"--ui-test-material-capacity", "", "", 1250, 1255},
    {"--ui-test-pattern-import", "", "", 1240, 1245},
    {"--ui-test-oblique-interface", "", "", 1230, 1235},
    {"--ui-test-local-poles", "", "", 1220, 1225},
    {"--ui-test-tensor-spectrum", "", "", 1210, 1215},
    {"--ui-test-surface-audit", "", "", 1200, 1205},
    {"--ui-test-composite", "", "", 1190, 1197},
    {"--ui-test-finite-dipole", "", "", 1180, 1187},
    {"--ui-test-bounded-palette", "", "", 1170, 1175},
    {"--ui-test-multitime-interface", "", "", 1160, 1165},
    {"--ui-test-debye-interface", "", "", 1145, 1150},
    {"--ui-test-causal", "", "", 1132, 1137},
    {"--ui-test-render11", "", "--selection-only", 0, 1134},
    {"--ui-test-close-camera", "", "", 0, 906},
    {"--ui-test-language", "", "", 0, 820},
    {"--ui-test-brochure11", "", "", 0, 271},
};

// The two conditions let one option have several rows: "--ui-test-exchange" ends at 1620 by itself
// and at 1634 when "--ui-test-exchange-complete" is present, and the two rows never apply
// together.
bool rowApplies(const StartupOptions& options, const TopicRow& row) {
  return options.has(row.option) && (row.with.empty() || options.has(row.with)) &&
         (row.without.empty() || !options.has(row.without));
}

}  // namespace

// Plain "--ui-test" runs its own script only when no "--ui-test-..." topic is given.
bool plainInterfaceTest(const StartupOptions& options) {
  if (!options.has("--ui-test")) return false;
  // Reads the raw arguments, not `present`, so a topic text missing from the option table also
  // rules out the plain script. "--ui-test" itself lacks the prefix's last dash and does not count
  // as a topic.
  return std::none_of(options.arguments.begin(), options.arguments.end(), [](const std::string& a) {
    return a.rfind(kUiTestPrefix, 0) == 0;
  });
}

// Looks in `present`, not in the arguments as typed, so the answer is complete only after parsing,
// and implied options count like given ones.
bool StartupOptions::has(std::string_view option) const {
  return std::find(present.begin(), present.end(), option) != present.end();
}

// Built on the first call and kept. The views point at string literals, so they stay valid for the
// whole run. An option that is neither listed here nor implied is never found by `has`, even when
// it was typed.
const std::vector<std::string_view>& startupOptionTable() {
  static const std::vector<std::string_view> table = {
      "--render-tracing-pdf", "--ui-test-upgrade12", "--ui-test-session-reliability",
      "--ui-test-radio-detail", "--ui-test-profile-radio", "--ui-test-render-memory",
      "--ui-test-render-pass-profile", "--ui-test-demos12", "--profile-test", "--smoke-test",
      "--field-test", "--coherent-screen-export-test", "--screen-export-test",
      "--tensor-export-test", "--te-export-test", "--extended-cpml-export-test",
      "--em-export-test", "--field-export-test", "--export-test", "--ui-test-cache-reopen",
      "--ui-test-workspace", "--ui-test-language", "--blank-startup-test", "--ui-test",
      "--ui-test-guided-complete", "--ui-test-sample-coupled", "--ui-test-samples",
      "--ui-test-decisions", "--ui-test-reception", "--ui-test-scene-edit",
      "--ui-test-volume-viewport", "--ui-test-architectural", "--brochure-fr",
      "--ui-test-presentation-scenes", "--ui-test-video-scenes", "--ui-test-id-audit",
      "--ui-test-skins", "--ui-test-furniture-library", "--ui-test-material-finishes",
      "--ui-test-furniture-expanded", "--ui-test-furniture-catalog", "--ui-test-brochure11",
      "--ui-test-sidebar", "--ui-test-close-camera", "--ui-test-render11", "--ui-test-interface",
      "--ui-test-exploration", "--ui-test-guided", "--ui-test-combined-export",
      "--ui-test-field-feedback", "--ui-test-exchange-complete", "--ui-test-exchange",
      "--ui-test-wavefront-close", "--ui-test-wavefront", "--ui-test-scattering-network",
      "--ui-test-scattering-preview", "--ui-test-finite-wall", "--ui-test-tensor-faces",
      "--ui-test-edge-feedback", "--ui-test-feedback", "--ui-test-ranked-contact",
      "--ui-test-tensor-object", "--ui-test-elliptical", "--ui-test-junction-priority",
      "--ui-test-boundary-material", "--ui-test-pulse-limits", "--ui-test-pulse-domain",
      "--ui-test-pulse-sampling", "--ui-test-field-structure", "--ui-test-structure-sampling",
      "--ui-test-material-capacity", "--ui-test-pattern-import", "--ui-test-oblique-interface",
      "--ui-test-local-poles", "--ui-test-tensor-spectrum", "--ui-test-surface-audit",
      "--ui-test-composite", "--ui-test-finite-dipole", "--ui-test-bounded-palette",
      "--ui-test-multitime-interface", "--ui-test-debye-interface", "--ui-test-causal",
      // read later, by the language step, the one-shot runs, the topic table and the field test
      "--french-ui", "--selection-only", "--field-test-extended", "--sync-probe",
      "--diagnose-memory",
  };
  return table;
}

StartupOptions parseStartupOptions(const std::vector<std::string>& arguments) {
  StartupOptions options;
  options.arguments = arguments;
  // Keeps `present` free of duplicates when an option is both typed and implied, or implied by
  // several arguments.
  auto add = [&](std::string_view option) {
    if (!options.has(option)) options.present.emplace_back(option);
  };
  for (std::string_view option : startupOptionTable()) {
    if (option == "--render-tracing-pdf") continue;  // only the child mode's argument form
    if (std::find(arguments.begin(), arguments.end(), option) != arguments.end()) add(option);
  }
  // Runs after the scan because it tests what the scan stored. "--ui-test-guided-complete" alone
  // thus also makes the "--ui-test-guided" topic row apply, with its frames 1900 to 1914.
  for (const auto& [given, implied] : kImplications)
    if (options.has(given)) add(implied);
  // The two rules differ in strictness. Text after the "--ui-test-" prefix is not checked, so an
  // unlisted topic still switches on "--ui-test". An export option must already be in `present`:
  // "--te-export-test" adds "--export-test", while an unlisted name with the same ending adds
  // nothing.
  for (const std::string& argument : arguments) {
    if (argument.rfind(kUiTestPrefix, 0) == 0) add("--ui-test");
    if (argument.size() > kExportSuffix.size() && argument.ends_with(kExportSuffix) &&
        options.has(argument))
      add("--export-test");
  }

  // From here the order of assignments matters, since later flags read earlier ones.
  // "--tensor-export-test" sets transverseElectricExport, which sets electromagneticExport, then
  // fieldExport, anyExport and finally testMode.
  options.screenExport =
      options.has("--screen-export-test") || options.has("--coherent-screen-export-test");
  options.transverseElectricExport =
      options.has("--te-export-test") || options.has("--tensor-export-test");
  options.electromagneticExport = options.has("--em-export-test") ||
                                  options.transverseElectricExport ||
                                  options.has("--extended-cpml-export-test");
  options.fieldExport = options.has("--field-export-test") || options.electromagneticExport;
  options.anyExport = options.has("--export-test") || options.fieldExport || options.screenExport;
  options.furnitureCapture = options.has("--ui-test-furniture-expanded") ||
                             options.has("--ui-test-material-finishes") ||
                             options.has("--ui-test-furniture-catalog");
  // The interface topics, the furniture captures among them, get here through the "--ui-test"
  // added above, and "--field-test-extended" through its implied "--field-test".
  options.testMode = options.has("--blank-startup-test") || options.has("--smoke-test") ||
                     options.has("--ui-test") || options.anyExport ||
                     options.has("--profile-test") || options.has("--field-test");
  return options;
}

std::string testModeArgument(const StartupOptions& options) {
  // Parses each argument alone and returns the first that sets a test mode by itself, so
  // "--french-ui" before "--smoke-test" is passed over. No test mode depends on two arguments
  // together, so an empty result agrees with testMode being false.
  for (const std::string& argument : options.arguments)
    if (parseStartupOptions({argument}).testMode) return argument;
  return {};
}

// The first match wins. The prefix should include the equals sign, or a longer option name would
// match as well. An argument that is just the prefix yields an empty string, which is still a
// value and differs from nullopt.
std::optional<std::string> optionValue(const std::vector<std::string>& arguments,
                                       std::string_view prefix) {
  for (const std::string& argument : arguments)
    if (argument.size() >= prefix.size() && argument.compare(0, prefix.size(), prefix) == 0)
      return argument.substr(prefix.size());
  return std::nullopt;
}

std::optional<OneShotRun> selectOneShotRun(const StartupOptions& options) {
  // The order of these tests is the priority when several runs are asked for; the order on the
  // command line has no influence.
  if (options.has("--ui-test-session-reliability")) return OneShotRun::SessionReliability;
  if (options.has("--ui-test-profile-radio")) return OneShotRun::RadioProfile;
  if (options.has("--ui-test-render-pass-profile")) return OneShotRun::RenderPassProfile;
  // The step argument selects no run by itself; it only changes which run this option starts. Its
  // presence is what counts, so even an empty value picks the comparison.
  if (options.has("--ui-test-render-memory"))
    return optionValue(options.arguments, "--propagation-step=")
               ? OneShotRun::PropagationComparison
               : OneShotRun::RenderMemoryChecks;
  if (options.has("--ui-test-radio-detail")) return OneShotRun::RadioDetailChecks;
  if (options.has("--ui-test-demos12")) return OneShotRun::DemoScenes;
  if (options.has("--ui-test-upgrade12")) return OneShotRun::Upgrade12Checks;
  return std::nullopt;
}

const char* oneShotOption(OneShotRun run) {
  switch (run) {
    case OneShotRun::SessionReliability: return "--ui-test-session-reliability";
    case OneShotRun::RadioProfile: return "--ui-test-profile-radio";
    case OneShotRun::RenderPassProfile: return "--ui-test-render-pass-profile";
    // Two runs share one option, so the text alone does not lead back to a single run.
    case OneShotRun::PropagationComparison:
    case OneShotRun::RenderMemoryChecks: return "--ui-test-render-memory";
    case OneShotRun::RadioDetailChecks: return "--ui-test-radio-detail";
    case OneShotRun::DemoScenes: return "--ui-test-demos12";
    case OneShotRun::Upgrade12Checks: return "--ui-test-upgrade12";
  }
  return "";
}

// The first applying row with a positive start wins, so the table order settles mixed topics:
// exploration together with guided starts at 2000, not 1900.
int scriptStartFrame(const StartupOptions& options) {
  for (const TopicRow& row : kTopics)
    if (row.start > 0 && rowApplies(options, row)) return row.start;
  return 0;
}

bool scriptEndsAfterFrame(const StartupOptions& options, int frame) {
  // Unlike the start frame, every applying row counts here, those with start 0 too:
  // "--ui-test-language" starts at 0 and ends after frame 820.
  for (const TopicRow& row : kTopics)
    if (rowApplies(options, row) && frame == row.end) return true;
  // The plain run has no row in the table, so its last frame stands here.
  return plainInterfaceTest(options) && frame == 1150;
}

std::optional<std::string> startupLanguageOverride(const StartupOptions& options) {
  if (!options.testMode) return std::nullopt;
  std::optional<std::string> language;
  if (!options.has("--ui-test-language")) language = "en";
  // Comes second so that French replaces the English set above. It needs an interface or export
  // run: "--smoke-test" with "--french-ui" stays English. The language topic without "--french-ui"
  // leaves the result empty.
  if ((options.has("--ui-test") || options.anyExport) && options.has("--french-ui"))
    language = "fr";
  return language;
}

}  // namespace pelk
