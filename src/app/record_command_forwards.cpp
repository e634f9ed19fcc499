// The record commands over the App's records, for callers that hold the App.
#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_radio_probe.hpp"
#include "app/app_undo.hpp"
#include "app/app_wall_materials.hpp"
#include "app/combined_field_state.hpp"
#include "app/edit_commands.hpp"
#include "app/view_commands.hpp"

namespace pelk {

// Every forwarder here hands over just the App members its namesake overload works on. Those
// argument types differ from App, so the call resolves to the overload on the records and not back
// to itself.
void changed(App& app) { changed(app.document, app.mainWindow, app.coverage); }
void undo(App& app) { undo(app.document, app.selection, app.coverage); }
void redo(App& app) { redo(app.document, app.selection, app.coverage); }
void applyAssemblyPreset(App& app, const Wall& wall, int32_t preset) {
  applyAssemblyPreset(app.document, app.mainWindow, app.coverage, wall, preset);
}
// Takes the App as const, so callers that may only read it can still ask for the state.
CombinedFieldState combinedFieldState(const App& app) {
  return combinedFieldState(app.localVolume);
}
void openFieldControls(App& app) { openFieldControls(app.waveField); }
void focusCombinedField(App& app) { focusCombinedField(app.renderer, app.localVolume); }
// The App's members are passed in the overload's own order, and `force` goes through unchanged.
void refreshRadioProbe(App& app, bool force) {
  refreshRadioProbe(app.radioMap, app.mainWindow, app.renderer, app.document, app.viewSettings,
                    force);
}

}  // namespace pelk
