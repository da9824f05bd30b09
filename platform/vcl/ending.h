// How a program ends when the desktop ends it: termination signals, the session's end and a lost
// display connection. Inside the layer only.
#pragma once

#include <string>

namespace vcl {

// SIGTERM, SIGINT and SIGHUP (each unless the program was started with it ignored, as nohup
// starts it with SIGHUP) reach the event loop as a request to end: Application->CloseOnRequest.
// A second request before the first has ended the program ends it at once. Also watches Qt's
// messages for the end of the display connection. Once, after Qt's application exists.
void InstallEndings();
// Puts the signals back to what they were at start: once the loop is over there is nothing left
// to close, and a request ends the program at once.
void RemoveEndings();

// True once no one may be there to answer a message box (a termination request, the session's
// end, a lost display): boxes then write their text to standard error and take the answer of a
// box closed unanswered.
bool Unattended();
void SetUnattended();

// Closes every modal dialog and message box that is open, as if each were closed unanswered.
void DismissModalDialogs();
// Held by the dialog host while a box or dialog runs its own loop: a close on request waits
// until the loops it dismissed have returned to their callers.
class ModalLoop {
public:
    ModalLoop();
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;
    static bool AnyOpen();
};

// The platform Qt is to use ("xcb"), or empty for Qt's own choice, from QT_QPA_PLATFORM and
// DISPLAY. Wherever X11 is offered, a Wayland session's XWayland included, the programs run on
// it: there windows open at the places their forms give, which Wayland leaves to the compositor.
// QT_QPA_PLATFORM, when set, is the user's choice and stands.
std::string ChosenPlatform(const char* qtPlatform, const char* display);

} // namespace vcl
