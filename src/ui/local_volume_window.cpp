// The "Local 3D electric field" window: the studies' per-frame work, the local volume's setup
// and rebuild buttons, playback of the shown field, its quality and memory figures, the field
// image and the movie export.
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <source_location>

#include "app/app_busy.hpp"
#include "app/app_live_field.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_volume_receive.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/live_field_batch.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/study_table.hpp"
#include "app/view_settings.hpp"
#include "app/volume_field_shown.hpp"
#include "app/wave_field_state.hpp"
#include "app/workspace_state.hpp"
#include "field2d/convergence_study.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/fnv_hash.hpp"
#include "render/imgui_renderer.hpp"
#include "render/renderer.hpp"
#include "studies/exchange_jobs.hpp"
#include "ui/floating_windows.hpp"
#include "ui/volume_panels.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/item_record.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// Kept untranslated, because v.status is translated each time the window draws it.
constexpr const char* kSettingsChanged =
    "Settings changed. Rebuild to apply them; the displayed field remains the previous snapshot.";
const ImVec4 kThinColour{1.0f, 0.70f, 0.30f, 1.0f};
const ImVec4 kWarningColour{1.0f, 0.73f, 0.35f, 1.0f};
constexpr double kMiB = 1048576.0;

// What the window's field image shows: a new key draws it again.
uint64_t fieldImageKey(const LocalVolumeState& v, const ShownVolumeField& shown, int32_t width,
                       int32_t height) {
  uint64_t hash = kFnvOffsetBasis;
  // Feeds the raw bytes of a value into the hash. It suits numbers and pointers; a struct with
  // padding could give different keys for equal values.
  const auto add = [&](const auto& value) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (unsigned char b : bytes) hash = fnv1aStep(hash, b);
  };
  // The stepper's address and step count can be the same after a new field is installed, so the
  // install count is part of the key as well.
  add(v.installs);
  add(shown.stepper);
  add(shown.stepper->stepCount);
  add(shown.stepper->fieldRevision);
  add(v.viewYaw);
  add(v.viewPitch);
  add(shown.contrast);
  add(int32_t(v.displayComponent));
  add(uint32_t(shown.view));
  add(width);
  add(height);
  // Zero is reserved in shownImageKey for "no image that can be reused", so a hash that happens to
  // be 0 becomes 1.
  return hash != 0 ? hash : 1;
}

void colouredLine(ImVec4 colour, const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, readableColor(colour));
  wrappedText(text);
  ImGui::PopStyleColor();
}

// Each control edits the settings; true when one changed.
bool studySetupControls(VolumeStudySettings& s) {
  // The results are joined with |= and not ||, because || would skip the controls after the first
  // one that changed and they would vanish for that frame.
  bool changed = false;
  changed |= ui::SliderInt("Grid resolution", &s.resolution, 32, 512, "%d",
                           ImGuiSliderFlags_AlwaysClamp);
  changed |= ui::DragFloat("Study span / m", &s.span, 0.005f, 0.02f, 2.0f, "%.3f");
  {
    // The radius cannot be edited while finite dipoles are on, though its value is kept for when
    // they are switched off again.
    ui::Disabled dipoles(s.finiteDipoles);
    changed |= ui::DragFloat("Current radius / m", &s.radius, 0.0005f, 0.0001f, 0.2f, "%.4f");
  }
  changed |= ui::DragFloat("Current moment / A m", &s.currentMoment, 1e-8f, 1e-10f, 0.01f, "%.3g",
                           ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_Logarithmic);
  changed |= toggleSwitch("Finite PEC dipole antennas", &s.finiteDipoles);
  if (s.finiteDipoles) {
    if (actionButton("Use 18 cm antenna study")) {
      // Sets the values that belong together. 0.18 m divided by 121 is about 1.5 mm, so the 6 mm
      // gap and width span about four cells, above the two that the note below asks for.
      s.resolution = 121;
      s.span = 0.18f;
      s.cpml = true;
      s.dipoleLength = 0.06f;
      s.dipoleGap = 0.006f;
      s.dipoleWidth = 0.006f;
      changed = true;
    }
    changed |= ui::DragFloat("Antenna length / m", &s.dipoleLength, 0.001f, 0.006f, 0.3f, "%.3f");
    changed |= ui::DragFloat("Antenna width / m", &s.dipoleWidth, 0.001f, 0.001f, 0.05f, "%.3f");
    changed |= ui::DragFloat("Feed gap / m", &s.dipoleGap, 0.001f, 0.001f, 0.05f, "%.3f");
    wrappedText(translate(
        "Antenna dimensions need at least 2 grid cells. Increase grid resolution if needed."));
  }
  changed |= toggleSwitch("Convolutional absorber (CPML)", &s.cpml);
  if (toggleSwitch("Extended absorber", &s.extendedAbsorber)) {
    // A held absorber width would outlast the switch, so it is dropped and the width becomes
    // automatic again. The value 0 stands for automatic, and other values hold that number of
    // cells.
    s.fixedAbsorberCells = 0;
    changed = true;
  }
  if (s.fixedAbsorberCells != 0) {
    textTranslated("Absorber width held: %d cells", s.fixedAbsorberCells);
    ImGui::SameLine();
    if (smallButton("Automatic width")) {
      s.fixedAbsorberCells = 0;
      changed = true;
    }
  }
  changed |= toggleSwitch("Planar dielectric interface averaging", &s.smoothInterfaces);
  // The two switches are shown just while averaging is on. Hiding them does not reset their
  // values.
  if (s.smoothInterfaces) {
    changed |= toggleSwitch("Exact extra material times", &s.localInterfacePoles);
    changed |= toggleSwitch("Bounded material sharing", &s.boundedPoleSharing);
  }
  changed |= toggleSwitch("Improve tensor object faces", &s.tensorObjectInterfaces);
  changed |= toggleSwitch("Require sampled structures", &s.requireResolvedStructures);
  return changed;
}

