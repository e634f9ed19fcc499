// The "Learn physics" tab of the Explore window and the sidebar's wave experiments.
#include <algorithm>
#include <array>
#include <exception>
#include <source_location>

#include "app/app_edit.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/exploration_state.hpp"
#include "app/lessons_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/convergence_study.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "materials/wall_materials.hpp"
#include "model/project.hpp"
#include "radio/coverage_snapshot.hpp"
#include "render/renderer.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {

namespace {

// Both fields hold untranslated text that is translated when it is drawn. The three steps match
// the limit 0..2 on lessonStep and the "step %d / 3" heading, so a lesson with another number of
// steps needs changes in lessonsPanel too.
struct Lesson {
  const char* title;
  std::array<const char*, 3> steps;
};

// The position in this table is the lesson number: lessonsPanel passes it to startLesson, and
// lessonControl picks its widget by it. Reordering the entries would put a lesson's text beside
// another lesson's control. A fifth entry also needs a wider clamp in lessonsPanel, which stops at
// 3.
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

// The position is the experiment number given to chooseExperiment and compared in experimentNotes,
// where 0 and 1 share the wall material list, 1 adds the door, and 2 and 3 have notes of their
// own. Scenes 4 to 6 show just the probe switch.
constexpr std::array<const char*, 7> kScenes = {
    "Single wall",       "Doorway", "Two emitters", "Layered wall", "Over a low opaque screen",
    "Coherent RF interference", "Around a finite wall (local 3D)"};

constexpr float kAirPermittivityLimit = 1.01f;  // layers at or below stay as they are (air gaps)

// The table is built again on each call, so the names follow the language in use at that moment.
// Its index is the material number stored in a wall, which lets comboList work on that number
// directly.
std::array<const char*, kWallMaterialCount> materialNames() {
  std::array<const char*, kWallMaterialCount> names{};
  for (int32_t i = 0; i < kWallMaterialCount; ++i) names[size_t(i)] = translate(kWallMaterials[size_t(i)].name);
  return names;
}

// The control of the running lesson, on the sandbox project.
void lessonControl(const LessonsPanelRecords& r) {
  Project& project = r.document.project;
  switch (r.lessons.activeLesson) {
    case 0: {
      // The control reads the first wall, so a project without walls gets no control instead of an
      // access past the end. The other cases guard their openings and layers in the same way.
      if (project.walls.empty()) return;
      int material = project.walls[0].material;
      const auto names = materialNames();
      // The widget edits a local copy, and the change is written to the project handed to the
      // callback. The callback captures the local by reference, so it has to run before
      // applyLessonChange returns.
      if (comboList("Material", &material, names))
        r.commands.applyLessonChange([&](Project& p) { p.walls[0].material = material; });
      break;
    }
    case 1: {
      if (project.openings.empty()) return;
      float width = project.openings[0].width;
      if (ui::SliderFloat("Opening width / m", &width, 0.5f, 3.0f, "%.3f"))
        r.commands.applyLessonChange([&](Project& p) { p.openings[0].width = width; });
      break;
    }
    case 2:
      // The phase belongs to the view settings and not to the project, so it is written in place
      // and reported with workspaceChanged instead of going through applyLessonChange.
      workspaceChanged(r.document, toggleSwitch("Opposite emitter phase",
                                                &r.viewSettings.fieldSettings.alternatePhase));
      break;
    case 3: {
      if (project.walls.empty() || project.walls[0].layers.empty()) return;
      // The slider shows the first layer's value but sets the same conductivity in each layer
      // above the air limit. With permittivities 4, 1 and 4, moving it to 0.05 changes the first
      // and third layers, while the gap between them keeps its own value.
      float sigma = project.walls[0].layers[0].sigma;
      if (ui::SliderFloat("Conductivity / S per m", &sigma, 0.001f, 0.1f, "%.3f"))
        r.commands.applyLessonChange([&](Project& p) {
          for (WallLayer& layer : p.walls[0].layers)
            if (layer.epsilon > kAirPermittivityLimit) layer.sigma = sigma;
        });
      break;
    }
    default:
      break;
  }
}

// Unlike lessonControl, this edits the document's project directly, so the project changes here
// are wrapped in beginEdit and commitEdit.
void experimentNotes(const LessonsPanelRecords& r) {
  ViewSettings& view = r.viewSettings;
  toggleSwitch("Wave probes", &view.probes);
  const int32_t scene = r.lessons.activeExperiment;
  if ((scene == 0 || scene == 1) && !r.document.project.walls.empty()) {
    wrappedText(translate(scene == 0
                              ? "Compare reflected and transmitted waves by changing the wall "
                                "material."
                              : "Toggle the door to compare transmission and spreading through "
                                "the opening."));
    int material = r.document.project.walls[0].material;
    ImGui::SetNextItemWidth(110.0f);
    if (comboList("Wall material", &material, materialNames())) {
      // The order matters: the edit is opened before the project is written, and changed is called
      // before the edit is committed. The door switch below follows the same order.
      beginEdit(r.document);
      r.document.project.walls[0].material = material;
      changed(r.document, r.mainWindow, r.coverage);
      commitEdit(r.document);
    }
    if (scene == 1 && !r.document.project.openings.empty()) {
      bool open = r.document.project.openings[0].open;
      if (toggleSwitch("Door open", &open)) {
        beginEdit(r.document);
        r.document.project.openings[0].open = open;
        changed(r.document, r.mainWindow, r.coverage);
        commitEdit(r.document);
      }
    }
  } else if (scene == 2) {
    wrappedText(
        translate("Compare reinforcement and cancellation with equal or opposite source phase."));
    workspaceChanged(r.document,
                     toggleSwitch("Opposite phase", &view.fieldSettings.alternatePhase));
  } else if (scene == 3) {
    helpNote("Probe amplitudes, not power",
             "Layered wall: compare waves before and after the air gap. Probe A includes incident "
             "and reflected waves; probe B samples transmission. These amplitudes are not power "
             "coefficients.");
  }
}

// Keeps the interval at least 1 ns long, with its start at 0 or later and its end at 1000 ns or
// earlier. Each field's limit is taken from the other one, so the two cannot cross.
void playbackLoop(const LessonsPanelRecords& r) {
  if (!ui::TreeNode("Playback loop")) return;
  workspaceChanged(r.document, toggleSwitch("Loop field interval", &r.waveField.fieldLoop));
  ImGui::SetNextItemWidth(100.0f);
  // With an end of 20 ns the start can reach 19. With an end of 1 ns the range shrinks to 0..0,
  // and the clamp below gives 0 whatever the widget lets through. Since the end stays at least 1,
  // the clamp's upper limit does not fall below its lower one, which std::clamp requires.
  if (workspaceChanged(r.document, ui::DragFloat("From / ns", &r.waveField.loopStart, 0.5f, 0.0f,
                                                 r.waveField.loopEnd - 1.0f, "%.1f",
                                                 ImGuiSliderFlags_AlwaysClamp)))
    r.waveField.loopStart = std::clamp(r.waveField.loopStart, 0.0f, r.waveField.loopEnd - 1.0f);
  ImGui::SetNextItemWidth(100.0f);
  if (workspaceChanged(r.document, ui::DragFloat("To / ns", &r.waveField.loopEnd, 0.5f,
                                                 r.waveField.loopStart + 1.0f, 1000.0f, "%.1f",
                                                 ImGuiSliderFlags_AlwaysClamp)))
    r.waveField.loopEnd = std::clamp(r.waveField.loopEnd, r.waveField.loopStart + 1.0f, 1000.0f);
  // Moving the time alone would leave the renderer's field at the moment playback had reached, so
  // the field is reset along with it before playback starts.
  if (actionButton("Replay interval")) {
    r.waveField.fieldTime = r.waveField.loopStart;
    r.renderer.field.reset();
    r.waveField.fieldPlaying = true;
  }
  if (actionButton("Export this interval")) r.video.exportWindowOpen = true;
  helpNote("Playback loop",
           "Rewinds replay from zero. MP4 exports one pass; the endpoints need not match "
           "visually.");
  // Must run exactly when TreeNode returned true, so an early return added above would leave
  // ImGui's tree stack unbalanced.
  ImGui::TreePop();
}

}  // namespace

