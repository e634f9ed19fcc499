// The "Learn physics" tab of the Explore window and the sidebar's wave experiments.
#include <algorithm>
#include <array>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/lesson_commands.hpp"
#include "app/project_commands.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "materials/wall_materials.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

struct Lesson {
  const char* title;
  std::array<const char*, 3> steps;
};

constexpr std::array<Lesson, 4> kLessons = {{
    {"Reflection at a wall",
     {"Observe the incident front reaching the wall and a reflected front returning.",
      "Change the wall material below. Watch how the reflected and transmitted patterns change.",
      "Overlapping incident and reflected waves create stationary bands. Brightness is displayed "
      "field, not a measured power coefficient."}},
    {"Diffraction through a doorway",
     {"Watch the wave pass through the opening and spread into the space beyond it.",
      "Change the opening width below. Compare a narrow opening with a wide one.",
      "Diffraction is spreading at an aperture. The 2D teaching model cannot represent every 3D "
      "edge and polarization effect."}},
    {"Interference of two emitters",
     {"Two coherent emitters produce regions of reinforcement and cancellation.",
      "Reverse the second emitter's phase. The bright and dark bands move.",
      "This requires a stable phase relationship. Independent Wi-Fi routers do not generally "
      "maintain this coherent pattern."}},
    {"Absorption in a layered wall",
     {"Inspect transmission through the layered wall, including its air gap.",
      "Raise conductivity below to compare stronger and weaker absorption.",
      "Absorption removes field energy; reflection redirects it. A weaker transmitted wave alone "
      "cannot separate these effects."}},
}};

constexpr std::array<const char*, 7> kScenes = {
    "Single wall",       "Doorway", "Two emitters", "Layered wall", "Over a low opaque screen",
    "Coherent RF interference", "Around a finite wall (local 3D)"};

constexpr float kAirPermittivityLimit = 1.01f;  // layers at or below stay as they are (air gaps)

std::array<const char*, kWallMaterialCount> materialNames() {
  std::array<const char*, kWallMaterialCount> names{};
  for (int32_t i = 0; i < kWallMaterialCount; ++i) names[size_t(i)] = translate(kWallMaterials[size_t(i)].name);
  return names;
}

// The control of the running lesson, on the sandbox project.
void lessonControl(App& app) {
  Project& project = app.document.project;
  switch (app.lessons.activeLesson) {
    case 0: {
      if (project.walls.empty()) return;
      int material = project.walls[0].material;
      const auto names = materialNames();
      if (comboList("Material", &material, names))
        applyLessonChange(app, [&](Project& p) { p.walls[0].material = material; });
      break;
    }
    case 1: {
      if (project.openings.empty()) return;
      float width = project.openings[0].width;
      if (ui::SliderFloat("Opening width / m", &width, 0.5f, 3.0f, "%.3f"))
        applyLessonChange(app, [&](Project& p) { p.openings[0].width = width; });
      break;
    }
    case 2:
      toggleSwitch("Opposite emitter phase", &app.viewSettings.fieldSettings.alternatePhase);
      break;
    case 3: {
      if (project.walls.empty() || project.walls[0].layers.empty()) return;
      float sigma = project.walls[0].layers[0].sigma;
      if (ui::SliderFloat("Conductivity / S per m", &sigma, 0.001f, 0.1f, "%.3f"))
        applyLessonChange(app, [&](Project& p) {
          for (WallLayer& layer : p.walls[0].layers)
            if (layer.epsilon > kAirPermittivityLimit) layer.sigma = sigma;
        });
      break;
    }
    default:
      break;
  }
}

void experimentNotes(App& app) {
  ViewSettings& view = app.viewSettings;
  toggleSwitch("Wave probes", &view.probes);
  const int32_t scene = app.lessons.activeExperiment;
  if ((scene == 0 || scene == 1) && !app.document.project.walls.empty()) {
    wrappedText(translate(scene == 0
                              ? "Compare reflected and transmitted waves by changing the wall "
                                "material."
                              : "Toggle the door to compare transmission and spreading through "
                                "the opening."));
    int material = app.document.project.walls[0].material;
    ImGui::SetNextItemWidth(110.0f);
    if (comboList("Wall material", &material, materialNames())) {
      beginEdit(app.document);
      app.document.project.walls[0].material = material;
      changed(app);
      commitEdit(app.document);
    }
    if (scene == 1 && !app.document.project.openings.empty()) {
      bool open = app.document.project.openings[0].open;
      if (toggleSwitch("Door open", &open)) {
        beginEdit(app.document);
        app.document.project.openings[0].open = open;
        changed(app);
        commitEdit(app.document);
      }
    }
  } else if (scene == 2) {
    wrappedText(
        translate("Compare reinforcement and cancellation with equal or opposite source phase."));
    toggleSwitch("Opposite phase", &view.fieldSettings.alternatePhase);
  } else if (scene == 3) {
    helpNote("Probe amplitudes, not power",
             "Layered wall: compare waves before and after the air gap. Probe A includes incident "
             "and reflected waves; probe B samples transmission. These amplitudes are not power "
             "coefficients.");
  }
}

