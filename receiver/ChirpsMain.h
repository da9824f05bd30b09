// The receiver program's entry and the making of its nine windows.
#pragma once

// WinMain: the application's title and help file, the nine windows, the message loop until the
// main window closes. An exception that escapes is shown; the result is 0.
#include "winmain.h"

// The nine windows into their global pointers, the main window first (it becomes the
// application's main form).
void CreateChirpsForms();
