// The message box for a failed wave-input call, shared by both programs.
#pragma once

#include "mmsystem.h"
#include "sysutils.h"

// Shows prefix (the call's name, a colon and a blank, e.g. "waveInOpen: ") followed directly by
// the driver's text for code, in a modal message box.
void ShowWaveError(const AnsiString& prefix, MMRESULT code);
