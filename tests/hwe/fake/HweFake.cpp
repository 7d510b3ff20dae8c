// A scripted stand-in for the burning-engine library: a few entry points answer what the
// test set (HweFake_*), record what they were given, and the test fires callbacks at will.
// The entries it lacks let tests see the front's answer for a missing entry point.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Exports each entry point under its unmangled C name with default visibility, so it can be found
// by that name once the fake is loaded as a shared library.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using TCallback = int32_t (*)(int32_t, int32_t, intptr_t, void*);

// All scripted answers and recorded state in one place; the defaults live in the field
// initialisers, so HweFake_Reset returns to them by assigning a fresh instance.
struct TScript {
    int32_t InitResult = 0;
    int32_t MediaStatus = 0;
    int32_t Writers = -1;  // what Hwe_GetDvdWritersCount answers
    // Speeds and Values are replaced together by HweFake_SetSpeeds; the two getters pad past their
    // ends with zeros.
    std::vector<float> Speeds;
    std::vector<uint32_t> Values;
    // Set by Hwe_RegisterCallback and called only from HweFake_Fire, so a test decides when each
    // report arrives.
    TCallback Callback = nullptr;
    void* User = nullptr;
    std::string Log;  // one line per recorded call
};

// One function-local static per process, built on first use and shared by every entry point below.
TScript& Script() {
    static TScript S;
    return S;
}

void Record(const std::string& Line) { Script().Log += Line + "\n"; }

}  // namespace

// Also forgets the registered callback and clears the log, so each test starts with no callback
// and an empty log.
FAKE_EXPORT void HweFake_Reset() { Script() = TScript{}; }
FAKE_EXPORT void HweFake_SetInitResult(int32_t Value) { Script().InitResult = Value; }
FAKE_EXPORT void HweFake_SetMediaStatus(int32_t Value) { Script().MediaStatus = Value; }
// Reads Count elements from each array, so both must hold at least that many; a Count of zero
// empties both lists.
FAKE_EXPORT void HweFake_SetSpeeds(const float* Speeds, const uint32_t* Values, int32_t Count) {
    Script().Speeds.assign(Speeds, Speeds + Count);
    Script().Values.assign(Values, Values + Count);
}
FAKE_EXPORT void HweFake_SetWriters(int32_t Value) { Script().Writers = Value; }
// The pointer stays valid only until the next recorded call or reset, since appending to Log may
// reallocate its buffer.
FAKE_EXPORT const char* HweFake_Log() { return Script().Log.c_str(); }
// Passes handle 7, the one Hwe_Init hands out; -99 tells the test that no callback was registered.
FAKE_EXPORT int32_t HweFake_Fire(int32_t Code, intptr_t Value) {
    return Script().Callback ? Script().Callback(7, Code, Value, Script().User) : -99;
}

// Name must not be null. The handle is set to 7 even when the scripted result is a failure.
FAKE_EXPORT int32_t Hwe_Init(const char* Name, int32_t Param, int32_t* Handle) {
    Record("Init " + std::string(Name) + " " + std::to_string(Param));
    *Handle = 7;
    return Script().InitResult;
}
FAKE_EXPORT void Hwe_Free(int32_t Handle) { Record("Free " + std::to_string(Handle)); }
FAKE_EXPORT void Hwe_RegisterCallback(int32_t, TCallback Callback, void* User) {
    Record("RegisterCallback");
    Script().Callback = Callback;
    Script().User = User;
}
FAKE_EXPORT int32_t Hwe_GetMediaStatus(int32_t) { return Script().MediaStatus; }
FAKE_EXPORT void Hwe_SetDontAutoEject(int32_t, int32_t Value) { Record("SetDontAutoEject " + std::to_string(Value)); }
FAKE_EXPORT int32_t Hwe_GetDontAutoEject(int32_t) { return 2; }  // any non-zero value is true
FAKE_EXPORT void Hwe_SetWriteSpeed(int32_t, int32_t Value) { Record("SetWriteSpeed " + std::to_string(Value)); }
// strncpy copies at most Size bytes, so a Size no longer than the text leaves no terminating zero.
// The return of 12 is the length of "DVD-R, DVD+R" only, while the buffer holds more, so a caller
// that reads past the returned length shows up.
FAKE_EXPORT int32_t Hwe_GetSuitableMediaList(int32_t, uint32_t Low, uint32_t High, char* Buffer, int32_t Size) {
    Record("GetSuitableMediaList " + std::to_string(Low) + " " + std::to_string(High) + " " + std::to_string(Size));
    std::strncpy(Buffer, "DVD-R, DVD+R and more text than the length says", static_cast<size_t>(Size));
    return 12;
}
// Fills every one of the Count slots and returns Count whatever was scripted: with two speeds
// scripted and Count 4, the caller gets s0, s1, 0, 0 and 4.
FAKE_EXPORT int32_t Hwe_GetMediaWriteSpeeds(int32_t, float* Speeds, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I)
        Speeds[I] = I < static_cast<int32_t>(Script().Speeds.size()) ? Script().Speeds[I] : 0.0f;
    return Count;
}
// Same padding as the speeds: slots beyond the scripted values get 0, and Count is returned.
FAKE_EXPORT int32_t Hwe_GetWriteSpeeds(int32_t, uint32_t* Values, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I)
        Values[I] = I < static_cast<int32_t>(Script().Values.size()) ? Script().Values[I] : 0u;
    return Count;
}
FAKE_EXPORT int32_t Hwe_GetDvdWritersCount(int32_t) { return Script().Writers; }
// Folder and Label must not be null; both go into the log as given.
FAKE_EXPORT void Hwe_StartWriting(int32_t, const char* Folder, const char* Label) {
    Record("StartWriting " + std::string(Folder) + " " + std::string(Label));
}
FAKE_EXPORT void Hwe_AbortWrite(int32_t) { Record("AbortWrite"); }
FAKE_EXPORT void Hwe_SetSendWebStats(int32_t, int32_t Value) { Record("SetSendWebStats " + std::to_string(Value)); }
FAKE_EXPORT void Hwe_SetPreferDVDRSao(int32_t, int32_t Value) { Record("SetPreferDVDRSao " + std::to_string(Value)); }
