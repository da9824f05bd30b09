// Texts of the wave-input result codes.
#pragma once

#include "wavesource.h"

// Makes status.text (or, when empty, the code's own text) the text that waveInGetErrorTextA gives
// for status.code from now on, and returns the code.
MMRESULT WaveFail(const WaveStatus& status);
// The same with the code's own text.
MMRESULT WaveFail(MMRESULT code);
