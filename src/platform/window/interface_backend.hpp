#pragma once

namespace pelk {

struct GlContext;

// The interface library's platform backend on the main window: display size, time and the
// window's cursor. PELK's own input record supplies the input.
void startInterfaceWindowBackend(const GlContext& window);
void newInterfaceWindowFrame();
void stopInterfaceWindowBackend();

}  // namespace pelk
