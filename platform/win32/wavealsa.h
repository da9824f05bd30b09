// The sound card as a wave source: ALSA's capture PCM "default".
#pragma once

#include "wavesource.h"

#include <memory>

// A new source on ALSA, opened by the device that gets it.
std::shared_ptr<WaveSource> MakeAlsaWaveSource();
