// Test helpers for forms: the application on the offscreen platform, rendering to PNG, and
// letting the event loop run for a bounded time.
#pragma once

#include "forms.h"

#include <functional>

namespace vcl::testing {

// Application->Initialize() once per process.
void EnsureApplication();

// Renders the form as it would show (client area, controls and menu bar) to
// <build tree>/renders/<name>.png and returns the file's path (empty on failure).
AnsiString RenderFormToPng(TForm* form, const AnsiString& name);
// The same into a chosen path. True on success.
bool RenderFormToFile(TForm* form, const AnsiString& path);

// Runs the event loop until done() is true or maxMs have passed; returns done().
bool PumpUntil(const std::function<bool()>& done, int maxMs = 2000);

} // namespace vcl::testing