// A negative activeLesson shows the list of lessons, and other values show the running lesson. A
// lesson started from the list appears in the next frame, because the list branch returns after
// drawing its buttons.
void lessonsPanel(const LessonsPanelRecords& r) {
  if (r.lessons.activeLesson < 0) {
    helpNote("Teaching sandbox; enlarged waves",
             "Each lesson opens a teaching sandbox. Your project and undo history are restored "
             "when you return. The wavelength is enlarged for visibility; this is not a household "
             "Wi-Fi accuracy prediction.");
    for (size_t i = 0; i < kLessons.size(); ++i) {
      if (!actionButton(kLessons[i].title, ImVec2(360.0f, 32.0f))) continue;
      try {
        // startLesson may throw. The message then goes to the exploration status, and the loop
        // goes on, so the remaining buttons are still drawn in this frame.
        r.commands.startLesson(int32_t(i));
      } catch (const std::exception& failure) {
        r.exploration.status = reportError(failure.what(), std::source_location::current());
      }
    }
    return;
  }
  const Lesson& lesson = kLessons[size_t(std::clamp(r.lessons.activeLesson, 0, 3))];
  // The limited step is written back, so the table lookup and both step buttons start from a valid
  // index. Step 0 is displayed as 1.
  r.lessons.lessonStep = std::clamp(r.lessons.lessonStep, 0, 2);
  ImGui::TextColored(readableColor(ImVec4(0.40f, 0.90f, 0.80f, 1.0f)),
                     translate("%s | step %d / 3"), translate(lesson.title),
                     r.lessons.lessonStep + 1);
  wrappedText(translate(lesson.steps[size_t(r.lessons.lessonStep)]));
  // The step text is already drawn at this point, so a press shows its new text in the next frame.
  // Both buttons stop at the ends and do not wrap round.
  if (actionButton("Previous step")) r.lessons.lessonStep = std::max(r.lessons.lessonStep - 1, 0);
  ImGui::SameLine();
  if (actionButton("Next step")) r.lessons.lessonStep = std::min(r.lessons.lessonStep + 1, 2);
  ImGui::SameLine();
  if (actionButton(r.waveField.fieldPlaying ? "Pause lesson" : "Play lesson"))
    r.waveField.fieldPlaying = !r.waveField.fieldPlaying;
  lessonControl(r);
  // Comes last because lessonControl works on the sandbox project that this command ends.
  if (actionButton("Return to my project")) r.commands.endLessonSandbox();
}

