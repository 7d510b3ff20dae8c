// PCM output through an ALSA device: a ring of equal-sized buffers filled by the
// writer and played in order by a device thread of the object's own. The writer waits
// when every buffer is queued; a reset drops what is queued; closing lets the queued
// sound play out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv {

// Channel flags of the caller and the speaker bits they stand for.
inline constexpr std::uint32_t ChannelFlagCentre = 0x0001, ChannelFlagLeft = 0x0002,
                                ChannelFlagRight = 0x0004, ChannelFlagBackLeft = 0x0020,
                                ChannelFlagBackRight = 0x0040, ChannelFlagSideLeft = 0x0100,
                                ChannelFlagSideRight = 0x0200, ChannelFlagLfe = 0x1000;
inline constexpr std::uint32_t SpeakerFrontLeft = 0x1, SpeakerFrontRight = 0x2, SpeakerFrontCentre = 0x4,
                                SpeakerLfe = 0x8, SpeakerBackLeft = 0x10, SpeakerBackRight = 0x20,
                                SpeakerSideLeft = 0x200, SpeakerSideRight = 0x400;
inline constexpr int WaveOutMaxBuffers = 16;

// The speaker mask of the caller's channel flags (other flags are ignored).
std::uint32_t SpeakerMask(std::uint32_t ChannelFlags);

// The format handed to the device (a name of its own: the Windows Media decoders have their
// TWaveFormat, the format block, and both meet in one program).
struct TWaveOutFormat {
    std::uint16_t FormatTag = 0;  // 1 plain PCM, 0xFFFE extensible (more than 2 channels)
    std::uint16_t Channels = 0;
    std::uint32_t SampleRate = 0;
    std::uint32_t AvgBytesPerSec = 0;
    std::uint16_t BlockAlign = 0;
    std::uint16_t BitsPerSample = 0;
    std::uint16_t ExtraSize = 0;  // 22 for the extensible record
    std::uint16_t ValidBits = 0;
    std::uint32_t ChannelMask = 0;
};
TWaveOutFormat MakeWaveFormat(int SampleRate, int Channels, std::uint32_t ChannelFlags, int BitsPerSample);

// Speakers of the channels in the order the caller delivers them: the lowest set bits of Mask
// (front left, front right, centre, LFE, back left, back right, ..., side left, side right).
std::vector<std::uint32_t> SpeakerOrder(std::uint32_t Mask, int Channels);
// Where each delivered channel goes in the device's frame: Target[i] is the device slot of
// channel i, for a device whose channel positions are DeviceOrder (speaker bits).
std::vector<int> ChannelRoute(const std::vector<std::uint32_t>& Delivered,
                              const std::vector<std::uint32_t>& DeviceOrder);
// The order ALSA's surround devices use: FL FR RL RR FC LFE SL SR (the first Channels of them).
std::vector<std::uint32_t> AlsaDefaultOrder(int Channels);

class TMCI_Out {
public:
    TMCI_Out();
    ~TMCI_Out();
    TMCI_Out(const TMCI_Out&) = delete;
    TMCI_Out& operator=(const TMCI_Out&) = delete;

    // The ALSA device opened by Open ("default" unless set).
    std::string DeviceName = "default";

    // False (with ErrorText) when the format is unusable or the device cannot be opened.
    bool Open(int SampleRate, int Channels, std::uint32_t ChannelFlags, int BufferCount, int SamplesPerBuffer,
              int BitsPerSample);
    // Copies Count bytes into the ring, waiting for a free buffer when all are queued.
    int Write(const void* Buffer, std::int64_t Count);
    // Hands the partly filled buffer to the device.
    void Flush();
    // Stops the device, drops every queued buffer and the partly filled one, clears the counters.
    void Reset();
    // True while any buffer is queued or playing.
    bool IsPlaying();
    // Waits until the queued buffers have played, then closes the device.
    void Close();

    bool IsOpen() const { return Pcm_ != nullptr; }
    const TWaveOutFormat& Format() const { return Format_; }
    int BufferSize() const { return BufferSize_; }
    int BufferCount() const { return BufferCount_; }
    std::int64_t PlayedBytes();
    std::int64_t WrittenBytes() const { return WrittenBytes_; }
    // Why the last Open failed, or why the device stopped taking sound.
    std::string ErrorText();

private:
    enum class TState { Free, Queued, Done };
    void DeviceLoop();
    bool PlayBuffer(int Index, std::unique_lock<std::mutex>& Lock);
    void Collect();  // Done buffers become free (under Mutex_)
    void Queue(int Index, int Length);
    void FreeAll();

    void* Pcm_ = nullptr;  // snd_pcm_t
    TWaveOutFormat Format_;
    int BufferSize_ = 0;
    int BufferCount_ = 0;
    std::vector<std::uint8_t> Samples_;
    std::vector<TState> States_;
    std::vector<int> Lengths_;
    std::vector<int> Route_;  // device slot of each delivered channel; empty when in order
    int CurrentIndex_ = 0;
    int Fill_ = 0;
    std::int64_t PlayedBytes_ = 0;
    std::int64_t WrittenBytes_ = 0;

    std::mutex Mutex_;
    std::condition_variable Changed_;
    std::deque<int> Pending_;  // queued buffers in play order
    int FreeCount_ = 0;        // buffers not queued at the device
    int Playing_ = -1;         // buffer the device thread is writing
    std::atomic<bool> ResetRequested_{false};
    bool CloseRequested_ = false;
    bool Failed_ = false;
    std::string Error_;
    std::thread Device_;
};

}  // namespace orv
