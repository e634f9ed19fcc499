// "--ui-test-language", frames 0 to 820: the language preference and the preferences beside it
// (frame 0), the language flag both ways without closing windows or touching the simulation,
// the section memory, captures in both languages at normal and large text, then 23 panels in
// French and English at two text sizes without horizontal scrolling, and the simulation footer
// at three window sizes. The run keeps the language under its own control.
#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/app_selection.hpp"
#include "app/app_wave_field.hpp"
#include "app/brochure_capture_state.hpp"
#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/coverage_state.hpp"
#include "app/edit_commands.hpp"
#include "app/furniture_editing_state.hpp"
#include "app/guided_field_state.hpp"
#include "app/help_window_state.hpp"
#include "app/inspector_state.hpp"
#include "app/preference_commands.hpp"
#include "app/reception_state.hpp"
#include "app/recovery_state.hpp"
#include "app/sample_library_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/shell_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/view_tools_state.hpp"
#include "app/workspace_state.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/project.hpp"
#include "platform/window/window_events.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include "validation/language_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Frame 0 checks the preferences, 1 to 34 run languageFrames, 35 to 770 the panel sweep, 771 one
// audit check, 772 to 819 the footer sweep, and 820 only prints the summary.
constexpr std::int32_t kSweepFirst = 35;
constexpr int kPanels = 23;
// Each panel takes 32 frames, four variants of eight. A new panel moves this end by itself, but
// kFooterFirst and kLastFrame are written out and must be moved along.
constexpr std::int32_t kSweepEnd = kSweepFirst + kPanels * 32;  // 771
constexpr std::int32_t kFooterFirst = 772;
constexpr std::int32_t kLastFrame = 820;
constexpr const char* kLayoutFile = "responsive-layout.txt";
constexpr const char* kFooterFile = "pulse-footer-layout.txt";
constexpr const char* kFlag = "##interface_language";

// Indexed by panel number, in step with the cases of openPanel. The same English title finds the
// window in both languages, through ui::FindWindowByName.
constexpr const char* kPanelTitles[kPanels] = {
    "Pelk help",          "Samples",
    "Scene selector",     "Receiver paths",
    "Export animation",   "Volumetric field",
    "Local 3D electric field", "Combined-field view",
    "Visualize waves here", "Sampled field convergence",
    "Wall scattering measurement", "Explore and improve",
    "Reception dashboard", "Wave probes",
    "Energy diagnostics", "Choose an activity",
    "Furniture library",  "3D tools",
    "Workspace & accessibility", "Undo history",
    "Command search",     "Trace a floor plan",
    "Recover a project"};

struct LanguageRun {
  std::filesystem::path preferences;
  glm::vec2 flag{0.0f, 0.0f};
};
LanguageRun run;

void shot(App& app, const std::string& name) {
  captureScreenshot(app.renderer, validationPath(name));
}

// The panel sweep keeps only the window it looks at: 92 whole screens would fill the disk.
void windowShot(App& app, const std::string& name, const ImGuiWindow* window) {
  if (!window) return shot(app, name);
  captureScreenshot(app.renderer, validationPath(name),
      PixelRect{int(window->Pos.x), int(window->Pos.y), int(std::ceil(window->Size.x)),
                int(std::ceil(window->Size.y))});
}

const char* languageCode() { return interfaceLanguage == 1 ? "EN" : "FR"; }

void setLanguageAndScale(std::int32_t language, float scale) {
  interfaceLanguage = language;
  ImGui::GetIO().FontGlobalScale = scale;
}

// The position is looked up anew for each press, because the flag may move when the language or
// layout changes. The press alone is not a click: releaseMouse follows in the next frame.
void pressFlag(App& app, std::int32_t frame) {
  run.flag = recordedControlCentre(app, frame, kFlag);
  pressMouseAt(app, run.flag);
}

void hideFields(App& app) {
  if (app.viewSettings.field) setContinuousField(app, false);
  app.viewSettings.fieldSettings.electromagnetic = false;
  app.liveFieldDisplay.volumetric = false;
}

void closePanels(App& app) {
  for (const WindowFlag& flag : windowFlags(app)) flag.open = false;
  app.mainWindow.paletteOpen = false;
  app.recovery.recoveryWindowOpen = false;
  hideFields(app);
}

// The mode is in place before setContinuousField starts the field, and playback is stopped last,
// so the picture stands still whatever that call does to fieldPlaying.
void showField(App& app, bool electromagnetic) {
  app.viewSettings.fieldSettings.electromagnetic = electromagnetic;
  setContinuousField(app, true);
  app.waveField.fieldPlaying = false;
}

