// Listening to one audio stream of a title: the title's input is decoded on a thread of
// the player's own and the samples are played through TMCI_Out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/files/U_FileFog.h"
#include "engine/base/U_Object.h"
#include "engine/audio/U_WaveOut.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace orv {

class TAv_input_file;

// Channel flags handed to the output: every speaker of the table.
inline constexpr std::uint32_t PreviewChannelFlags = 0x1377;
inline constexpr int PreviewBufferCount = 4;
inline constexpr int PreviewSamplesPerBuffer = 4096;
inline constexpr int PreviewDecodeBufferSize = 4194304;

// Bits per sample played for a decoder's sample format (planar or not): 8, 16, 24 or 32;
// 16 for formats without a width of their own; 0 for "no sample format" (not playable).
int AudioSampleWidth(int SampleFormat);

using TPlayerEvent = std::function<void(TObject* Sender)>;

class TAVAudioStreamPlayer : public TObject {
public:
    // Opens the input over Cluster's files; AudioNumber's low three bits choose the audio stream.
    TAVAudioStreamPlayer(const TFileCluster& Cluster, int AudioNumber);
    // The player of the audio stream whose container stream is number StreamIndex: a title's
    // track plays itself whatever streams the input left out before it. A stream that is none
    // of the input's audio streams (one it left out, or none at all) cannot be decoded.
    static std::unique_ptr<TAVAudioStreamPlayer> ForStream(const TFileCluster& Cluster, int StreamIndex);
    ~TAVAudioStreamPlayer() override;
    TAVAudioStreamPlayer(const TAVAudioStreamPlayer&) = delete;
    TAVAudioStreamPlayer& operator=(const TAVAudioStreamPlayer&) = delete;

    // A decoder exists for the chosen stream's codec.
    bool CanDecode() const;
    // Starts playing on the player's thread; nothing when a thread runs.
    void Play();
    // Asks the thread to stop; the queued sound is dropped.
    void Stop();
    // Waits until the thread has ended.
    void Wait();

    bool Playing() const { return Playing_; }
    int StreamIndex() const { return StreamIndex_; }
    // The ALSA device the sound goes to.
    std::string DeviceName = "default";
    // Why the last playback did not start (empty when it did).
    std::string LastError() const;

    // OnStart runs on the calling thread of Play; OnStop on the player's thread when it ends.
    TPlayerEvent OnStart;
    TPlayerEvent OnStop;

    // The loop of the player's thread (exposed for tests); false when nothing could be played.
    bool PlayLoop();

private:
    void ThreadBody();
    bool OnPlayerThread() const;

    std::thread Thread_;
    // The player thread's id, set by the thread itself first: calls from OnStop recognise their
    // own thread without reading Thread_, which the starting thread may still be assigning.
    std::atomic<std::thread::id> WorkerId_{};
    std::unique_ptr<TAv_input_file> Input_;
    int StreamIndex_ = -1;
    std::unique_ptr<TMCI_Out> Output_;
    std::vector<std::uint8_t> DecodeBuffer_;
    std::atomic<bool> StopRequested_{false};
    std::atomic<bool> Playing_{false};
    mutable std::mutex ErrorMutex_;
    std::string Error_;
};

}  // namespace orv
