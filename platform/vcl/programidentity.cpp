// Built into each program with its own IONARVO_DESKTOP_ID and IONARVO_WINDOW_CLASS (see
// data/CMakeLists.txt), beside its icon's images.
#include "desktopidentity.h"

namespace {

const bool g_identitySet =
    (vcl::SetDesktopIdentity({IONARVO_DESKTOP_ID, IONARVO_WINDOW_CLASS}), true);

} // namespace