// The numbers are those of kPanelTitles, and the default case stands for the last one, 22. Panels
// 5, 13 and 14 also need a field display switched on, which closePanels takes back through
// hideFields.
void openPanel(App& app, int panel) {
  switch (panel) {
    case 0: app.help.helpWindowOpen = true; break;
    case 1: showSamples(app.sampleLibrary); break;
    case 2: app.selector.sceneSelectorOpen = true; break;
    case 3: app.coverage.receiverPathsOpen = true; break;
    case 4: app.video.exportWindowOpen = true; break;
    case 5:
      app.volumetricOpen = true;
      app.liveFieldDisplay.volumetric = true;
      break;
    case 6: app.local3DOpen = true; break;
    case 7: app.waveField.combinedFieldOpen = true; break;
    case 8: app.guidedField.open = true; break;
    case 9: app.waveField.convergence.windowOpen = true; break;
    case 10: app.waveField.fieldScattering.windowOpen = true; break;
    case 11: app.exploration.visible = true; break;
    case 12: app.reception.receptionOpen = true; break;
    case 13:
      showField(app, false);
      app.viewSettings.probes = true;
      break;
    case 14:
      showField(app, true);
      app.waveField.energyDiagnosticsOpen = true;
      break;
    case 15: app.mainWindow.activityChooserOpen = true; break;
    case 16: app.furnitureEditing.furnitureLibraryOpen = true; break;
    case 17: app.viewTools.viewToolsOpen = true; break;
    case 18: app.mainWindow.workspaceWindowOpen = true; break;
    case 19: app.mainWindow.historyWindowOpen = true; break;
    case 20: app.mainWindow.paletteOpen = true; break;
    case 21: app.tracing.tracingLayer.windowOpen = true; break;
    default: app.recovery.recoveryWindowOpen = true; break;
  }
}

// Drawn in the frame that just ended: its last active frame is the library's frame count,
// which the next frame start increments.
bool drawnLastFrame(const ImGuiWindow* window) {
  return window && window->LastFrameActive == ImGui::GetFrameCount();
}

void firstFrame(App& app) {
  writeResultFile(kLayoutFile, "");
  labelAuditActive = true;
  labelAuditChecked = 0;
  labelAuditClipped = 0;
  // A new identifier in the name makes sure that the file does not exist yet, which the first
  // check of checkLanguagePreferences depends on.
  run.preferences = validationPath("preferences-" + newUuid() + ".json");
  checkLanguagePreferences(app, run.preferences);
  app.document.project.applyBrochureFrenchNames(app.brochure.frenchNames);
  app.mainWindow.viewMode = ViewMode::split;
  app.waveField.fieldPlaying = false;
}

void flagSwitchedToEnglish(App& app) {
  expect(interfaceLanguage == 1, "Flag did not switch to English");
  // The variable is set to French first, so English after the load can only have come from the
  // file.
  interfaceLanguage = 0;
  loadPreferences(app, run.preferences);
  expect(interfaceLanguage == 1, "Flag did not persist English for next launch");
  // The first call opens and closes sections on request, the save and load carry their states
  // through the file, and the second call must find them without requests. The first runs in
  // English and the second in French, so the remembered states must not hang on the caption
  // language.
  preferencesTestWindow(false);
  expect(savePreferences(app), "Section preferences could not be saved");
  loadPreferences(app, run.preferences);
  interfaceLanguage = 0;
  preferencesTestWindow(true);
  interfaceLanguage = 1;
  expect(app.mainWindow.viewMode == ViewMode::split && !app.waveField.fieldPlaying,
         "Language toggle changed simulation state");
  shot(app, "interface-en.bmp");
  app.help.helpWindowOpen = true;
  app.mainWindow.activityChooserOpen = true;
}

void selectFurniture(App& app) {
  const Project& project = app.document.project;
  expect(!project.furniture.empty(), "The project has no furniture to inspect");
  select(app, ElementKind::furniture, 0, project.furniture[0].id);
  app.inspector.openFurnitureSection = true;
}

void placeWindow(App& app, const WindowRect& place) {
  expect(app.shell.mainWindow && placeMainWindow(*app.shell.mainWindow, place),
         "Native window resize failed");
}