// Lists the absorbing faces with what their material does towards the boundary. The reveal flag is
// a single request: it opens the node and scrolls to it, and is cleared once that is done, so the
// user can close the node afterwards.
void absorberAudit(const VolumeScene& scene, bool& reveal) {
  if (reveal) ImGui::SetNextItemOpen(true);
  if (!ui::TreeNode("Absorber material audit")) return;
  if (reveal) ImGui::SetScrollHereY(0.3f);
  reveal = false;
  // The names follow the order of scene.boundaryFaces and are matched by index.
  static const char* const kFaces[] = {"-X", "+X", "-Y", "+Y", "-Z", "+Z"};
  for (std::size_t i = 0; i < 6; ++i) {
    const VolumeBoundaryFace& f = scene.boundaryFaces[i];
    if (!f.absorbing) continue;
    // A changing material takes precedence over the mere presence of one, and a face with neither
    // is reported as air.
    const char* kind = f.changing   ? "material changes toward boundary"
                       : f.material ? "material constant toward boundary"
                                    : "air";
    wrappedText(formatTranslated("%s: %s%s%s%s", kFaces[i], translate(kind),
                                 f.directional ? translate("; directional response") : "",
                                 f.dispersive ? translate("; dispersive") : "",
                                 f.metal ? translate("; metal") : ""));
  }
  helpNote("Check boundary convergence",
           "Normal material changes, directional response and metal need dedicated boundary "
           "checks. Constant continuation is a geometry check, not an accuracy guarantee. Move "
           "the crop boundary into uniform material where possible; compare padding, absorber "
           "thickness and observation time.");
  ImGui::TreePop();
}

}  // namespace

// The commands keep a reference to the app, so they must not be called after it is gone.
VolumePanelCommands volumePanelCommands(App& app) {
  VolumePanelCommands c;
  c.studyRunning = [&app] { return localVolumeStudyRunning(app); };
  c.studyBesideBuild = [&app] { return studyRunningBesideBuild(app); };
  c.chooseFile = [&app](FileDialogRequest request,
                        std::function<void(const std::filesystem::path&)> later) {
    return chooseFile(app, std::move(request), std::move(later));
  };
  return c;
}