void experimentsPanel(const LessonsPanelRecords& r) {
  ui::SeparatorText("Wave experiments");
  ImGui::SetNextItemWidth(-1.0f);
  // An experiment number outside the table, such as -1, shows the prompt instead of indexing
  // kScenes.
  const char* preview =
      r.lessons.activeExperiment >= 0 && r.lessons.activeExperiment < int32_t(kScenes.size())
          ? translate(kScenes[size_t(r.lessons.activeExperiment)])
          : translate("Choose a scene");
  if (fittedCombo("##experiments", preview)) {
    for (size_t i = 0; i < kScenes.size(); ++i) {
      const bool chosen =
          ImGui::Selectable(translate(kScenes[i]), r.lessons.activeExperiment == int32_t(i));
      // Stands directly after the Selectable and before the continue, so that each entry is
      // recorded and not just the chosen one. The untranslated name is passed along with the
      // displayed one, so an entry can be told apart in any language.
      recordItem(kScenes[i], translate(kScenes[i]));
      if (!chosen) continue;
      r.commands.chooseExperiment(int32_t(i));
    }
    // ImGui wants EndCombo just for a combo that opened, so it stays inside this branch.
    ImGui::EndCombo();
  }
  if (actionButton("Local 3D field study")) r.commands.beginVolumeStudy();
  // The notes and the playback loop act on the wave field, so they are left out while the field
  // view is off. The scene list stays usable.
  if (!r.viewSettings.field) return;
  experimentNotes(r);
  playbackLoop(r);
}

}  // namespace pelk
