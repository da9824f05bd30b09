// Where the help command finds a program's help page.
#pragma once

#include "sysutils.h"

namespace vcl {

struct HelpPage {
    AnsiString path; // the page found, absolute; when none is, the last place looked
    bool found = false;
};

// The page <helpFile's base name>.html: beside helpFile, or in help/ there, when helpFile names a
// folder; else in help/ beside the program (the build tree); else in the installed help folder,
// reached from the program's folder (programFolder, ending in "/") as the install rules lay it out.
HelpPage FindHelpPage(const AnsiString& helpFile, const AnsiString& programFolder);

} // namespace vcl