namespace {

// The whole setup is greyed out while a construction or study runs, so the settings cannot be
// edited nor a second rebuild started from here meanwhile.
void localVolumeStudySetup(const VolumeWindowRecords& r) {
  LocalVolumeState& v = r.localVolume;
  const bool busy = v.constructing || r.commands.studyRunning();
  ui::Disabled disabled(busy);
  // Repeated in each frame until a field is ready, so the section cannot stay collapsed while
  // there is nothing else to work with.
  if (!v.ready) ImGui::SetNextItemOpen(true);
  // The header is tested first, so the controls are drawn just while it is open. An edit pauses
  // playback and changes the status, but does not rebuild by itself.
  if (ui::CollapsingHeader("Study setup") && studySetupControls(r.volumeSettings)) {
    v.playing = false;
    v.status = kSettingsChanged;
    workspaceChanged(r.document);
  }
  if (actionButton("Rebuild from current plan")) r.commands.rebuild();
  ImGui::SameLine();
  if (actionButton("Refine thin structures")) r.commands.refineStructures();
  if (actionButton("Increase boundary clearance")) r.commands.enlargeBoundary();
  ImGui::SameLine();
  if (actionButton("Thicken absorber")) r.commands.thickenAbsorber();
}

// The figures describe the scene that was built, not the settings being edited, so they stay with
// the displayed field until the next rebuild.
void localVolumeFigures(const VolumeWindowRecords& r) {
  LocalVolumeState& v = r.localVolume;
  const VolumeScene& scene = v.scene;
  const VolumeGrid& grid = scene.grid;
  if (scene.thinStructures.minCellsAcross > 0.0) {
    colouredLine(kThinColour, formatTranslated("Thin geometry: %.2f cells across the smallest "
                                               "sampled feature",
                                               scene.thinStructures.minCellsAcross));
    if (!scene.thinStructures.resolved())
      colouredLine(kThinColour,
                   formatTranslated("Fine details unresolved. Set grid resolution to at least %d, "
                                    "then compare accuracy.",
                                    scene.thinStructures.requiredResolution));
  }
  static const char* const kComponents[] = {"Ex / V per m", "Ey / V per m", "Ez / V per m",
                                            "Magnitude / V per m"};
  ui::Combo("Display", &v.displayComponent, kComponents, 4);
  if (v.receiving.incomingWaveView) {
    static const char* const kRepresentations[] = {"Total field", "Scattered field"};
    // The list has its own order, 0 for total and 1 for scattered, and is converted both ways
    // instead of relying on the values of the enum.
    int representation = v.receiving.incomingRepresentation == VolumeFieldView::scattered ? 1 : 0;
    if (ui::Combo("Field representation", &representation, kRepresentations, 2))
      v.receiving.incomingRepresentation = representation == 1 ? VolumeFieldView::scattered
                                                               : VolumeFieldView::total;
  }
  // The incoming-wave view has a contrast of its own, so adjusting it leaves the live field's
  // contrast as it was.
  ui::SliderFloat("Contrast",
                  v.receiving.incomingWaveView ? &v.receiving.incomingContrast : &v.contrast, 0.1f,
                  10000.0f, "%.2f", ImGuiSliderFlags_Logarithmic);
  textTranslated("%s | %u Debye [[pole|poles]]%s", translate(grid.cpml ? "CPML" : "Split absorber"),
                 grid.poles, grid.tensors.empty() ? "" : translate(" | Tensor material"));
  // Textures, tensor data and buffers are added into one figure, while the readback memory is
  // shown separately and is not part of the sum.
  const VolumeStepperMemory memory = v.liveStepper.memoryUsage();
  textTranslated("Live solver resources: %.1f MiB | readback: %.1f MiB",
                 double(memory.textures.bytes + memory.tensor.bytes + memory.buffers.bytes) / kMiB,
                 double(memory.readback.bytes) / kMiB);
  const double now = ImGui::GetTime();
  // The memory query is repeated at most once a second. A reading taken at 12.0 s is shown until
  // 13.0 s, whatever the frame rate. Without a query function an empty record is stored instead.
  if (now >= v.gpuMemoryRefreshTime) {
    v.gpuMemory = v.videoMemory ? v.videoMemory(r.renderer.context) : VideoMemoryInfo{};
    v.gpuMemoryRefreshTime = now + 1.0;
  }
  if (v.gpuMemory.valid) {
    textTranslated("Application GPU memory: %.1f / %.1f MiB budget",
                   double(v.gpuMemory.local.currentUsage) / kMiB,
                   double(v.gpuMemory.local.budget) / kMiB);
    if (v.gpuMemory.nonLocalPresent)
      textTranslated("Application shared GPU memory: %.1f MiB",
                     double(v.gpuMemory.nonLocal.currentUsage) / kMiB);
    if (v.gpuMemory.local.currentUsage > v.gpuMemory.local.budget)
      wrappedText(translate("Over the current GPU memory budget; simulation may slow down."));
  } else {
    ImGui::TextDisabled("%s", translate("Live GPU memory budget unavailable"));
  }
  for (std::size_t i = 0; i < scene.finiteDipoles.size(); ++i) {
    const FiniteDipole& d = scene.finiteDipoles[i];
    textTranslated("Antenna %zu: %.2f mm long | %.2f x %.2f mm | gap %.2f mm", i + 1,
                   double(d.length) * 1e3, double(d.crossWidths[0]) * 1e3,
                   double(d.crossWidths[1]) * 1e3, double(d.gap) * 1e3);
  }
  // The cell counts from here on are shown when they are not zero, so a simple scene gets a short
  // list. The lines with fallbacks caused by capacity or range use the warning colour.
  if (scene.planarInterfaceCells || scene.fallbackInterfaceCells)
    textTranslated("Planar interface cells: %zu averaged | %zu fallback",
                   std::size_t(scene.planarInterfaceCells), std::size_t(scene.fallbackInterfaceCells));
  if (scene.causalConductingCells)
    textTranslated("Causal conducting-interface cells: %zu", std::size_t(scene.causalConductingCells));
  if (scene.improvedTensorCells || scene.averagedTensorCells)
    textTranslated("Tensor boundary cells: %zu improved | %zu volume averaged",
                   std::size_t(scene.improvedTensorCells), std::size_t(scene.averagedTensorCells));
  if (scene.localRelaxationCells)
    textTranslated("Exact extra-time interface cells: %zu", std::size_t(scene.localRelaxationCells));
  if (scene.boundedMaterialCells)
    textTranslated("Bounded material cells: %zu | response bound %.3g%%",
                   std::size_t(scene.boundedMaterialCells), scene.responseBound * 100.0);
  if (scene.relaxationCapacityFallbacks)
    colouredLine(
        kWarningColour,
        formatTranslated("Relaxation capacity: %zu interface [[cell uses|cells use]] fallback",
                         std::size_t(scene.relaxationCapacityFallbacks)));
  if (scene.relaxationRangeFallbacks)
    colouredLine(kWarningColour,
                 formatTranslated("Relaxation time out of GPU range: %zu interface [[cell|cells]]",
                                  std::size_t(scene.relaxationRangeFallbacks)));
  textTranslated("%.3f ns | %d cubed | %.1f cells / shortest wavelength",
                 shownVolumeField(v).timeNs, grid.size[0],
                 double(scene.cellsPerWavelength));
  textTranslated("Cell size %.3f mm | absorber %d cells", double(grid.spacing[0]) * 1e3,
                 grid.pmlCells);
  if (scene.pulsed)
    wrappedText(translate("Pulse bandwidth included; boundary accuracy unverified."));
  const BoundaryFaceSummary faces = summarizeBoundaryFaces(scene.boundaryFaces);
  uint32_t checked = 0;
  // A face counts once however many of the traits it has: one that is both metal and dispersive
  // adds 1. Faces with a changing material are counted here and again in the separate line below,
  // so both warnings can appear together.
  for (const VolumeBoundaryFace& f : scene.boundaryFaces)
    if (f.absorbing && (f.changing || f.directional || f.dispersive || f.metal)) ++checked;
  if (checked)
    colouredLine(
        kWarningColour,
        formatTranslated("Absorber: %d [[face needs|faces need]] material checks", int(checked)));
  if (faces.changing)
    colouredLine(
        kWarningColour,
        formatTranslated("%u absorbing [[face crosses|faces cross]] changing materials. Move "
                         "boundaries into uniform material.",
                         faces.changing));
  absorberAudit(scene, r.localVolume.revealMaterialAudit);
}

// Draws the window from top to bottom and also moves the field on. Status and setup appear in any
// state, while the rest needs a ready field. The controls come before the field is advanced, so a
// press of Play or Reset takes effect in the same frame.
void localVolumeWindowContent(const VolumeWindowRecords& r) {
  LocalVolumeState& v = r.localVolume;
  CompactStyleScope compact;
  if (r.commands.fieldOutOfDate())
    colouredLine(accentColor(2), translate("Previous field - rebuild to apply changes"));
  // A single request, cleared once it is carried out; otherwise the window could not be scrolled
  // down again.
  if (v.scrollToTop) {
    ImGui::SetScrollY(0.0f);
    v.scrollToTop = false;
  }
  wrappedText(translate(v.receiving.incomingWaveView
                            ? "Incoming-wave study: physical electric field and "
                              "receiving-mode response."
                            : v.status.c_str()));
  localVolumeStudySetup(r);
  // The failure paths below clear ready, so after an error the next frame ends here, with the
  // message in the status line and the rebuild buttons still within reach.
  if (!v.ready) return;
  // Continues the row that localVolumeStudySetup ended with its last button, so a widget added at
  // the end of that function moves this one too.
  ImGui::SameLine();
  // A running receiving measurement has no preview yet (and its batch may hold its record).
  const bool receivePreview = !volumeReceiveRunning(v) && v.receiving.receive.previewAvailable();
  if (actionButton(v.playing ? "Pause" : "Play")) {
    v.playing = !v.playing;
    hideStudyPreviews(v, "receive");
    // Playback stays on the incoming wave when there is a composite or a preview to play, and
    // otherwise returns to the live field.
    if (!v.receiving.receiveComposite && !receivePreview) v.receiving.incomingWaveView = false;
  }
  ImGui::SameLine();
  if (actionButton("Reset field")) {
    try {
      ReceivingState& receiving = v.receiving;
      // Reset acts on the field being looked at: the composite's stepper, the receiving preview,
      // or else the live field. The live field is settled first, since a batch may still be
      // stepping it, and the view then goes back to it.
      if (v.receiving.incomingWaveView && v.receiving.receiveComposite) {
        receiving.receiveStepper.clear();
      } else if (v.receiving.incomingWaveView && receivePreview) {
        receiving.receive.resetPreview();
      } else {
        settleLiveField(r.localVolume);
        v.liveStepper.clear();
        v.receiving.incomingWaveView = false;
      }
      hideStudyPreviews(v, "receive");
    } catch (const std::exception& failure) {
      v.ready = v.playing = false;
      v.liveFieldActive = false;
      v.status = reportError(failure.what(), std::source_location::current());
      r.liveFieldDisplay.status = v.status;
    }
  }
  // Comes after the Play button, so a press in this frame does not start playback beside a running
  // study.
  if (r.commands.studyRunning()) v.playing = false;
  localVolumeFigures(r);
  try {
    // The field is advanced before shownVolumeField is read, so the image below is chosen and
    // keyed by the field's state after the step.
    r.commands.advanceField();
    const float width = std::max(availableWidth(), 16.0f);
    // The image takes the height that is left minus 150 for the lines below it, within 280 to 400.
    // With 500 left it is 350 high, and with 300 left it is 280 and the window scrolls.
    const float height = std::min(400.0f, std::max(280.0f, ImGui::GetContentRegionAvail().y - 150.0f));
    const ShownVolumeField shown = shownVolumeField(v);
    v.shownField = shown.stepper;
    // The last image stays in use unless one of the branches below replaces it, so a field that a
    // batch is stepping still shows a picture.
    const GlTexture* image = shown.stepper->image ? &shown.stepper->image : nullptr;
    // A running batch owns the field it steps: its image is drawn again once the batch is
    // collected. A study's batch steps the study's own fields, never the live one.
    const bool stepping = shown.stepper == &v.liveStepper ? v.liveBatch->runner.busy()
                                                          : v.studyBatch->runner.busy();
    // A study's batch steps on between frames: now and then it draws its field's image, or
    // stops so that the window draws it.
    if (stepping && shown.stepper != &v.liveStepper) {
      const VolumeImageSettings settings{int32_t(width), int32_t(height), v.viewYaw, v.viewPitch,
                                         shown.contrast, int32_t(v.displayComponent), shown.view};
      VolumeImagePixels pixels;
      if (askStudyImage(*v.studyBatch, shown.stepper, settings, kStudyImageSeconds, pixels) &&
          r.renderer.context) {
        image = showVolumeImagePixels(*shown.stepper, pixels);
        // These pixels did not come from the keyed render below. With the key cleared, the field
        // is drawn again as soon as no batch is stepping it.
        v.shownImageKey = 0;
      }
    }
    if (r.renderer.context && !stepping && shown.stepper->configured()) {
      const uint64_t key = fieldImageKey(v, shown, int32_t(width), int32_t(height));
      // Redraws when something in the key has changed or there is no image yet, so a paused field
      // with a still camera costs no rendering.
      if (key != v.shownImageKey || !image) {
        // Cleared before the render, so if it throws, the old key cannot make a later frame take
        // the unfinished image for a current one.
        v.shownImageKey = 0;
        image = shown.stepper->render(int32_t(width), int32_t(height), v.viewYaw, v.viewPitch,
                                  shown.contrast, int32_t(v.displayComponent), shown.view,
                                  nullptr);
        v.shownImageKey = key;
      }
    }
    // Launched after the image is drawn, because a running batch owns the field and the window
    // could not draw it then. The study batch on the next line waits for the same reason.
    r.commands.launchLiveFieldAfterImage();
    launchQueuedStudyBatch(*v.studyBatch);
    if (image)
      ImGui::Image(imguiTextureId(*image), ImVec2(width, height));
    else
      ImGui::Dummy(ImVec2(width, height));
    // This and the hover test below refer to the last item drawn. The Dummy has the image's size,
    // so orbiting and the layout work without an image too.
    recordItem("local_field_image", "");
    if (ImGui::IsItemHovered() && ImGui::IsMouseDragging(ImGuiMouseButton_Right)) {
      const ImVec2 delta = ImGui::GetIO().MouseDelta;
      // A drag of 100 pixels turns the view by 1 radian. The yaw is free, while the pitch stops at
      // 1.3 radians, about 74 degrees, short of looking straight up or down. The new angles change
      // the key, so the image follows in the next frame.
      v.viewYaw += delta.x * 0.01f;
      v.viewPitch = std::clamp(v.viewPitch - delta.y * 0.01f, -1.3f, 1.3f);
    }
  } catch (const std::exception& failure) {
    v.status = reportError(failure.what(), std::source_location::current());
    // Playback and the live field stop together with ready, and both status texts get the message,
    // so the volumetric view reports the failure as well.
    v.ready = v.playing = false;
    v.liveFieldActive = false;
    r.liveFieldDisplay.status = v.status;
  }
  ImGui::TextDisabled("%s", translate("Right-drag: orbit | Physical carrier | Local cube only"));
  r.sections(r.localVolume, r.document);
  wrappedText(
      formatTranslated("Local field · current-driven · %d outside [[emitter|emitters]] excluded",
                       v.scene.outsideEmitters));
}

}  // namespace

