// What a desktop knows a program by: the basename of its desktop entry (on Wayland the windows'
// app id) and its windows' class on X11 (the entry's StartupWMClass), by which a task bar pairs
// the windows with the entry and shows its icon; and the icon the windows carry. Each program's
// build sets them before main (programidentity.cpp); with none set, as in tests, Qt's own stay.
#pragma once

namespace vcl {

struct DesktopIdentity {
    const char* desktopId = nullptr;   // "org.palvenor.Ionarvo"
    const char* windowClass = nullptr; // "chirps"
};

void SetDesktopIdentity(const DesktopIdentity& identity);
const DesktopIdentity& ProgramDesktopIdentity();

// Gives Qt's application the identity and, as the window icon, the images built into the
// program under ":/ionarvo/icon". Before the first window is made: X11 reads the class then.
void ApplyDesktopIdentity();

} // namespace vcl
