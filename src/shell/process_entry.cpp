#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/document_state.hpp"
#include "shell/process_entry.hpp"

#include <cstdio>
#include <filesystem>
#include <source_location>
#include <stdexcept>
#include <string_view>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/error_report.hpp"
#include "app/preference_commands.hpp"
#include "app/shell_state.hpp"
#include "app/top_level_failure.hpp"
#include "app/validation_hooks.hpp"
#include "files/builtin_projects.hpp"
#include "i18n/translation.hpp"
#include "platform/folders.hpp"
#include "platform/memory_pages.hpp"
#include "platform/message_box.hpp"
#include "platform/window/application_icons.hpp"
#include "platform/window/window_events.hpp"
#include "render/embedded_programs.hpp"
#include "shell/interface_setup.hpp"
#include "shell/main_loop.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

bool normalOrBlankStartup(const StartupOptions& options) {
  return !options.testMode || options.has("--blank-startup-test");
}

// Validation runs draw into the headless back buffer, so they need no display and never show
// a window, except the runs that resize the real window or take it to full screen: the
// close-camera run's window self-tests, the decision-tools run (its panels at 1100 x 850) and
// the language run (its panels and footer at three window sizes). The interactive program
// opens its window hidden and shows it once it is set up.
bool runNeedsWindow(const StartupOptions& options) {
  return options.testMode &&
         (options.has("--ui-test-close-camera") || options.has("--ui-test-decisions") ||
          options.has("--ui-test-language"));
}

// Runs that check the real window where a display is present and run headless without one:
// the blank start-up and the workspace round trip (its two window sizes).
bool runUsesWindowWhenDisplayed(const StartupOptions& options) {
  return options.testMode &&
         (options.has("--blank-startup-test") || options.has("--ui-test-workspace"));
}

GlContext createMainContext(const StartupOptions& options, const ApplicationIcons& icons) {
  prepareWindowEvents();
  if (options.testMode && !runNeedsWindow(options) && !runUsesWindowWhenDisplayed(options))
    return createHeadlessGlContext(1500, 940);
  // No probe of the display first: a server whose last client leaves resets, and the window's
  // own connection would then find it gone. The window's start waits for a resetting display.
  GlWindowOptions window;
  window.title = kWindowTitle;
  window.hidden = true;
  GlContext context;
  try {
    context = createWindowGlContext(window);
  } catch (const std::runtime_error& refused) {
    // Those runs go on headless where no display answers.
    if (!runUsesWindowWhenDisplayed(options) ||
        std::string_view(refused.what()) != kNoWindowSystemMessage)
      throw;
    return createHeadlessGlContext(1500, 940);
  }
  setMainWindowIcons(context, icons);
  return context;
}

int startAndRun(ShellSession& session) {
  const StartupOptions& options = session.options;
  // Beside the program whatever folder it was started from, also for a start that fails before
  // it moves there.
  session.errorFile = executableFolder() / "pelk-error.txt";
  if (!options.testMode) {
    session.guard.emplace();
    if (acquireSingleInstance(*session.guard) == InstanceStart::ActivatedRunningCopy) {
      releaseSingleInstance(*session.guard);
      return 0;
    }
  }
  const fs::path startFolder = fs::current_path();
  fs::current_path(executableFolder());
  if (options.testMode) session.errorFile = session.hooks.start(options, startFolder);

  session.context = createMainContext(options, loadApplicationIcons());
  session.app = std::make_unique<App>();
  App& app = *session.app;
  app.brochure.frenchNames = options.has("--brochure-fr");
  if (hasGlWindow(session.context)) app.shell.mainWindow = &session.context;
  if (!options.testMode) openPerUserFiles(app);
  requireBlankStartProject(app.document.project);
  applyStartProject(app, options);
  if (app.preferences.preferencesPath.empty()) app.mainWindow.activityChooserOpen = false;

  app.renderer.initialize(session.context);
  // The driver links what the first radio map, field or local field draws while the user starts.
  startLateScenePrograms(session.context);
  recordDiagnostics(app.renderer.deviceReport() + "\n");
  if (normalOrBlankStartup(options)) app.renderer.createCoverageTextures(kStartCoverageResolution);
  app.shell.activeRenderer = &app.renderer;

  setupInterface(app.preferences.layoutText, session.context, session.interfaceBackend);
  if (normalOrBlankStartup(options)) setFullscreen(app.shell, true);
  if (options.testMode && hasGlWindow(session.context)) showMainWindow(session.context);
  if (!options.testMode) {
    showMainWindow(session.context);
    markSingleInstance(*session.guard);
  }

  if (const auto run = selectOneShotRun(options)) {
    provideOneShotInterfaceFrames(session);
    session.hooks.oneShot(*run, app, options);
    tearDownAfterOneShot(session);
    return 0;
  }
  app.shell.scriptFrame = scriptStartFrame(options);
  runMainLoop(session);
  shutDownShell(session);
  return 0;
}

}  // namespace

