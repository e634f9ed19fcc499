#pragma once
#include <string>

#include "interface/interface_context.hpp"

namespace pelk {

struct GlContext;
struct ImguiRenderer;

// The interface context, attached to the window (when there is one) and to the renderer backend.
void setupInterface(const std::string& layoutText, const GlContext& context,
                    ImguiRenderer& backend, const InterfaceFonts& fonts = {});
// Starts an interface frame of the window's platform backend, or, headless, of the back
// buffer's size and the elapsed time.
void startInterfaceFrame(const GlContext& context);
void shutdownInterface(const GlContext& context, ImguiRenderer& backend);

}  // namespace pelk
