// Whether every text a window's controls show fits the room its control gives it, measured in
// the fonts we ship and the style the controls are drawn in.
#pragma once

#include "forms.h"

#include <string>
#include <vector>

namespace render {

// One line per text that does not fit: "<window>: <control>: \"<text>\" needs N px, has M".
// Checked: labels (inside their parent, clear of the controls beside them), buttons, check
// boxes, radio items, group captions, every entry and the text of combo boxes, edit and spin
// box contents, list box entries and string grid cells, as the controls hold them now.
std::vector<std::string> Misfits(TForm* form, const std::string& window);

// The lines one under the other, for a failure message.
std::string Joined(const std::vector<std::string>& lines);

} // namespace render