TopLevelFailureServices topLevelFailureServices(const StartupOptions& options, App* app) {
  TopLevelFailureServices services;
  services.testMode = options.testMode;
  services.fallbackErrorFile = [] {
    fs::path folder = perUserFolder();
    fs::create_directories(folder);
    return folder / "pelk-error.txt";
  };
  services.translate = [](const std::string& text) { return std::string(translate(text.c_str())); };
  services.reportError = [](const std::string& message) {
    return reportError(message, std::source_location::current());
  };
  services.projectModified = [app] { return app && app->document.modified; };
  services.emergencyRecoverySave = [app] { return emergencyRecoverySave(*app); };
  services.saveAs = [app] { return saveFile(*app, true); };
  services.askYesNo = [](const std::string& title, const std::string& text) {
    return askYesNoWarning(title, text);
  };
  services.showError = [](const std::string& title, const std::string& text) {
    // Without a display the box cannot open; the terminal that started us still learns why.
    if (!showErrorMessageBox(title, text)) std::fprintf(stderr, "%s\n", text.c_str());
  };
  services.withdrawRenderer = [app] {
    if (app) app->shell.activeRenderer = nullptr;
  };
  return services;
}

void openPerUserFiles(App& app) {
  fs::path preferences;
  fs::path recovery;
  try {
    preferences = userConfigFolder() / kPerUserFolderName / "preferences.json";
    recovery = userStateFolder() / kPerUserFolderName / "Recovery";
  } catch (const std::exception&) {
    return;  // no home folder: no preferences and no recovery copies
  }
  loadPreferences(app, preferences);
  setRecoveryDirectory(app.recovery, recovery);
}

void requireBlankStartProject(const Project& project) {
  if (!project.walls.empty() || !project.openings.empty() || !project.furniture.empty() ||
      project.hasEmitter || project.hasReceiver)
    throw std::runtime_error(kStartupProjectNotBlank);
}

void applyStartProject(App& app, const StartupOptions& options) {
  if (normalOrBlankStartup(options)) {
    app.mainWindow.viewMode = ViewMode::split;
    app.plan.showCoverage = true;
    app.viewSettings.visible = true;  // the wave animation
    app.waveField.fieldTime = 0.0f;
    return;
  }
  app.document.project = apartmentSample();
  discardEdit(app.document);
}

int runPelk(const std::vector<std::string>& arguments, ValidationHooks hooks) {
  keepLargeBlocksMapped();  // before the pool's threads allocate
  ShellSession session;
  session.options = parseStartupOptions(arguments);
  session.hooks = std::move(hooks);
  if (const auto language = startupLanguageOverride(session.options))
    interfaceLanguage = *language == "en" ? 1 : 0;
  try {
    return startAndRun(session);
  } catch (const std::exception& failure) {
    TopLevelFailureServices services = topLevelFailureServices(session.options, session.app.get());
    services.errorFile = session.errorFile;
    // A copy whose window never came up answers no second start: it lets others start while it
    // shows its message.
    if (session.guard && !session.guard->listening) releaseSingleInstance(*session.guard);
    const int code = handleTopLevelFailure(failure, services);
    session.app.reset();
    if (session.guard) releaseSingleInstance(*session.guard);
    return code;
  }
}

}  // namespace pelk
