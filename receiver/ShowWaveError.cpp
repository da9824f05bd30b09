#include "ShowWaveError.h"

#include "dialogs.h"

void ShowWaveError(const AnsiString& prefix, MMRESULT code) {
    char text[256] = {};
    waveInGetErrorTextA(code, text, sizeof text);
    text[sizeof text - 1] = 0;
    // A code the driver has no text for still names itself, so the report is never blank.
    if (text[0] == 0) {
        ShowMessage(prefix + "error " + IntToStr(static_cast<int>(code)));
        return;
    }
    ShowMessage(prefix + text);
}