void playbackLoop(App& app) {
  if (!ui::TreeNode("Playback loop")) return;
  toggleSwitch("Loop field interval", &app.waveField.fieldLoop);
  ImGui::SetNextItemWidth(100.0f);
  if (ui::DragFloat("From / ns", &app.waveField.loopStart, 0.5f, 0.0f, app.waveField.loopEnd - 1.0f,
                    "%.1f", ImGuiSliderFlags_AlwaysClamp))
    app.waveField.loopStart =
        std::clamp(app.waveField.loopStart, 0.0f, app.waveField.loopEnd - 1.0f);
  ImGui::SetNextItemWidth(100.0f);
  if (ui::DragFloat("To / ns", &app.waveField.loopEnd, 0.5f, app.waveField.loopStart + 1.0f,
                    1000.0f, "%.1f", ImGuiSliderFlags_AlwaysClamp))
    app.waveField.loopEnd =
        std::clamp(app.waveField.loopEnd, app.waveField.loopStart + 1.0f, 1000.0f);
  if (actionButton("Replay interval")) {
    app.waveField.fieldTime = app.waveField.loopStart;
    app.renderer.field.reset();
    app.waveField.fieldPlaying = true;
  }
  if (actionButton("Export this interval")) app.video.exportWindowOpen = true;
  helpNote("Playback loop",
           "Rewinds replay from zero. MP4 exports one pass; the endpoints need not match "
           "visually.");
  ImGui::TreePop();
}

}  // namespace

void lessonsPanel(App& app) {
  if (app.lessons.activeLesson < 0) {
    helpNote("Teaching sandbox; enlarged waves",
             "Each lesson opens a teaching sandbox. Your project and undo history are restored "
             "when you return. The wavelength is enlarged for visibility; this is not a household "
             "Wi-Fi accuracy prediction.");
    for (size_t i = 0; i < kLessons.size(); ++i) {
      if (!actionButton(kLessons[i].title, ImVec2(360.0f, 32.0f))) continue;
      try {
        startLesson(app, int32_t(i));
      } catch (const std::exception& failure) {
        app.exploration.status = reportError(failure.what(), std::source_location::current());
      }
    }
    return;
  }
  const Lesson& lesson = kLessons[size_t(std::clamp(app.lessons.activeLesson, 0, 3))];
  app.lessons.lessonStep = std::clamp(app.lessons.lessonStep, 0, 2);
  ImGui::TextColored(readableColor(ImVec4(0.40f, 0.90f, 0.80f, 1.0f)),
                     translate("%s | step %d / 3"), translate(lesson.title),
                     app.lessons.lessonStep + 1);
  wrappedText(translate(lesson.steps[size_t(app.lessons.lessonStep)]));
  if (actionButton("Previous step"))
    app.lessons.lessonStep = std::max(app.lessons.lessonStep - 1, 0);
  ImGui::SameLine();
  if (actionButton("Next step")) app.lessons.lessonStep = std::min(app.lessons.lessonStep + 1, 2);
  ImGui::SameLine();
  if (actionButton(app.waveField.fieldPlaying ? "Pause lesson" : "Play lesson"))
    app.waveField.fieldPlaying = !app.waveField.fieldPlaying;
  lessonControl(app);
  if (actionButton("Return to my project")) endLessonSandbox(app);
}

void experimentsPanel(App& app) {
  ui::SeparatorText("Wave experiments");
  ImGui::SetNextItemWidth(-1.0f);
  const char* preview =
      app.lessons.activeExperiment >= 0 && app.lessons.activeExperiment < int32_t(kScenes.size())
          ? translate(kScenes[size_t(app.lessons.activeExperiment)])
          : translate("Choose a scene");
  if (fittedCombo("##experiments", preview)) {
    for (size_t i = 0; i < kScenes.size(); ++i) {
      const bool chosen =
          ImGui::Selectable(translate(kScenes[i]), app.lessons.activeExperiment == int32_t(i));
      recordItem(kScenes[i], translate(kScenes[i]));
      if (!chosen) continue;
      confirmReplaceProject(app, [&app, i] { loadExperiment(app, int32_t(i)); });
    }
    ImGui::EndCombo();
  }
  if (actionButton("Local 3D field study")) app.beginVolumeStudy();
  if (!app.viewSettings.field) return;
  experimentNotes(app);
  playbackLoop(app);
}

}  // namespace pelk
