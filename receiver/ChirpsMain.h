// The receiver program's entry and the making of its nine windows.
#pragma once

// The nine windows into their global pointers, the main window first (it becomes the
// application's main form).
void CreateChirpsForms();

// The application: title, help file, the nine windows, the message loop until the main window
// closes. An exception that escapes is shown; the result is 0.
int WinMain(void*, void*, char*, int);
