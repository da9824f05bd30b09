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

// Runs run (Application->Run, or WinMain, which runs it) with inside called once from within the
// application's loop, and ends the loop if it still runs after maxMs. False when it had to, or
// when inside never ran: nothing of the call is left to run in a later test either way.
bool RunLoopWithin(const std::function<void()>& run, const std::function<void()>& inside,
                   int maxMs);

} // namespace vcl::testing
