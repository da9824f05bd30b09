// The delay axis of a waterfall's picture: which of its labels the picture does not show whole.
#pragma once

#include "ChirpWFU.h"

#include <string>
#include <vector>

namespace render {

// One line per label that the picture of a window set up with this range and resolution should
// carry left of its axis and does not show whole ("<window>: delay label \"100\" ...").
std::vector<std::string> AxisLabelsCut(TWFForm& form, int rangeMs, bool fine,
                                       const std::string& window);

} // namespace render