// Runs in each frame, with the window open or closed, because constructions and studies have to be
// followed either way. It first handles a closing, then polls the construction and ticks the
// studies, and draws last.
void volumeWindow(const VolumeWindowRecords& r) {
  LocalVolumeState& v = r.localVolume;
  // Closed since the last frame, by its close box or by a command: the running studies end.
  if (v.windowWasOpen && !r.local3DOpen) {
    // The argument true marks the one frame in which the closing is noticed. While the window
    // stays closed, the call further down passes false.
    r.commands.endStudiesOfClosedWindow(true);
    v.playing = false;
  }
  // Polled before the test for a closed window, so a construction that finishes while the window
  // is closed is still taken up.
  r.commands.pollConstruction();
  if (!r.local3DOpen) {
    r.commands.endStudiesOfClosedWindow(false);
    // The sampling serves the two windows and the guide: with none of them left it stops.
    if (!r.waveField.combinedFieldOpen && !r.commands.guidedFieldActive() && v.sliceJob->active()) {
      r.commands.clearExchangeSlice();
      // Written after the slice is cleared, so that this is the text that remains.
      v.sliceSettings.status = "Field sampling cancelled on close.";
    }
  }
  r.commands.tickStudies();
  // Stored before the window is drawn, because its close box clears local3DOpen during the
  // drawing. The next frame then finds the two flags different and ends the studies. Stored
  // afterwards, a click on the close box would go unnoticed.
  v.windowWasOpen = r.local3DOpen;
  if (r.local3DOpen) {
    ImGui::SetNextWindowSize(ImVec2(690.0f, 760.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowPos(ImVec2(760.0f, 60.0f), ImGuiCond_FirstUseEver);
    ui::Window window("Local 3D electric field", &r.local3DOpen);
    // The content is skipped while the window is collapsed. The batch launch after this block
    // still runs, so a study goes on without its window being drawn.
    if (window) localVolumeWindowContent(r);
  }
  // A study's next batch starts after the window drew its field, or at once without it.
  launchQueuedStudyBatch(*v.studyBatch);
}

}  // namespace pelk
