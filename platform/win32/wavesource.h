// The sound source under an open wave-input device.
//
// The device reads its audio from one WaveSource: ALSA's capture PCM "default" in the programs,
// or a source a test selects before waveInOpen:
//
//     auto source = std::make_shared<InProcessWaveSource>(signal, WavePacing::Lossless);
//     SetWaveSource(source);
//     waveInOpen(&hwi, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0,
//                CALLBACK_WINDOW);
//
// The selected source serves every later waveInOpen, one open device at a time (a second open
// while it is in use gives MMSYSERR_ALLOCATED), until SetWaveSource(nullptr) brings ALSA back.
// InProcessWaveSource (testing/waveinprocess.h, library win32_testing) is the test source.
#pragma once

#include "mmsystem.h"

#include <cstddef>
#include <memory>
#include <string>

// The outcome of a source call: MMSYSERR_NOERROR, or a failure code with the text that
// waveInGetErrorTextA is to give for it (empty: the code's own text).
struct WaveStatus {
    MMRESULT code = MMSYSERR_NOERROR;
    std::string text;

    bool ok() const { return code == MMSYSERR_NOERROR; }
};

// Open runs on the thread that calls waveInOpen; Start, Stop, Read and Close run on the
// device's capture thread, one at a time; Wake may come from any thread at any time.
class WaveSource {
public:
    virtual ~WaveSource() = default;

    // Readies the stream for the format (already checked: PCM, 16 bits, 1 or 2 channels).
    virtual WaveStatus Open(const WAVEFORMATEX& format) = 0;
    // Releases what Open took; the source may be opened again later.
    virtual void Close() = 0;
    // Recording begins; audio counts from here.
    virtual WaveStatus Start() = 0;
    // Recording ends; audio not yet read is discarded.
    virtual void Stop() = 0;
    // Waits for audio and copies up to `frames` whole frames to dst, setting `got`. Returns
    // early, possibly with got = 0, after a Wake or at a gap. A failure means the device is
    // gone: the device reads no more.
    virtual WaveStatus Read(void* dst, std::size_t frames, std::size_t& got) = 0;
    // True once after a Read whose frames are followed by lost audio (an overrun, a suspend and
    // resume, a stall longer than the source keeps). Asked after every Read.
    virtual bool TakeGap() { return false; }
    // Makes a waiting Read return soon; a Wake while no Read waits makes the next one return
    // at once.
    virtual void Wake() = 0;
    // Whether the device is to read now, with `queued` headers waiting (asked under the
    // device's lock: answer at once). A sound card is read all the time, and what finds no
    // header is dropped. A source that produces audio only when asked reads only while two
    // wait: the device fills the older one and the newest stays empty, so a program that takes
    // a whole ring of done headers for lost audio sees no loss.
    virtual bool ReadsNow(std::size_t queued) const {
        (void)queued;
        return true;
    }
};

// Selects the source for later opens; nullptr selects ALSA.
void SetWaveSource(std::shared_ptr<WaveSource> source);
