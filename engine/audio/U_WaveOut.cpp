/*
 * Plays interleaved PCM through ALSA from a ring of BufferCount_ equal buffers in Samples_. The
 * writer's thread fills a buffer in Write, Queue marks it Queued and appends its index to
 * Pending_, and the device thread (DeviceLoop) plays buffers in that order through PlayBuffer,
 * marking them Done; Collect later counts Done buffers as played and frees them. States_,
 * Pending_, FreeCount_ and the request flags are shared under Mutex_, with Changed_ waking either
 * side. Open must succeed before Write, Flush or Reset do anything; Close waits for the queue to
 * play out and ends the thread.
 */
#include "engine/audio/U_WaveOut.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstring>

namespace orv {

namespace {

snd_pcm_t* Pcm(void* P) { return static_cast<snd_pcm_t*>(P); }

// 50 ms waits without progress before a device counts as stopped (5 s).
constexpr int DeviceStallWaits = 100;

struct TFlagSpeaker {
    std::uint32_t Flag, Speaker;
};
constexpr TFlagSpeaker FlagSpeakers[] = {
    {ChannelFlagLeft, SpeakerFrontLeft},       {ChannelFlagRight, SpeakerFrontRight},
    {ChannelFlagCentre, SpeakerFrontCentre},   {ChannelFlagLfe, SpeakerLfe},
    {ChannelFlagBackLeft, SpeakerBackLeft},    {ChannelFlagBackRight, SpeakerBackRight},
    {ChannelFlagSideLeft, SpeakerSideLeft},    {ChannelFlagSideRight, SpeakerSideRight},
};

struct TAlsaSpeaker {
    unsigned Position;
    std::uint32_t Speaker;
};
// AlsaDefaultOrder takes the first Channels entries of this table, so six channels give front
// left, front right, back left, back right, front centre, LFE.
constexpr TAlsaSpeaker AlsaSpeakers[] = {
    {SND_CHMAP_FL, SpeakerFrontLeft}, {SND_CHMAP_FR, SpeakerFrontRight}, {SND_CHMAP_RL, SpeakerBackLeft},
    {SND_CHMAP_RR, SpeakerBackRight}, {SND_CHMAP_FC, SpeakerFrontCentre}, {SND_CHMAP_LFE, SpeakerLfe},
    {SND_CHMAP_SL, SpeakerSideLeft},  {SND_CHMAP_SR, SpeakerSideRight},
};

snd_pcm_format_t AlsaFormat(int Bits) {
    switch (Bits) {
        case 8: return SND_PCM_FORMAT_U8;
        case 16: return SND_PCM_FORMAT_S16_LE;
        case 24: return SND_PCM_FORMAT_S24_3LE;
        case 32: return SND_PCM_FORMAT_S32_LE;
        default: return SND_PCM_FORMAT_UNKNOWN;
    }
}

// The device's channel positions as speaker bits; empty when it does not report them
// or reports one we do not know.
std::vector<std::uint32_t> DeviceOrder(snd_pcm_t* P, int Channels) {
    std::vector<std::uint32_t> Order;
    snd_pcm_chmap_t* Map = snd_pcm_get_chmap(P);
    if (!Map) return Order;
    // A map of another channel count is ignored, as is any position the table lacks; the map is
    // freed in every case.
    if (static_cast<int>(Map->channels) == Channels) {
        for (unsigned i = 0; i < Map->channels; ++i) {
            const unsigned Pos = Map->pos[i] & SND_CHMAP_POSITION_MASK;
            auto It = std::find_if(std::begin(AlsaSpeakers), std::end(AlsaSpeakers),
                                   [Pos](const TAlsaSpeaker& A) { return A.Position == Pos; });
            if (It == std::end(AlsaSpeakers)) {
                Order.clear();
                break;
            }
            Order.push_back(It->Speaker);
        }
    }
    std::free(Map);
    return Order;
}

}  // namespace

std::uint32_t SpeakerMask(std::uint32_t ChannelFlags) {
    std::uint32_t Mask = 0;
    for (const auto& F : FlagSpeakers)
        if (ChannelFlags & F.Flag) Mask |= F.Speaker;
    return Mask;
}

// Example: 6 channels of 16 bits at 48000 Hz give BlockAlign 6 * 16 / 8 = 12 and AvgBytesPerSec
// 576000; only above two channels are the extended fields and the speaker mask set.
TWaveOutFormat MakeWaveFormat(int SampleRate, int Channels, std::uint32_t ChannelFlags, int BitsPerSample) {
    TWaveOutFormat F;
    F.FormatTag = Channels > 2 ? 0xFFFE : 1;
    F.Channels = static_cast<std::uint16_t>(Channels);
    F.SampleRate = static_cast<std::uint32_t>(SampleRate);
    F.BitsPerSample = static_cast<std::uint16_t>(BitsPerSample);
    F.BlockAlign = static_cast<std::uint16_t>(Channels * BitsPerSample / 8);
    F.AvgBytesPerSec = static_cast<std::uint32_t>(F.BlockAlign) * F.SampleRate;
    if (Channels > 2) {
        F.ExtraSize = 22;
        F.ValidBits = F.BitsPerSample;
        F.ChannelMask = SpeakerMask(ChannelFlags);
    }
    return F;
}

std::vector<std::uint32_t> SpeakerOrder(std::uint32_t Mask, int Channels) {
    std::vector<std::uint32_t> Order;
    // Speakers are taken from the lowest mask bit upward, at most Channels of them; a mask with
    // fewer bits gives a shorter list, which ChannelRoute then refuses.
    for (std::uint32_t Bit = 1; Bit != 0 && static_cast<int>(Order.size()) < Channels; Bit <<= 1)
        if (Mask & Bit) Order.push_back(Bit);
    return Order;
}

std::vector<std::uint32_t> AlsaDefaultOrder(int Channels) {
    std::vector<std::uint32_t> Order;
    for (const auto& A : AlsaSpeakers)
        if (static_cast<int>(Order.size()) < Channels) Order.push_back(A.Speaker);
    return Order;
}

// Route[c] is the device position of delivered channel c. Example: delivered {FrontLeft,
// FrontRight, FrontCentre} against device {FrontLeft, FrontCentre, FrontRight} gives {0, 2, 1}.
// The result is empty when the lists differ in length, when a delivered speaker is missing from
// the device, or when each channel already sits in place; an empty route means no reordering.
std::vector<int> ChannelRoute(const std::vector<std::uint32_t>& Delivered,
                              const std::vector<std::uint32_t>& DeviceOrder) {
    std::vector<int> Route;
    if (Delivered.size() != DeviceOrder.size()) return Route;
    for (std::uint32_t Speaker : Delivered) {
        auto It = std::find(DeviceOrder.begin(), DeviceOrder.end(), Speaker);
        if (It == DeviceOrder.end()) return {};
        Route.push_back(static_cast<int>(It - DeviceOrder.begin()));
    }
    bool InOrder = true;
    for (size_t i = 0; i < Route.size(); ++i) InOrder = InOrder && Route[i] == static_cast<int>(i);
    if (InOrder) Route.clear();
    return Route;
}

TMCI_Out::TMCI_Out() = default;

TMCI_Out::~TMCI_Out() { Close(); }

bool TMCI_Out::Open(int SampleRate, int Channels, std::uint32_t ChannelFlags, int BufferCount, int SamplesPerBuffer,
                    int BitsPerSample) {
    // Any previous device and thread are closed first, and the error state is reset so ErrorText
    // describes this attempt only.
    Close();
    {
        std::lock_guard<std::mutex> Lock(Mutex_);
        Error_.clear();
        Failed_ = false;
    }
    const snd_pcm_format_t AFormat = AlsaFormat(BitsPerSample);
    // Rejected before the device is touched: no channels or more than eight, a buffer count
    // outside 1..WaveOutMaxBuffers, or a width AlsaFormat does not know.
    if (SampleRate < 1 || Channels < 1 || Channels > 8 || BufferCount < 1 || BufferCount > WaveOutMaxBuffers ||
        SamplesPerBuffer < 1 || AFormat == SND_PCM_FORMAT_UNKNOWN) {
        std::lock_guard<std::mutex> Lock(Mutex_);
        Error_ = "unsupported audio format";
        return false;
    }
    Format_ = MakeWaveFormat(SampleRate, Channels, ChannelFlags, BitsPerSample);
    // Example: 4096 samples per buffer, two channels of 16 bits: BlockAlign 4, so BufferSize_ is
    // 16384 bytes.
    BufferSize_ = SamplesPerBuffer * Format_.BlockAlign;
    BufferCount_ = BufferCount;

    snd_pcm_t* P = nullptr;
    int Err = snd_pcm_open(&P, DeviceName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (Err >= 0) {
        // Half a second of device buffer; the ring adds its own buffers on top.
        Err = snd_pcm_set_params(P, AFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(Channels),
                                 static_cast<unsigned>(SampleRate), 1, 500000);
        if (Err < 0) snd_pcm_close(P);
    }
    if (Err < 0) {
        std::lock_guard<std::mutex> Lock(Mutex_);
        Error_ = "audio device \"" + DeviceName + "\" cannot be opened: " + snd_strerror(Err);
        return false;
    }
    Route_.clear();
    // Mono and stereo are never reordered; with more channels the route maps the speaker-mask
    // order to the device's reported map, or to ALSA's default order when it reports none.
    if (Channels > 2) {
        std::vector<std::uint32_t> Device = DeviceOrder(P, Channels);
        if (Device.empty()) Device = AlsaDefaultOrder(Channels);
        Route_ = ChannelRoute(SpeakerOrder(Format_.ChannelMask, Channels), Device);
    }
    try {
        Samples_.assign(static_cast<size_t>(BufferCount_) * static_cast<size_t>(BufferSize_), 0);
    } catch (const std::bad_alloc&) {
        snd_pcm_close(P);
        std::lock_guard<std::mutex> Lock(Mutex_);
        Error_ = "no memory for the audio buffers";
        return false;
    }
    States_.assign(static_cast<size_t>(BufferCount_), TState::Free);
    Lengths_.assign(static_cast<size_t>(BufferCount_), 0);
    Pending_.clear();
    FreeCount_ = BufferCount_;
    Playing_ = -1;
    CurrentIndex_ = 0;
    Fill_ = 0;
    PlayedBytes_ = 0;
    WrittenBytes_ = 0;
    ResetRequested_ = false;
    CloseRequested_ = false;
    // Pcm_ is set before the thread starts, since DeviceLoop reads it on entry.
    Pcm_ = P;
    Device_ = std::thread([this] { DeviceLoop(); });
    return true;
}

void TMCI_Out::Collect() {
    for (size_t i = 0; i < States_.size(); ++i)
        if (States_[i] == TState::Done) {
            PlayedBytes_ += Lengths_[i];
            States_[i] = TState::Free;
        }
}

// Bytes carry over between calls: a partly filled buffer stays current in Fill_ until it fills or
// Flush queues it. Example: with 16384-byte buffers, 20000 bytes queue one full buffer and leave
// 3616 in the next.
int TMCI_Out::Write(const void* Buffer, std::int64_t Count) {
    if (!Pcm_ || Count < 1 || !Buffer) return 0;
    const auto* From = static_cast<const std::uint8_t*>(Buffer);
    while (Count > 0) {
        if (Fill_ == 0) {
            std::unique_lock<std::mutex> Lock(Mutex_);
            // FreeCount_ counts buffers that are Free or Done, so Collect turns Done ones into
            // Free before the search for a Free one.
            Changed_.wait(Lock, [this] { return FreeCount_ > 0; });
            Collect();
            CurrentIndex_ = static_cast<int>(
                std::find(States_.begin(), States_.end(), TState::Free) - States_.begin());
        }
        const int N = static_cast<int>(std::min<std::int64_t>(BufferSize_ - Fill_, Count));
        std::memcpy(Samples_.data() + static_cast<size_t>(CurrentIndex_) * BufferSize_ + Fill_, From,
                    static_cast<size_t>(N));
        From += N;
        Count -= N;
        WrittenBytes_ += N;
        Fill_ += N;
        if (Fill_ == BufferSize_) {
            Queue(CurrentIndex_, BufferSize_);
            Fill_ = 0;
        }
    }
    return 0;
}

void TMCI_Out::Queue(int Index, int Length) {
    std::lock_guard<std::mutex> Lock(Mutex_);
    Lengths_[static_cast<size_t>(Index)] = Length;
    --FreeCount_;
    if (Failed_) {
        // The device stopped taking sound: the buffer is dropped so the writer never waits for it.
        States_[static_cast<size_t>(Index)] = TState::Free;
        ++FreeCount_;
        return;
    }
    States_[static_cast<size_t>(Index)] = TState::Queued;
    Pending_.push_back(Index);
    Changed_.notify_all();
}

void TMCI_Out::Flush() {
    if (!Pcm_ || Fill_ <= 0) return;
    Queue(CurrentIndex_, Fill_);
    Fill_ = 0;
}

// Blocks until the device thread has dropped what the device holds and freed the pending buffers;
// then every buffer, the partly filled one included, is free and both byte counts start again from
// 0.
void TMCI_Out::Reset() {
    if (!Pcm_) return;
    std::unique_lock<std::mutex> Lock(Mutex_);
    ResetRequested_ = true;
    Changed_.notify_all();
    Changed_.wait(Lock, [this] { return !ResetRequested_; });
    Collect();
    for (auto& S : States_) S = TState::Free;
    FreeCount_ = BufferCount_;
    Fill_ = 0;
    PlayedBytes_ = 0;
    WrittenBytes_ = 0;
}

bool TMCI_Out::IsPlaying() {
    if (!Pcm_) return false;
    std::lock_guard<std::mutex> Lock(Mutex_);
    Collect();
    // A buffer counts as playing from the moment it is queued until the device thread finishes it.
    return !Pending_.empty() || Playing_ >= 0;
}

std::int64_t TMCI_Out::PlayedBytes() {
    std::lock_guard<std::mutex> Lock(Mutex_);
    Collect();
    return PlayedBytes_;
}

std::string TMCI_Out::ErrorText() {
    std::lock_guard<std::mutex> Lock(Mutex_);
    return Error_;
}

// Waits until every queued buffer has been played or dropped, then asks the thread to end; the
// thread drains the device before it returns, and only then is the PCM closed and the ring
// released.
void TMCI_Out::Close() {
    if (!Pcm_) return;
    {
        std::unique_lock<std::mutex> Lock(Mutex_);
        Changed_.wait(Lock, [this] { return Pending_.empty() && Playing_ < 0; });
        Collect();
        CloseRequested_ = true;
        Changed_.notify_all();
    }
    Device_.join();
    snd_pcm_close(Pcm(Pcm_));
    Pcm_ = nullptr;
    FreeAll();
}

void TMCI_Out::FreeAll() {
    Samples_.clear();
    Samples_.shrink_to_fit();
    States_.clear();
    Lengths_.clear();
    Pending_.clear();
    FreeCount_ = 0;
    Fill_ = 0;
}

// Plays one buffer; false when a reset interrupted it. Called without holding Lock.
bool TMCI_Out::PlayBuffer(int Index, std::unique_lock<std::mutex>& Lock) {
    snd_pcm_t* P = Pcm(Pcm_);
    std::uint8_t* Data = Samples_.data() + static_cast<size_t>(Index) * BufferSize_;
    const int Align = Format_.BlockAlign;
    // Lengths are in bytes; a Flush length that is not a whole number of frames loses its last
    // partial frame.
    const int Frames = Lengths_[static_cast<size_t>(Index)] / Align;
    if (!Route_.empty()) {
        // Channels into the device's order, one frame at a time.
        const int Width = Format_.BitsPerSample / 8;
        std::vector<std::uint8_t> Frame(static_cast<size_t>(Align));
        // Each frame is gathered in Frame by Route_ and copied back, so the buffer is reordered in
        // place: channel c's Width bytes go to slot Route_[c].
        for (int f = 0; f < Frames; ++f) {
            std::uint8_t* At = Data + static_cast<size_t>(f) * Align;
            for (size_t c = 0; c < Route_.size(); ++c)
                std::memcpy(Frame.data() + static_cast<size_t>(Route_[c]) * Width, At + c * Width,
                            static_cast<size_t>(Width));
            std::memcpy(At, Frame.data(), static_cast<size_t>(Align));
        }
    }
    int Done = 0;
    int IdleWaits = 0;  // waits in a row in which the device took nothing
    auto Stopped = [&](const std::string& Why) {
        Lock.lock();
        Failed_ = true;
        Error_ = "audio device stopped: " + Why;
        Lock.unlock();
        return true;
    };
    // ResetRequested_ is checked between writes, so a reset interrupts a buffer after at most one
    // non-blocking write or one 50 ms wait.
    while (Done < Frames) {
        if (ResetRequested_) return false;
        const snd_pcm_sframes_t R =
            snd_pcm_writei(P, Data + static_cast<size_t>(Done) * Align, static_cast<snd_pcm_uframes_t>(Frames - Done));
        if (R > 0) {
            Done += static_cast<int>(R);
            IdleWaits = 0;
            continue;
        }
        if (R == 0 || R == -EAGAIN) {
            // A device that takes nothing for several seconds is given up, so a writer or a
            // close never waits for it forever.
            if (snd_pcm_wait(P, 50) == 0 && ++IdleWaits >= DeviceStallWaits)
                return Stopped("it takes no sound");
            continue;
        }
        // Errors such as an underrun are handed to snd_pcm_recover; only one it cannot recover
        // marks the device failed.
        if (snd_pcm_recover(P, static_cast<int>(R), 1) >= 0) continue;
        return Stopped(snd_strerror(static_cast<int>(R)));
    }
    return true;
}

void TMCI_Out::DeviceLoop() {
    snd_pcm_t* P = Pcm(Pcm_);
    std::unique_lock<std::mutex> Lock(Mutex_);
    for (;;) {
        // A reset is handled before anything else, then queued buffers, and closing only once
        // nothing is queued, so Close never cuts the queue short.
        Changed_.wait(Lock, [this] { return ResetRequested_ || !Pending_.empty() || CloseRequested_; });
        if (ResetRequested_) {
            // snd_pcm_drop discards the device's buffered sound and snd_pcm_prepare makes it ready
            // to take more.
            snd_pcm_drop(P);
            snd_pcm_prepare(P);
            for (int Index : Pending_) States_[static_cast<size_t>(Index)] = TState::Free;
            FreeCount_ += static_cast<int>(Pending_.size());
            Pending_.clear();
            ResetRequested_ = false;
            Changed_.notify_all();
            continue;
        }
        if (!Pending_.empty()) {
            const int Index = Pending_.front();
            Playing_ = Index;
            Lock.unlock();
            // The lock is released while playing so the writer can fill and queue other buffers
            // meanwhile; PlayBuffer relocks only to record a failure.
            const bool Played = PlayBuffer(Index, Lock);
            Lock.lock();
            Playing_ = -1;
            // A reset during playing has already cleared Pending_, so the index is popped only
            // when it is still at the front.
            if (!Pending_.empty() && Pending_.front() == Index) Pending_.pop_front();
            // FreeCount_ rises for a Done buffer too; Collect later adds its length to
            // PlayedBytes_. An interrupted or failed buffer is freed without counting as played.
            States_[static_cast<size_t>(Index)] = Played && !Failed_ ? TState::Done : TState::Free;
            ++FreeCount_;
            // After a failure every pending buffer is freed unplayed, and from then on Queue drops
            // new ones, so writers do not block on the device.
            if (Failed_) {
                for (int Other : Pending_) States_[static_cast<size_t>(Other)] = TState::Free;
                FreeCount_ += static_cast<int>(Pending_.size());
                Pending_.clear();
            }
            Changed_.notify_all();
            continue;
        }
        // Closing with nothing queued: let the device play out what it holds.
        Lock.unlock();
        if (!Failed_) {
            // Blocking mode is restored so snd_pcm_drain waits until the device has played what it
            // holds.
            snd_pcm_nonblock(P, 0);
            snd_pcm_drain(P);
        }
        return;
    }
}

}  // namespace orv
