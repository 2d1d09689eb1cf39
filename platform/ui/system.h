// Starting and stopping the window system, and reading what is on the screen.
#pragma once

#include <memory>
#include <string>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"

class CWnd;

namespace ui {

// Starts on the given backend. Windows can be created from then on.
void Start(std::unique_ptr<backend::Backend> backend);
// Starts on the backend the OVERTRAVEL_* variables choose (see backend.h). Returns an empty
// string, or one line saying why there is no screen.
std::string StartFromEnvironment();
// Destroys every window still open and drops every message and scheduled action.
void Stop();
bool Started();
backend::Backend& CurrentBackend();

gdi::Size ScreenSize();
// The screen as it is now, every visible window composed.
gdi::Surface CaptureScreen();
// One top-level window with its frame and controls, as it would look unobstructed.
gdi::Surface CaptureWindow(const CWnd& window);
[[nodiscard]] bool WriteScreenPng(const std::string& path);

}  // namespace ui
