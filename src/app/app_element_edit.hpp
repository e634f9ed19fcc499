#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

struct App;

// Single-element edits, each one undo step; refusals set the status and change nothing.
void addEmitter(App& app);
void placeReceiver(App& app, PlanPoint q);  // the caller wraps it in the edit protocol
void removeEmitter(App& app);
void removeReceiver(App& app);
bool deleteElement(App& app, ElementKind kind, const std::string& id);
void deleteSelection(App& app);
bool renameElement(App& app, ElementKind kind, const std::string& id, std::string_view text);
bool renameRoom(App& app, int32_t room, std::string_view text);
void setElementsLocked(App& app, const std::vector<ElementRef>& elements, bool lock);
bool resizeWall(App& app, const Wall& wall, float length);

// Places the pending catalogue object centred at q as one undoable edit and selects it.
void placeObject(App& app, PlanPoint q);

}  // namespace pelk
