// Where per-user settings of our programs live, found by one rule for everything kept per user
// (the serial device map, the HKEY_CURRENT_USER hive).
#pragma once

#include <string>

// <config>/ionarvo, where <config> is:
//   $XDG_CONFIG_HOME when it is absolute (a relative one is ignored, as the XDG base directory
//   rules say); else $HOME/.config when HOME is set and not empty; else the home folder that the
//   password database gives the user, followed by /.config.
// Empty when none of these is known; the caller decides what that means.
std::string UserConfigFolder();