// Frames 1 to 34: the flag, help, samples, inspector and the large-text layouts.
void languageFrames(App& app, std::int32_t frame) {
  // A step runs before its frame is drawn, so a picture shows the previous frame. Changes are
  // therefore made at least one frame ahead: the samples window opened at 16 is captured at 20,
  // after frames 16 to 19 have drawn it.
  switch (frame) {
    case 5: {
      // FindGlyphNoFallback returns null for a missing glyph, where the plain lookup would hand
      // back the replacement character and hide the gap.
      const ImFont* font = ImGui::GetFont();
      expect(font && font->FindGlyphNoFallback(0x0153) && font->FindGlyphNoFallback(0x2019),
             "French ligature or punctuation glyph missing");
      shot(app, "interface-fr.bmp");
      pressFlag(app, frame);
      break;
    }
    case 6:
    case 13: releaseMouse(app); break;
    case 8: flagSwitchedToEnglish(app); break;
    case 12:
      shot(app, "help-en.bmp");
      pressFlag(app, frame);
      break;
    case 16:
      expect(interfaceLanguage == 0, "Flag did not switch back to French");
      expect(app.help.helpWindowOpen, "Language toggle closed help");
      shot(app, "help-fr.bmp");
      app.help.helpWindowOpen = false;
      app.mainWindow.activityChooserOpen = false;
      showSamples(app.sampleLibrary);
      break;
    case 20:
      shot(app, "samples-fr.bmp");
      app.sampleLibrary.samplesOpen = false;
      app.selector.sceneSelectorOpen = true;
      selectFurniture(app);
      break;
    case 24:
      shot(app, "inspector-fr.bmp");
      ImGui::GetIO().FontGlobalScale = 1.25f;
      placeWindow(app, WindowRect{0, 0, 1100, 850});
      break;
    case 25:
      app.selector.sceneSelectorOpen = false;
      app.coverage.receiverPathsOpen = true;
      app.document.project.currentReceiver.name = "Bureau / Office";
      app.plan.revealSelectedNote = true;
      break;
    case 28:
      shot(app, "receiver-paths-named-fr.bmp");
      app.coverage.receiverPathsOpen = false;
      break;
    case 29:
      shot(app, "interface-fr-large-text.bmp");
      interfaceLanguage = 1;
      // Zeroed with the change of language, so no width from the French texts carries over; both
      // sweeps do the same before each variant.
      app.mainWindow.sidebarContentWidth = 0.0f;
      break;
    case 34:
      // Without the lower bound of 100, an audit that saw no labels would pass with zero clipped
      // ones.
      expect(labelAuditChecked > 100 && labelAuditClipped == 0, "A button label was truncated");
      shot(app, "interface-en-large-text.bmp");
      writeSummaryFile("localization-ui.txt",
                       "French startup, flag toggling in both directions, stable IDs, dynamic "
                       "status, open help and both scaled layouts passed.\n");
      break;
    default: break;
  }
}

// The frame number alone gives the case. Frame 90 is k = 55: panel 55 / 32 = 1, variant (55 / 8) %
// 4 = 2 and phase 55 % 8 = 7, so it measures Samples in French at scale 1.25 and writes
// responsive-1-2.bmp.
void panelSweep(App& app, std::int32_t frame) {
  const int k = frame - kSweepFirst;
  const int panel = k / 32;
  // The low bit chooses the language and the high bit the text size: 0 French, 1 English, 2 French
  // large, 3 English large.
  const int variant = (k / 8) % 4;
  const float scale = variant >= 2 ? 1.25f : 1.0f;
  const char* title = kPanelTitles[panel];
  switch (k % 8) {
    case 0:
      closePanels(app);
      setLanguageAndScale(variant % 2, scale);
      app.mainWindow.sidebarContentWidth = 0.0f;
      openPanel(app, panel);
      break;
    case 1:
      // A window exists only once it has been drawn, so it is sized one phase after it is opened;
      // phases 2 to 6 let its layout settle. At scale 1.25 the 680 pixels hold what 544 hold at
      // normal size.
      if (ImGuiWindow* window = ui::FindWindowByName(title)) {
        ImGui::SetWindowSize(window, ImVec2(variant >= 2 ? 680.0f : 440.0f, 560.0f));
        ImGui::SetWindowPos(window, ImVec2(350.0f, 140.0f));
      }
      break;
    case 7: {
      const ImGuiWindow* window = ui::FindWindowByName(title);
      // The picture is taken before the checks: a missing dialog leaves a picture of the whole
      // frame, and the expectation below then guards the reads through the pointer.
      windowShot(app, fmt::format("responsive-{}-{}.bmp", panel, variant), window);
      expect(drawnLastFrame(window), "Dialog was not rendered during resize audit");
      appendResultLine(kLayoutFile,
                       fmt::format("{} | {} | scale {} | width {} | horizontal overflow {} | "
                                   "vertical overflow {}\n",
                                   title, languageCode(), scale, window->Size.x,
                                   window->ScrollMax.x, window->ScrollMax.y));
      // One pixel is tolerated. Vertical overflow is recorded above but not checked.
      expect(window->ScrollMax.x <= 1.0f, "Dialog requires horizontal scrolling after resizing");
      break;
    }
    default: break;
  }
}

