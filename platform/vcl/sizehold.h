// Windows of one size (a form with a fixed border, a message box) asked to maximize or to fill
// the screen. Inside the layer only.
#pragma once

namespace vcl {

// From now on every top-level window that its limits hold at one size goes back to it once it
// has been maximized or made full-screen, whoever asked. On Wayland its limits also give way from
// the request until then: the compositor insists on the size it gives, a window that Qt holds
// below it breaks the protocol, and Qt ends the program. Once, after Qt's application exists.
void HoldFixedWindows();

} // namespace vcl
