/*
 * Loads the burning-engine library once per process, counts the engine objects that hold it, and
 * exposes each of its entry points through TBurningEngine methods that fall back to a fixed value
 * when an entry is missing or the engine is inactive. A TBurningEngine loads the library,
 * initialises a handle, and registers TEngineCallbackBridge with the address of its shared
 * TEngineLink. Library events are carried to the executor's thread and then to HandleEngineEvent,
 * which tracks media readiness, routes log text and forwards the rest. Destruction clears the link
 * first, so events still queued are dropped, then frees the handle and releases the library count.
 */
#include "components/C_EngineBase.h"

#include <charconv>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>

namespace orv {

using THweCallbackFn = int32_t (*)(int32_t, int32_t, intptr_t, void*);

// One pointer per entry point of the library; empty when missing.
struct THweEntries {
    int32_t (*Init)(const char*, int32_t, int32_t*) = nullptr;
    void (*Free)(int32_t) = nullptr;
    void (*RegisterCallback)(int32_t, THweCallbackFn, void*) = nullptr;
    int32_t (*GetDvdWritersCount)(int32_t) = nullptr;
    int32_t (*GetDvdReadersCount)(int32_t) = nullptr;
    int32_t (*GetLayerStatus)(int32_t) = nullptr;
    int32_t (*GetMediaStatus)(int32_t) = nullptr;
    int32_t (*GetWriteStatus)(int32_t) = nullptr;
    int32_t (*GetMediaType)(int32_t) = nullptr;
    int32_t (*GetLayerBreak)(int32_t) = nullptr;
    int32_t (*EmptyMediaSize)(int32_t) = nullptr;
    void (*GetDvdWriterName)(int32_t, int32_t, char*, int32_t) = nullptr;
    void (*SetWriter)(int32_t, int32_t) = nullptr;
    void (*SetLayerBreak)(int32_t, int32_t) = nullptr;
    void (*SetWriteSpeed)(int32_t, int32_t) = nullptr;
    int32_t (*DmaEnabled)(int32_t, int32_t) = nullptr;
    int32_t (*GetDriveStatus)(int32_t, int32_t) = nullptr;
    int32_t (*GetWriterDosDevice)(int32_t, int32_t) = nullptr;
    int32_t (*SetWriterBydosDevice)(int32_t, char) = nullptr;
    void (*StartWriting)(int32_t, const char*, const char*) = nullptr;
    void (*StartDataWriting)(int32_t, const char*, const char*) = nullptr;
    void (*StartIsoWriting)(int32_t, const char*) = nullptr;
    void (*Blank)(int32_t, int32_t, int32_t) = nullptr;
    int32_t (*SetWriterMode)(int32_t, int32_t, int32_t) = nullptr;
    void (*AbortWrite)(int32_t) = nullptr;
    int32_t (*OpenTray)(int32_t) = nullptr;
    int32_t (*CloseTray)(int32_t) = nullptr;
    int32_t (*LockTray)(int32_t) = nullptr;
    int32_t (*UnlockTray)(int32_t) = nullptr;
    int32_t (*IsDvdWriter)(int32_t) = nullptr;
    int32_t (*GetEnablePolling)(int32_t) = nullptr;
    int32_t (*GetSendWebStats)(int32_t) = nullptr;
    int32_t (*GetDontAutoEject)(int32_t) = nullptr;
    int32_t (*GetPreferDVDRSao)(int32_t) = nullptr;
    void (*SetEnablePolling)(int32_t, int32_t) = nullptr;
    void (*SetSendWebStats)(int32_t, int32_t) = nullptr;
    void (*SetDontAutoEject)(int32_t, int32_t) = nullptr;
    void (*SetPreferDVDRSao)(int32_t, int32_t) = nullptr;
    int32_t (*SetMediaToRom)(int32_t, int32_t) = nullptr;
    int32_t (*GetWriterMode)(int32_t, int32_t) = nullptr;
    int32_t (*GetDeviceName)(int32_t, char, char*, int32_t) = nullptr;
    int32_t (*GetMediaVolumeName)(int32_t, char*, int32_t) = nullptr;
    int32_t (*GetWriterSupportedMediaList)(int32_t, char*, int32_t) = nullptr;
    int32_t (*GetSuitableMediaList)(int32_t, uint32_t, uint32_t, char*, int32_t) = nullptr;
    int32_t (*GetMediaWriteSpeeds)(int32_t, float*, int32_t) = nullptr;
    int32_t (*GetWriteSpeeds)(int32_t, uint32_t*, int32_t) = nullptr;
    int32_t (*GetWriterImageFile)(int32_t, char*, int32_t) = nullptr;
    void (*SetReplaceImage)(int32_t, int32_t) = nullptr;
    int32_t (*GetMediaFileSystem)(int32_t, char*, int32_t, int64_t*) = nullptr;
};

namespace {

// The library, shared by every engine object of the process.
struct TLibrary {
    std::mutex Mutex;
    // Read only when the library is loaded, so a new name takes effect at the next load.
    std::string Name = "libkvu_hwe.so";
    void* Handle = nullptr;
    // Number of engine objects that hold the library; it is dlclose'd when this drops below one.
    int Count = 0;
    THweEntries Entries;
};

TLibrary& Library() {
    // Built on first use; the language makes that first construction happen once across threads.
    static TLibrary L;
    return L;
}

template <typename T>
void Bind(void* Lib, T& Slot, const char* Name) {
    // dlsym gives a null pointer for a missing symbol, so the slot stays empty and the wrapper's
    // fallback is used.
    Slot = reinterpret_cast<T>(dlsym(Lib, Name));
}

bool LoadEngineLibrary() {
    TLibrary& L = Library();
    std::lock_guard Lock(L.Mutex);
    // Already loaded: only the count grows; the entries bound by the first load are reused.
    if (L.Handle) {
        ++L.Count;
        return true;
    }
    L.Handle = dlopen(L.Name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!L.Handle)
        return false;
    L.Count = 1;
    THweEntries& E = L.Entries;
// Each entry is looked up under its own name with the "Hwe_" prefix, e.g. Init under "Hwe_Init".
#define HWE_BIND(Entry) Bind(L.Handle, E.Entry, "Hwe_" #Entry)
    HWE_BIND(Init); HWE_BIND(Free); HWE_BIND(RegisterCallback); HWE_BIND(GetDvdWritersCount);
    HWE_BIND(GetDvdReadersCount); HWE_BIND(GetLayerStatus); HWE_BIND(GetMediaStatus); HWE_BIND(GetWriteStatus);
    HWE_BIND(GetMediaType); HWE_BIND(GetLayerBreak); HWE_BIND(EmptyMediaSize); HWE_BIND(GetDvdWriterName);
    HWE_BIND(SetWriter); HWE_BIND(SetLayerBreak); HWE_BIND(SetWriteSpeed); HWE_BIND(DmaEnabled);
    HWE_BIND(GetDriveStatus); HWE_BIND(GetWriterDosDevice); HWE_BIND(SetWriterBydosDevice); HWE_BIND(StartWriting);
    HWE_BIND(StartDataWriting); HWE_BIND(StartIsoWriting); HWE_BIND(Blank); HWE_BIND(SetWriterMode);
    HWE_BIND(AbortWrite); HWE_BIND(OpenTray); HWE_BIND(CloseTray); HWE_BIND(LockTray); HWE_BIND(UnlockTray);
    HWE_BIND(IsDvdWriter); HWE_BIND(GetEnablePolling); HWE_BIND(GetSendWebStats); HWE_BIND(GetDontAutoEject);
    HWE_BIND(GetPreferDVDRSao); HWE_BIND(SetEnablePolling); HWE_BIND(SetSendWebStats); HWE_BIND(SetDontAutoEject);
    HWE_BIND(SetPreferDVDRSao); HWE_BIND(SetMediaToRom); HWE_BIND(GetWriterMode); HWE_BIND(GetDeviceName);
    HWE_BIND(GetMediaVolumeName); HWE_BIND(GetWriterSupportedMediaList); HWE_BIND(GetSuitableMediaList);
    HWE_BIND(GetMediaWriteSpeeds); HWE_BIND(GetWriteSpeeds); HWE_BIND(GetWriterImageFile);
    HWE_BIND(SetReplaceImage); HWE_BIND(GetMediaFileSystem);
#undef HWE_BIND
    return true;
}

void UnloadEngineLibrary() {
    TLibrary& L = Library();
    std::lock_guard Lock(L.Mutex);
    if (L.Handle && --L.Count < 1) {
        // Entries are cleared before dlclose so no pointer into the unloaded library is left.
        L.Entries = THweEntries{};
        dlclose(L.Handle);
        L.Handle = nullptr;
        L.Count = 0;
    }
}

// All-null entries handed to inactive engines, so every wrapper returns its fallback without
// calling the library.
const THweEntries NoEntries{};

// The library's boolean convention as used here: true is passed as -1, false as 0.
int32_t B(bool V) { return V ? -1 : 0; }

// Text up to the first zero byte or the whole buffer, whichever comes first.
std::string UpToZero(const char* Buffer, size_t Size) {
    size_t N = 0;
    while (N < Size && Buffer[N])
        ++N;
    return std::string(Buffer, N);
}

// Length is the count the library returned: zero or negative gives "", and a count above Size is
// cut to Size, e.g. 300 for a 256-byte buffer gives 256 characters.
std::string CutTo(const char* Buffer, int32_t Length, size_t Size) {
    if (Length <= 0)
        return {};
    return std::string(Buffer, std::min<size_t>(static_cast<size_t>(Length), Size));
}

}  // namespace

// The library's callback: brings the event to the executor's thread, where the engine
// object still exists or the event is dropped. A code-10 text is copied first: its
// address is good only during the call.
struct TEngineCallbackBridge {
    static int32_t Call(int32_t, int32_t Code, intptr_t Value, void* User) {
        try {
            // The shared pointer is copied, so the queued task keeps the link alive after the
            // engine object is gone.
            auto Link = *static_cast<std::shared_ptr<TEngineLink>*>(User);
            std::string Text = (Code == 10 && Value) ? std::string(reinterpret_cast<const char*>(Value)) : std::string();
            // For other codes only the low 32 bits of Value are kept; for code 10 the value is the
            // text's address and is replaced by 0.
            const int32_t Small = Code == 10 ? 0 : static_cast<int32_t>(Value);
            auto Task = [Link, Code, Small, Text = std::move(Text)] {
                try {
                    // Checked at run time on the executor's thread: the destructor clears this
                    // pointer first, so a late event finds null and is dropped.
                    if (TBurningEngine* Engine = Link->Engine.load())
                        Engine->HandleEngineEvent(Code, Small, Text);
                } catch (...) {
                }
            };
            if (Link->Executor)
                Link->Executor(std::move(Task));
            else
                Task();
        } catch (...) {
        }
        // Every exception is caught here, so none escapes into the library's thread.
        return 0;
    }
};

void SetEngineLibraryName(const std::string& Name) {
    std::lock_guard Lock(Library().Mutex);
    Library().Name = Name;
}

int EngineLibraryUsers() {
    std::lock_guard Lock(Library().Mutex);
    // A stale count is never reported once the library is closed.
    return Library().Handle ? Library().Count : 0;
}

TBurningEngine::TBurningEngine(const std::string& Name, int32_t Param, TEngineExecutor Executor)
    : link_(std::make_shared<TEngineLink>()) {
    link_->Engine = this;
    link_->Executor = std::move(Executor);
    // Without the library the object stays inactive and unloaded, and every wrapper returns its
    // fallback.
    if (!LoadEngineLibrary())
        return;
    const THweEntries& E = Library().Entries;
    // Active only when Init exists and returns 0; a failed Init still keeps the library count,
    // released in the destructor.
    active_ = E.Init && E.Init(Name.c_str(), Param, &handle_) == 0;
    if (active_ && E.RegisterCallback)
        E.RegisterCallback(handle_, &TEngineCallbackBridge::Call, &link_);
    loaded_ = true;
}

TBurningEngine::~TBurningEngine() {
    // Cleared before Free, so events handled from now on are dropped instead of reaching a dying
    // object.
    link_->Engine = nullptr;
    if (active_ && Library().Entries.Free)
        Library().Entries.Free(handle_);
    handle_ = 0;
    if (loaded_)
        UnloadEngineLibrary();
}

// Inactive engines see the all-null table even when the library is loaded.
const THweEntries* TBurningEngine::Entries() const { return active_ ? &Library().Entries : &NoEntries; }

void TBurningEngine::HandleEngineEvent(int32_t Code, int32_t Value, const std::string& Text) {
    if (Code == 2) {
        // Code 2 asks the library for the media status: 0 or 1 marks the media ready, 2 to 4 not
        // ready, any other value leaves the flag unchanged.
        const int32_t Status = GetMediaStatus();
        if (Status == 0 || Status == 1)
            mediaReady_ = true;
        else if (Status >= 2 && Status <= 4)
            mediaReady_ = false;
    } else if (Code == 3) {
        mediaReady_ = false;
    }
    // Code 10 is consumed as a log line only when OnEngineLog is set; otherwise it falls through
    // to onEngineEvent_ with Value 0.
    if (Code == 10 && OnEngineLog) {
        struct TPrefix {
            const char* Begin;
            TSeverity Severity;
            size_t Removed;
        };
        static const TPrefix Prefixes[] = {{"Error: ", EVT_ERROR, 6}, {"Warning: ", EVT_WARNING, 8},
                                           {"Info: ", EVT_INFO, 5}, {"Critical error: ", EVT_CRITICAL, 9}};
        TSeverity Severity = EVT_INFO;
        std::string Passed = Text;
        // The first matching prefix sets the severity and drops that entry's count of leading
        // characters; text without a known prefix is logged whole as info.
        for (const auto& P : Prefixes)
            if (Text.rfind(P.Begin, 0) == 0) {
                Severity = P.Severity;
                Passed = Text.substr(P.Removed);
                break;
            }
        // The engine's text is an argument, never a format: "%" in it reaches the log as it is.
        OnEngineLog(this, Severity, "%s", TFmtArgs{TFmtArg(Passed)});
        return;
    }
    // Every other code reaches the event handler with its value, after the media flag is updated.
    if (onEngineEvent_)
        onEngineEvent_(this, Code, Value);
}

// Returns Fallback when the entry is empty (always so for an inactive engine); otherwise it
// expands to the call, whose arguments follow the macro.
#define CALL_OR(Entry, Fallback) \
    if (!Entries()->Entry)       \
        return Fallback;         \
    return Entries()->Entry

int32_t TBurningEngine::GetLayerBreak() { CALL_OR(GetLayerBreak, -1)(handle_); }
void TBurningEngine::SetLayerBreak(int32_t Value) { CALL_OR(SetLayerBreak, )(handle_, Value); }
int32_t TBurningEngine::GetMediaStatus() { CALL_OR(GetMediaStatus, -1)(handle_); }
int32_t TBurningEngine::GetDvdWritersCount() { CALL_OR(GetDvdWritersCount, -1)(handle_); }
int32_t TBurningEngine::GetDvdReadersCount() { CALL_OR(GetDvdReadersCount, -1)(handle_); }
int32_t TBurningEngine::GetWriteStatus() { CALL_OR(GetWriteStatus, -1)(handle_); }
int32_t TBurningEngine::GetLayerStatus() { CALL_OR(GetLayerStatus, -1)(handle_); }
int32_t TBurningEngine::GetMediaType() { CALL_OR(GetMediaType, -1)(handle_); }
// Nonzero from the library means true; a missing entry means false.
bool TBurningEngine::GetEnablePolling() { CALL_OR(GetEnablePolling, false)(handle_) != 0; }
void TBurningEngine::SetEnablePolling(bool V) { CALL_OR(SetEnablePolling, )(handle_, B(V)); }
bool TBurningEngine::GetSendWebStats() { CALL_OR(GetSendWebStats, false)(handle_) != 0; }
void TBurningEngine::SetSendWebStats(bool V) { CALL_OR(SetSendWebStats, )(handle_, B(V)); }
bool TBurningEngine::GetDontAutoEject() { CALL_OR(GetDontAutoEject, false)(handle_) != 0; }
void TBurningEngine::SetDontAutoEject(bool V) { CALL_OR(SetDontAutoEject, )(handle_, B(V)); }
bool TBurningEngine::GetPreferDVDRSao() { CALL_OR(GetPreferDVDRSao, false)(handle_) != 0; }
void TBurningEngine::SetPreferDVDRSao(bool V) { CALL_OR(SetPreferDVDRSao, )(handle_, B(V)); }
void TBurningEngine::StartWriting(const std::string& F, const std::string& L) {
    CALL_OR(StartWriting, )(handle_, F.c_str(), L.c_str());
}
void TBurningEngine::StartDataWriting(const std::string& F, const std::string& S) {
    CALL_OR(StartDataWriting, )(handle_, F.c_str(), S.c_str());
}
void TBurningEngine::StartIsoWriting(const std::string& I) { CALL_OR(StartIsoWriting, )(handle_, I.c_str()); }
void TBurningEngine::Blank(bool F, bool S) { CALL_OR(Blank, )(handle_, B(F), B(S)); }
void TBurningEngine::SetWriter(int32_t Index) { CALL_OR(SetWriter, )(handle_, Index); }
void TBurningEngine::AbortWrite() { CALL_OR(AbortWrite, )(handle_); }
bool TBurningEngine::OpenTray() { CALL_OR(OpenTray, false)(handle_) != 0; }
bool TBurningEngine::CloseTray() { CALL_OR(CloseTray, false)(handle_) != 0; }
bool TBurningEngine::LockTray() { CALL_OR(LockTray, false)(handle_) != 0; }
bool TBurningEngine::UnlockTray() { CALL_OR(UnlockTray, false)(handle_) != 0; }
int32_t TBurningEngine::EmptyMediaSize() { CALL_OR(EmptyMediaSize, 0)(handle_); }
int32_t TBurningEngine::GetWriterMode(bool V) { CALL_OR(GetWriterMode, 0)(handle_, B(V)); }
bool TBurningEngine::SetWriterMode(bool F, bool S) { CALL_OR(SetWriterMode, false)(handle_, B(F), B(S)) != 0; }
bool TBurningEngine::SetMediaToRom(bool V) { CALL_OR(SetMediaToRom, false)(handle_, B(V)) != 0; }
// The letter goes as an unsigned value, so letters above 127 do not turn negative.
int32_t TBurningEngine::GetDriveStatus(char L) { CALL_OR(GetDriveStatus, 10)(handle_, static_cast<unsigned char>(L)); }
bool TBurningEngine::SetWriterBydosDevice(char L) { CALL_OR(SetWriterBydosDevice, false)(handle_, L) != 0; }
char TBurningEngine::GetWriterDosDevice(int32_t I) {
    CALL_OR(GetWriterDosDevice, char(0))(handle_, I);
}
int32_t TBurningEngine::DmaEnabled(int32_t V) { CALL_OR(DmaEnabled, -1)(handle_, V); }
bool TBurningEngine::IsDvdWriter() { CALL_OR(IsDvdWriter, false)(handle_) != 0; }
#undef CALL_OR

void TBurningEngine::GetDvdWriterName(int32_t Index, std::string& Name) {
    // Name is empty when the entry is missing or the library writes nothing.
    Name.clear();
    if (!Entries()->GetDvdWriterName)
        return;
    char Buffer[256] = {};
    Entries()->GetDvdWriterName(handle_, Index, Buffer, sizeof Buffer);
    // Cut at the first zero, so a name filling all 256 bytes without a terminator still stays
    // inside the buffer.
    Name = UpToZero(Buffer, sizeof Buffer);
}

void TBurningEngine::GetMediaVolumeName(std::string& Name) {
    Name.clear();
    if (!Entries()->GetMediaVolumeName)
        return;
    char Buffer[256] = {};
    // The library's returned length decides how much of the buffer becomes the name.
    Name = CutTo(Buffer, Entries()->GetMediaVolumeName(handle_, Buffer, sizeof Buffer), sizeof Buffer);
}

std::string TBurningEngine::GetWriterImageFile() {
    if (!Entries()->GetWriterImageFile)
        return {};
    std::vector<char> Buffer(4096, '\0');
    return CutTo(Buffer.data(), Entries()->GetWriterImageFile(handle_, Buffer.data(), 4096), 4096);
}

void TBurningEngine::SetReplaceImage(bool Value) {
    if (Entries()->SetReplaceImage)
        Entries()->SetReplaceImage(handle_, B(Value));
}

bool TBurningEngine::GetMediaFileSystem(std::string& Volume, std::int64_t& Bytes) {
    Volume.clear();
    Bytes = 0;
    if (!Entries()->GetMediaFileSystem)
        return false;
    char Buffer[256] = {};
    int64_t Size = 0;
    // A zero return means no file system, and Volume and Bytes stay cleared.
    if (Entries()->GetMediaFileSystem(handle_, Buffer, sizeof Buffer, &Size) == 0)
        return false;
    // Forced terminator, so Volume never reads past the buffer.
    Buffer[sizeof Buffer - 1] = '\0';
    Volume = Buffer;
    Bytes = Size;
    return true;
}

void TBurningEngine::GetWriterSupportedMediaList(std::string& Text) {
    Text.clear();
    if (!Entries()->GetWriterSupportedMediaList)
        return;
    char Buffer[1024] = {};
    Text = CutTo(Buffer, Entries()->GetWriterSupportedMediaList(handle_, Buffer, sizeof Buffer), sizeof Buffer);
}

void TBurningEngine::GetSuitableMediaList(int32_t Sectors, std::string& Text) {
    Text.clear();
    if (!Entries()->GetSuitableMediaList)
        return;
    // Sectors of 2048 bytes, passed as low and high 32-bit halves: 2,295,104 sectors are
    // 4,700,372,992 bytes, low 405,405,696, high 1.
    const uint64_t Bytes = static_cast<uint64_t>(static_cast<int64_t>(Sectors)) * 2048;
    char Buffer[1024] = {};
    Text = CutTo(Buffer,
                 Entries()->GetSuitableMediaList(handle_, static_cast<uint32_t>(Bytes), static_cast<uint32_t>(Bytes >> 32),
                                                 Buffer, sizeof Buffer),
                 sizeof Buffer);
}

void TBurningEngine::GetDeviceName(char Letter, std::string& Name) {
    // Unlike the other getters, Name is left unchanged when the entry is missing.
    if (!Entries()->GetDeviceName)
        return;
    std::vector<char> Buffer(4096, '\0');
    // A zero return gives "", otherwise the text up to its first zero byte.
    Name = Entries()->GetDeviceName(handle_, Letter, Buffer.data(), 4096) ? UpToZero(Buffer.data(), 4096) : std::string();
}

void TBurningEngine::ListWriters(TEngineLines& Lines) {
    Lines.clear();
    // A missing entry gives -1, so the list stays empty.
    const int32_t Count = GetDvdWritersCount();
    for (int32_t I = 0; I < Count; ++I) {
        std::string Name;
        GetDvdWriterName(I, Name);
        // Each writer's line carries its drive letter as the object, 0 when that entry is missing.
        Lines.push_back({Name, static_cast<unsigned char>(GetWriterDosDevice(I))});
    }
}

void TBurningEngine::ListDevices(TEngineLines& Lines) {
    Lines.clear();
    // Letters D to Z are asked in turn; only those with a non-empty device name become lines.
    for (char Letter = 'D'; Letter <= 'Z'; ++Letter) {
        std::string Name;
        GetDeviceName(Letter, Name);
        if (!Name.empty())
            Lines.push_back({Name, Letter});
    }
}

void FillWriteSpeeds(TBurningEngine* Engine, TEngineLines* Lines) {
    // Both speed entries are needed, since each text line pairs with the value at the same index.
    if (!Lines || !Engine || !Engine->Active() || !Library().Entries.GetMediaWriteSpeeds ||
        !Library().Entries.GetWriteSpeeds)
        return;
    const THweEntries& E = Library().Entries;
    float Speeds[50] = {};
    uint32_t Values[50] = {};
    E.GetMediaWriteSpeeds(Engine->handle(), Speeds, 50);
    E.GetWriteSpeeds(Engine->handle(), Values, 50);
    Lines->clear();
    // Stops at the first speed that is not positive, or after 50.
    for (int I = 0; I < 50 && Speeds[I] > 0.0f; ++I) {
        // Always '.' as the separator, whatever the locale (to_chars ignores it).
        char Text[64] = {'x'};
        const auto Done = std::to_chars(Text + 1, Text + sizeof Text, static_cast<double>(Speeds[I]),
                                        std::chars_format::fixed, 2);
        if (Done.ec != std::errc())
            break;  // not a speed a drive can have
        std::string S(Text, Done.ptr);
        // Trailing zeros, then a bare separator, are dropped: 16.0 gives "x16.00", then "x16"; 2.4
        // gives "x2.40", then "x2.4".
        while (!S.empty() && S.back() == '0')
            S.pop_back();
        if (!S.empty() && (S.back() == '.' || S.back() == ','))
            S.pop_back();
        Lines->push_back({S, static_cast<intptr_t>(Values[I])});
    }
}

void SelectWriteSpeed(TBurningEngine* Engine, const TEngineLines& Lines, int Index) {
    // Out-of-range indexes and inactive engines are ignored.
    if (!Engine || !Engine->Active() || !Library().Entries.SetWriteSpeed || Index < 0 ||
        Index >= static_cast<int>(Lines.size()))
        return;
    // The value stored by FillWriteSpeeds for that line is what the library receives.
    Library().Entries.SetWriteSpeed(Engine->handle(), static_cast<int32_t>(Lines[Index].Object));
}

std::string MediaProfileName(int32_t Profile) {
    // Only the low 16 bits count: 0x10011 is looked up as 0x0011.
    switch (Profile & 0xFFFF) {
    case 0x0001: return "HDD";
    case 0x0002: return "Removable HDD";
    case 0x0003: return "MO Erasable";
    case 0x0004: return "Optical WORM";
    case 0x0005: return "AS-MO";
    case 0x0008: return "CD-ROM";
    case 0x0009: return "CD-R";
    case 0x000A: return "CD-RW";
    case 0x0010: return "DVD-ROM";
    case 0x0011: return "DVD-R";
    case 0x0012: return "DVD-RAM";
    case 0x0013: return "DVD-RW";
    case 0x0014: return "DVD-RW Sequential";
    case 0x0015: return "Dual Layer DVD-R Sequential";
    case 0x0016: return "Dual Layer DVD-R Jump recording";
    case 0x001A: return "DVD+RW";
    case 0x001B: return "DVD+R";
    case 0x0020: return "DD CD-ROM";
    case 0x0021: return "DD CD-R";
    case 0x0022: return "DD CD-RW";
    case 0x002A: return "Dual Layer DVD+RW";
    case 0x002B: return "Dual Layer DVD+R";
    case 0x0040: return "BD-ROM";
    case 0x0041: return "BD-R Sequential";
    case 0x0042: return "BD-R Random";
    case 0x0043: return "BD-RE";
    case 0x0050: return "HD DVD-ROM";
    case 0x0051: return "HD DVD-R";
    case 0x0052: return "HD DVD-RAM";
    case 0x0080: return "HD-BURN CD-ROM";
    case 0x0081: return "HD-BURN CD-R";
    case 0x0082: return "HD-BURN CD-RW";
    default: return "";
    }
}

std::string EngineLibraryOfProgram(const std::string& ProgramPath) {
    namespace fs = std::filesystem;
    std::error_code Ec;
    // A program at /opt/p/bin/prog gives /opt/p/lib/<library>, normalized so no ".." is left.
    const fs::path Beside = (fs::path(ProgramPath).parent_path() / ".." / "lib" / "libkvu_hwe.so").lexically_normal();
    // The error_code form does not throw; an error counts as not found, and an empty program path
    // always gives the bare name.
    if (!ProgramPath.empty() && fs::exists(Beside, Ec)) return Beside.string();
    return "libkvu_hwe.so";
}

}  // namespace orv