struct FooterConfiguration {
  int width = 0;  // client area; 0: full screen
  int height = 0;
};

// Configurations run in pairs, French then English: 0 and 1 at 1920 x 1080, 2 and 3 at 1280 x 800,
// 4 and 5 full screen, 6 and 7 at 1920 x 1080 again with text at 1.25.
FooterConfiguration footerConfiguration(int d) {
  if (d == 4 || d == 5) return {};
  if (d == 2 || d == 3) return {1280, 800};
  return {1920, 1080};
}

// A part of the name is enough, so a translated caption or a parent's name in front of it does not
// matter. The first match in the library's window order wins, and null means none was drawn.
const ImGuiWindow* drawnWindowNamed(const char* part) {
  for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
    if (drawnLastFrame(window) && std::strstr(window->Name, part)) return window;
  return nullptr;
}

// Six frames per configuration: the first sets it up and the sixth measures, which gives the
// native resize five drawn frames to take effect. Frame 789 is k = 17, so d = 2 and phase 5: it
// measures French at 1280 x 800.
void footerSweep(App& app, std::int32_t frame) {
  const int k = frame - kFooterFirst;
  const int d = k / 6;
  if (k % 6 == 0) {
    closePanels(app);
    setLanguageAndScale(d % 2, d >= 6 ? 1.25f : 1.0f);
    // Assigning fresh settings also clears what the panel sweep left, such as the probes of panel
    // 13, so the pulse interval has to be set after it.
    app.viewSettings = ViewSettings{};
    app.viewSettings.pulseIntervalNs = 8.0f;
    app.waveField.fieldPlaying = false;
    app.plan.showCoverage = true;
    app.mainWindow.sidebarContentWidth = 0.0f;
    const FooterConfiguration c = footerConfiguration(d);
    // Full screen is left before the resize, which matters at configuration 6, coming straight
    // after the full-screen 5.
    setFullscreen(app.shell, c.width == 0);
    if (c.width > 0) {
      expect(app.shell.mainWindow && resizeMainWindow(*app.shell.mainWindow, c.width, c.height),
             "Native window resize failed");
    }
  } else if (k % 6 == 5) {
    const ImGuiWindow* footer = drawnWindowNamed("Simulation controls");
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float height = app.mainWindow.controlsHeight;
    appendResultLine(kFooterFile, fmt::format("{} | {} | {}x{} | font {} | content height {}\n", d,
                                              languageCode(), display.x, display.y,
                                              ImGui::GetIO().FontGlobalScale, height));
    shot(app, fmt::format("pulse-footer-{}.bmp", d));
    expect(footer && footer->ScrollMax.x <= 1.0f && footer->ScrollMax.y <= 1.0f,
           "Pulse-train footer requires scrolling");
    // Configurations 6 and 7 use the same window size but are exempt, as their text is larger.
    if (d <= 1)
      expect(height <= 160.0f, "Pulse train unnecessarily expands the Full HD footer");
  }
}

}  // namespace

void languageLayoutStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  if (frame == 0) {
    firstFrame(app);
  } else if (frame < kSweepFirst) {
    languageFrames(app, frame);
  } else if (frame < kSweepEnd) {
    panelSweep(app, frame);
  } else if (frame == kSweepEnd) {
    // The last panel variant is measured at frame 770, so this reading closes the audit of the
    // whole sweep.
    expect(labelAuditClipped == 0, "A wrapped button label was truncated");
  } else if (frame < kLastFrame) {
    footerSweep(app, frame);
  }
  endInputStep(app);
}

// The last footer measurement is at frame 819, so the summary comes one frame after it.
void languageLayoutAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame != kLastFrame) return;
  printSummaryLine("PASS: language and responsive layout: preferences and their fallbacks, "
                   "language flag, stable identifiers, 23 panels in four variants and the "
                   "footer at three window sizes.");
}

}  // namespace pelk
