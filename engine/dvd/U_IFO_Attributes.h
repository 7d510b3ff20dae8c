// A view onto one attribute block of an IFO file (menu block at byte 0x100,
// title block at byte 0x200): video attributes, audio and sub-picture streams.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dvd/U_IFO_Part.h"

namespace orv {

// TV systems and aspect codes of the video attributes.
inline constexpr int IfoTv525_60 = 0;
inline constexpr int IfoTv625_50 = 1;
inline constexpr int IfoAspect4_3 = 0;
inline constexpr int IfoAspect16_9 = 3;

class TIFOVideoAttributes : public TIfoPart {
public:
    static constexpr int AudioEntries = 8;
    static constexpr int SubpictureEntries = 32;

    using TIfoPart::TIfoPart;

    // Video attributes, byte 0: coding mode bits 7-6, TV system 5-4, aspect 3-2;
    // byte 1: picture size bits 3-2, film flag bit 0.
    int GetCodingMode() const { return GetByte(0) >> 6; }
    void SetCodingMode(int Mode) { SetBits(0, 6, 3, Mode); }
    int GetTVSystem() const { return (GetByte(0) >> 4) & 3; }
    void SetTVSystem(int System) { SetBits(0, 4, 3, System); }
    int GetAspect() const { return (GetByte(0) >> 2) & 3; }
    void SetAspect(int Aspect) { SetBits(0, 2, 3, Aspect); }
    int GetPictureSize() const { return (GetByte(1) >> 2) & 3; }
    void SetPictureSize(int Size) { SetBits(1, 2, 3, Size); }
    bool GetFilmFlag() const { return (GetByte(1) & 1) != 0; }
    void SetFilmFlag(bool Film) { SetBits(1, 0, 1, Film ? 1 : 0); }
    // 720, 704 or 352 by the picture size; 0 for TV systems other than 525/60 and 625/50.
    int GetPictureWidth() const;
    // 480/240 (525/60) or 576/288 (625/50), the half height for picture size 3.
    int GetPictureHeight() const;

    int GetAudioCount() const { return GetWord(2); }
    void SetAudioCount(int N) { SetWord(2, static_cast<std::uint32_t>(N)); }
    // Audio coding mode (0 AC-3, 2 MPEG-1, 4 LPCM, 6 DTS), channels, sample-rate code.
    int GetAudioCodingMode(int a) const { return GetByte(Audio(a)) >> 5; }
    int GetAudioChannels(int a) const { return (GetByte(Audio(a) + 1) & 7) + 1; }
    int GetAudioSampleRateCode(int a) const { return (GetByte(Audio(a) + 1) >> 4) & 3; }
    // Empty when the stream carries no language.
    std::string GetAudioLanguage(int a) const;
    // The 8 bytes of audio entry a, for the builder to fill.
    std::uint8_t* AudioEntry(int a) { return Ptr(Audio(a), 8); }

    int GetSubpictureCount() const { return GetWord(0x54); }
    void SetSubpictureCount(int N) { SetWord(0x54, static_cast<std::uint32_t>(N)); }
    // A single blank when the stream carries no language.
    std::string GetSubpictureLanguage(int s) const;
    // The 6 bytes of sub-picture entry s, for the builder to fill.
    std::uint8_t* SubpictureEntry(int s) { return Ptr(Subpicture(s), 6); }

private:
    static std::uint64_t Audio(int a);
    static std::uint64_t Subpicture(int s);
    void SetBits(std::uint64_t Off, int Shift, int Mask, int Value);
};

}  // namespace orv
