// The main window's sound capture: the device, the ring of 64 buffers and the per-buffer loop.
#include "ChDetU.h"
#include "ChSlowU.h"
#include "ChirpGPSU.h"
#include "ChirpsU.h"
#include "ShowWaveError.h"
#include "systime.h"

float SPTime = 0;
std::int32_t LossCount = 0;
std::int32_t LossMarker = -1;
std::int32_t MaxDoneBuffers = 0;

namespace {

constexpr int RingSize = 64;
constexpr DWORD BufferBytes = sizeof(WaveBuffer::Data);
constexpr int WaterfallCapacity = 512;

} // namespace

void TChirpForm::Dispatch(void* Message) {
    auto* msg = static_cast<TMessage*>(Message);
    if (msg->Msg == MM_WIM_DATA)
        MMWimData(*msg);
    else
        TForm::Dispatch(Message);
}

void TChirpForm::OpenAudio() {
    const WAVEFORMATEX format = StereoCaptureFormat();
    const MMRESULT result = waveInOpen(&hWaveIn, WAVE_MAPPER, &format,
                                       reinterpret_cast<DWORD_PTR>(Handle()), 0, CALLBACK_WINDOW);
    if (result != MMSYSERR_NOERROR) {
        ShowWaveError("waveInOpen: ", result);
        return;
    }
    AudioOpen = true;
}

// The buffers that the reset returns arrive later and are ignored, as AudioOpen is false then.
void TChirpForm::CloseAudio() {
    if (!AudioOpen) return;
    waveInReset(hWaveIn);
    Stopped = true;
    waveInClose(hWaveIn);
    AudioOpen = false;
}

void TChirpForm::QueueBuffer(std::int32_t idx) {
    WAVEHDR& header = Buffers[idx].Header;
    header.lpData = Buffers[idx].Data;
    header.dwBufferLength = BufferBytes;
    header.dwFlags = 0;
    MMRESULT result = waveInPrepareHeader(hWaveIn, &header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        ShowWaveError("waveInPrepareHeader: ", result);
        return;
    }
    result = waveInAddBuffer(hWaveIn, &header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) ShowWaveError("waveInAddBuffer: ", result);
}

bool TChirpForm::StartCapture() {
    // Started before the first buffer is queued: the device drops sound until then.
    const MMRESULT result = waveInStart(hWaveIn);
    if (result != MMSYSERR_NOERROR) {
        ShowWaveError("waveInStart: ", result);
        return false;
    }
    for (std::int32_t i = 0; i < RingSize; ++i)
        QueueBuffer(i);
    NextBuffer = 0;
    Stopped = false;
    return true;
}

void TChirpForm::MMWimData(TMessage& Msg) {
    if (!AudioOpen) return;
    auto* header = reinterpret_cast<WAVEHDR*>(Msg.LParam);
    const MMRESULT result = waveInUnprepareHeader(hWaveIn, header, sizeof(WAVEHDR));
    if (result != MMSYSERR_NOERROR) {
        ShowWaveError("waveInUnprepareHeader: ", result);
        return;
    }
    if (Stopped) return;

    // Buffers come back in the order queued, so this is ring buffer idx.
    const std::int32_t idx = NextBuffer;
    NextBuffer = (idx + 1) % RingSize;

    // Never read past the buffer, whatever the device reports.
    DWORD bytes = header->dwBytesRecorded;
    if (bytes > header->dwBufferLength) bytes = header->dwBufferLength;
    if (bytes > BufferBytes) bytes = BufferBytes;
    int count = WaterfallCapacity;
    const DWORD t0 = GetTickCount();
    TheChirpSP.Process(reinterpret_cast<const short*>(header->lpData), static_cast<int>(bytes / 4),
                       WaterfallOut, count);
    const DWORD t1 = GetTickCount();
    // A wrapped tick counter leaves the meter alone for this buffer.
    if (t1 >= t0) SPTime = static_cast<float>(0.97 * SPTime + 0.03 * (100.0 * (t1 - t0) / 92.0));
    SPTLbl->SetCaption(FormatFloat("0", SPTime));

    UpdateDisplay(count);

    // The buffer queued last already filled: the device ran out of buffers and dropped sound
    // after prev's samples.
    const std::int32_t prev = idx == 0 ? RingSize - 1 : idx - 1;
    if (HeaderFlags(Buffers[prev].Header) & WHDR_DONE) {
        DetectForm->AddLine("Warning: Some audio data were lost!");
        LossMarker = prev;
        if (LossCount > 6) {
            LossCount = 0;
            waveInReset(hWaveIn);
            Stopped = true;
            LossMarker = -1;
            SlowDlg->Show();
            return;
        }
        ++LossCount;
    } else if (LossCount > 0) {
        --LossCount;
    }

    int done = 0;
    for (const WaveBuffer& buffer : Buffers)
        if (HeaderFlags(buffer.Header) & WHDR_DONE) ++done;
    if (done > MaxDoneBuffers) {
        MaxDoneBuffers = done;
        BufsLbl->SetCaption(IntToStr(done));
    }

    // The last buffer before the gap is done: the next one starts after the gap.
    if (idx == LossMarker) {
        TheChirpSP.ResetTiming();
        LossMarker = -1;
    }

    QueueBuffer(idx);
    TheChirpGPS.Poll();
}
