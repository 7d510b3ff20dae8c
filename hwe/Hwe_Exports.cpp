// The C entry points: each finds the engine object of its handle and forwards.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "hwe/Hwe_Api.h"
#include "hwe/Hwe_Engine.h"

// C linkage keeps the entry point names unmangled, and default visibility exports them even when
// the library is built with symbols hidden by default.
#define HWE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Guards Handles, NextHandle and Closing.
std::mutex HandlesMutex;
// Engines are held by shared_ptr, so an entry point that has found one keeps it alive while
// Hwe_Free removes it from the map.
std::map<int32_t, std::shared_ptr<hwe::THweEngine>> Handles;
// Only ever incremented, so a freed handle is not handed out again and 0 is never a valid handle.
int32_t NextHandle = 1;
// Engines freed from inside their own worker's callback: kept until that worker has ended.
std::vector<std::shared_ptr<hwe::THweEngine>> Closing;

// Lets go of the closed engines whose threads have ended (joining them when they can be).
void ReapClosing() {
    std::vector<std::shared_ptr<hwe::THweEngine>> List;
    {
        std::lock_guard Lock(HandlesMutex);
        // The list is taken out under the lock so Reap, which may join threads, runs without
        // HandlesMutex held.
        List.swap(Closing);
    }
    std::vector<std::shared_ptr<hwe::THweEngine>> Left;
    for (auto& E : List) {
        // Each engine whose threads are done drops this reference and gives back the library
        // reference taken in Hwe_Init. The reset comes first, so the engine is destroyed, if this
        // was its last owner, while the library is still held.
        if (E->Reap()) {
            E.reset();
            hwe::ReleaseLibrary();
        } else {
            Left.push_back(std::move(E));
        }
    }
    // Engines still running go back into Closing, after any that other calls parked there
    // meanwhile.
    std::lock_guard Lock(HandlesMutex);
    for (auto& E : Left)
        Closing.push_back(std::move(E));
}

// Returns a shared copy, or null for an unknown or already freed handle.
std::shared_ptr<hwe::THweEngine> Find(int32_t Handle) {
    std::lock_guard Lock(HandlesMutex);
    const auto It = Handles.find(Handle);
    return It == Handles.end() ? nullptr : It->second;
}

// Copies Text into Buffer (cut to fit, always zero-ended); returns the length written.
int32_t CopyOut(const std::string& Text, char* Buffer, int32_t Size) {
    // With a null buffer or a Size of 0 or less, nothing is written and 0 is returned.
    if (!Buffer || Size <= 0)
        return 0;
    // Leaves room for the terminator: "abcdef" with Size 4 writes "abc" and returns 3, and Size 1
    // writes only the terminator.
    const size_t N = std::min(Text.size(), static_cast<size_t>(Size - 1));
    std::memcpy(Buffer, Text.data(), N);
    Buffer[N] = '\0';
    return static_cast<int32_t>(N);
}

// Lets a null C string from the caller become an empty std::string instead of being passed to the
// string constructor.
const char* Text(const char* S) { return S ? S : ""; }

}  // namespace

// Needs a parameter named Handle in scope. An empty Fallback gives a bare return for void entry
// points. E holds the engine until the entry point returns.
#define ENGINE_OR(Fallback)       \
    const auto E = Find(Handle); \
    if (!E)                      \
        return Fallback;

// Returns 1 for a null Handle pointer, 2 when the library cannot be set up, and 0 once *Handle is
// set. The first two arguments are ignored.
HWE_EXPORT int32_t Hwe_Init(const char*, int32_t, int32_t* Handle) {
    if (!Handle)
        return 1;
    // Engines freed from callbacks whose workers have since ended are released before a new one is
    // made.
    ReapClosing();
    if (!hwe::AcquireLibrary())
        return 2;
    // The handle becomes visible to Find only at the map insert, after its drives from the
    // environment are added.
    std::lock_guard Lock(HandlesMutex);
    const int32_t H = NextHandle++;
    auto Engine = std::make_shared<hwe::THweEngine>(H);
    // A colon-separated list of paths. Empty pieces are skipped, so "a::b" adds two drives.
    if (const char* List = std::getenv("KVU_HWE_STDIO_DRIVES")) {
        std::stringstream In(List);
        std::string Path;
        while (std::getline(In, Path, ':'))
            if (!Path.empty())
                Engine->AddDrive(hwe::PseudoDrive(Path));
    }
    Handles[H] = std::move(Engine);
    *Handle = H;
    return 0;
}

HWE_EXPORT void Hwe_Free(int32_t Handle) {
    std::shared_ptr<hwe::THweEngine> E;
    {
        // The engine leaves the map before Close, so later calls with this handle find nothing.
        std::lock_guard Lock(HandlesMutex);
        const auto It = Handles.find(Handle);
        if (It == Handles.end())
            return;
        E = std::move(It->second);
        Handles.erase(It);
    }
    // No callback comes once Close has returned; its work is aborted and joined.
    E->Close();
    // Reap fails only when Close was called from inside the engine's own worker callback. The
    // engine is parked in Closing, and its library release waits for a later ReapClosing.
    if (!E->Reap()) {
        // Freed from inside the worker's own callback: the worker ends after this call.
        std::lock_guard Lock(HandlesMutex);
        Closing.push_back(std::move(E));
        return;
    }
    E.reset();
    hwe::ReleaseLibrary();
    ReapClosing();
}

HWE_EXPORT void Hwe_RegisterCallback(int32_t Handle, THweCallback Callback, void* User) {
    ENGINE_OR()
    E->RegisterCallback(Callback, User);
}

HWE_EXPORT int32_t Hwe_AddStdioDrive(int32_t Handle, const char* Path) {
    ENGINE_OR(0)
    if (!Path || !*Path)
        return 0;
    E->AddDrive(hwe::PseudoDrive(Path));
    // These entry points use -1 for true or success and 0 for false or failure.
    return -1;
}

HWE_EXPORT int32_t Hwe_GetWriterImageFile(int32_t Handle, char* Buffer, int32_t Size) {
    // The buffer is cleared first, so the caller sees an empty string even for an unknown handle.
    CopyOut("", Buffer, Size);
    ENGINE_OR(0)
    return CopyOut(E->ImageFile(), Buffer, Size);
}

HWE_EXPORT void Hwe_SetReplaceImage(int32_t Handle, int32_t Value) { ENGINE_OR() E->SetReplaceImage(Value != 0); }

// Both counts report the whole drive list of the engine.
HWE_EXPORT int32_t Hwe_GetDvdWritersCount(int32_t Handle) { ENGINE_OR(-1) return E->DriveCount(); }
HWE_EXPORT int32_t Hwe_GetDvdReadersCount(int32_t Handle) { ENGINE_OR(-1) return E->DriveCount(); }
HWE_EXPORT int32_t Hwe_GetLayerStatus(int32_t Handle) { ENGINE_OR(-1) return E->LayerStatus(); }
HWE_EXPORT int32_t Hwe_GetMediaStatus(int32_t Handle) { ENGINE_OR(-1) return E->MediaStatus(); }
HWE_EXPORT int32_t Hwe_GetWriteStatus(int32_t Handle) { ENGINE_OR(-1) return E->WriteStatus(); }
HWE_EXPORT int32_t Hwe_GetMediaType(int32_t Handle) { ENGINE_OR(-1) return E->MediaType(); }
// Stays -1 until Hwe_SetLayerBreak stores a value.
HWE_EXPORT int32_t Hwe_GetLayerBreak(int32_t Handle) { ENGINE_OR(-1) return E->LayerBreak; }

HWE_EXPORT int32_t Hwe_EmptyMediaSize(int32_t Handle) {
    ENGINE_OR(0)
    const int64_t Sectors = E->FreeBytes() / 2048;
    return static_cast<int32_t>(std::min<int64_t>(Sectors, INT32_MAX));
}

HWE_EXPORT void Hwe_GetDvdWriterName(int32_t Handle, int32_t Index, char* Buffer, int32_t Size) {
    CopyOut("", Buffer, Size);
    ENGINE_OR()
    CopyOut(E->DriveName(Index), Buffer, Size);
}

HWE_EXPORT void Hwe_SetWriter(int32_t Handle, int32_t Index) { ENGINE_OR() E->SelectWriter(Index); }
HWE_EXPORT void Hwe_SetLayerBreak(int32_t Handle, int32_t Value) { ENGINE_OR() E->LayerBreak = Value; }
HWE_EXPORT void Hwe_SetWriteSpeed(int32_t Handle, int32_t Value) { ENGINE_OR() E->SetWriteSpeed(Value); }
// Linux drives need no DMA switch: nothing to report.
HWE_EXPORT int32_t Hwe_DmaEnabled(int32_t, int32_t) { return -1; }

HWE_EXPORT int32_t Hwe_GetDriveStatus(int32_t Handle, int32_t Letter) {
    ENGINE_OR(10)
    hwe::TDrive D;
    // An unknown letter makes DriveIndexOf give an index DriveAt rejects, so both an unknown
    // handle and an unknown letter yield 10.
    return E->DriveAt(E->DriveIndexOf(static_cast<char>(Letter)), &D) ? hwe::DriveStatus(D) : 10;
}

// The drive letter is returned as its character code, or 0 for an unknown handle.
HWE_EXPORT int32_t Hwe_GetWriterDosDevice(int32_t Handle, int32_t Index) { ENGINE_OR(0) return E->DriveLetter(Index); }

HWE_EXPORT int32_t Hwe_SetWriterBydosDevice(int32_t Handle, char Letter) {
    ENGINE_OR(0)
    const int Index = E->DriveIndexOf(Letter);
    // An unknown letter leaves the current selection untouched.
    if (Index < 0)
        return 0;
    E->SelectWriter(Index);
    return -1;
}

HWE_EXPORT void Hwe_StartWriting(int32_t Handle, const char* Folder, const char* VolumeLabel) {
    ENGINE_OR()
    E->Start(hwe::THweEngine::TJob::DvdVideo, Text(Folder), Text(VolumeLabel));
}

HWE_EXPORT void Hwe_StartDataWriting(int32_t Handle, const char* Folder, const char* VolumeLabel) {
    ENGINE_OR()
    E->Start(hwe::THweEngine::TJob::Data, Text(Folder), Text(VolumeLabel));
}

HWE_EXPORT void Hwe_StartIsoWriting(int32_t Handle, const char* ImageFile) {
    ENGINE_OR()
    E->Start(hwe::THweEngine::TJob::Iso, Text(ImageFile), "");
}

HWE_EXPORT void Hwe_Blank(int32_t Handle, int32_t Fast, int32_t Format) {
    ENGINE_OR()
    E->Start(hwe::THweEngine::TJob::Blank, "", "", Fast != 0, Format != 0);
}

HWE_EXPORT int32_t Hwe_SetWriterMode(int32_t Handle, int32_t First, int32_t Second) {
    ENGINE_OR(0)
    E->WriterModeFirst = First != 0;
    E->WriterModeSecond = Second != 0;
    return -1;
}

HWE_EXPORT int32_t Hwe_GetWriterMode(int32_t Handle, int32_t Value) {
    ENGINE_OR(0)
    return (Value ? E->WriterModeSecond : E->WriterModeFirst) ? 1 : 0;
}

HWE_EXPORT void Hwe_AbortWrite(int32_t Handle) { ENGINE_OR() E->Abort(); }
HWE_EXPORT int32_t Hwe_OpenTray(int32_t Handle) { ENGINE_OR(0) return E->Tray(hwe::TTrayOp::Eject) ? -1 : 0; }
HWE_EXPORT int32_t Hwe_CloseTray(int32_t Handle) { ENGINE_OR(0) return E->Tray(hwe::TTrayOp::Close) ? -1 : 0; }
HWE_EXPORT int32_t Hwe_LockTray(int32_t Handle) { ENGINE_OR(0) return E->Tray(hwe::TTrayOp::Lock) ? -1 : 0; }
HWE_EXPORT int32_t Hwe_UnlockTray(int32_t Handle) { ENGINE_OR(0) return E->Tray(hwe::TTrayOp::Unlock) ? -1 : 0; }
HWE_EXPORT int32_t Hwe_IsDvdWriter(int32_t Handle) { ENGINE_OR(0) return E->IsWriter() ? -1 : 0; }
HWE_EXPORT int32_t Hwe_GetEnablePolling(int32_t Handle) { ENGINE_OR(0) return E->Polling() ? -1 : 0; }
HWE_EXPORT int32_t Hwe_GetSendWebStats(int32_t Handle) { ENGINE_OR(0) return E->SendWebStats ? -1 : 0; }
HWE_EXPORT int32_t Hwe_GetDontAutoEject(int32_t Handle) { ENGINE_OR(0) return E->DontAutoEject ? -1 : 0; }
HWE_EXPORT int32_t Hwe_GetPreferDVDRSao(int32_t Handle) { ENGINE_OR(0) return E->PreferDvdRSao ? -1 : 0; }
HWE_EXPORT void Hwe_SetEnablePolling(int32_t Handle, int32_t Value) { ENGINE_OR() E->SetPolling(Value != 0); }
// Nothing is ever sent anywhere; the setting is only kept.
HWE_EXPORT void Hwe_SetSendWebStats(int32_t Handle, int32_t Value) { ENGINE_OR() E->SendWebStats = Value != 0; }
HWE_EXPORT void Hwe_SetDontAutoEject(int32_t Handle, int32_t Value) { ENGINE_OR() E->DontAutoEject = Value != 0; }
HWE_EXPORT void Hwe_SetPreferDVDRSao(int32_t Handle, int32_t Value) { ENGINE_OR() E->PreferDvdRSao = Value != 0; }
// Setting the book type needs vendor commands libburn does not offer.
HWE_EXPORT int32_t Hwe_SetMediaToRom(int32_t, int32_t) { return 0; }

HWE_EXPORT int32_t Hwe_GetDeviceName(int32_t Handle, char Letter, char* Buffer, int32_t Size) {
    ENGINE_OR(0)
    hwe::TDrive D;
    if (!E->DriveAt(E->DriveIndexOf(Letter), &D))
        return 0;
    CopyOut(D.Name, Buffer, Size);
    return -1;
}

HWE_EXPORT int32_t Hwe_GetMediaVolumeName(int32_t Handle, char* Buffer, int32_t Size) {
    CopyOut("", Buffer, Size);
    ENGINE_OR(0)
    return CopyOut(E->VolumeName(), Buffer, Size);
}

HWE_EXPORT int32_t Hwe_GetMediaFileSystem(int32_t Handle, char* Buffer, int32_t Size, int64_t* Bytes) {
    CopyOut("", Buffer, Size);
    if (Bytes)
        *Bytes = 0;
    ENGINE_OR(0)
    const hwe::TFileSystem Fs = E->MediumFileSystem();
    if (!Fs.Found)
        return 0;
    CopyOut(Fs.Volume, Buffer, Size);
    if (Bytes)
        *Bytes = static_cast<int64_t>(Fs.Bytes);
    return -1;
}

HWE_EXPORT int32_t Hwe_GetWriterSupportedMediaList(int32_t Handle, char* Buffer, int32_t Size) {
    CopyOut("", Buffer, Size);
    ENGINE_OR(0)
    return CopyOut(E->SupportedMedia(), Buffer, Size);
}

HWE_EXPORT int32_t Hwe_GetSuitableMediaList(int32_t Handle, uint32_t SizeLow, uint32_t SizeHigh, char* Buffer,
                                            int32_t Size) {
    CopyOut("", Buffer, Size);
    ENGINE_OR(0)
    const uint64_t Bytes = (uint64_t(SizeHigh) << 32) | SizeLow;
    std::string Text;
    if (Bytes <= 4700372992ULL)
        Text = "DVD-R, DVD+R, DVD-RW, DVD+RW, DVD-RAM";
    else if (Bytes <= 8547991552ULL)
        Text = "DVD-R DL, DVD+R DL";
    else if (Bytes <= 25025314816ULL)
        Text = "BD-R, BD-RE";
    else if (Bytes <= 50050629632ULL)
        Text = "BD-R DL, BD-RE DL";
    // Sizes above the last range leave Text empty, so the buffer holds "" and 0 is returned.
    return CopyOut(Text, Buffer, Size);
}

HWE_EXPORT int32_t Hwe_GetMediaWriteSpeeds(int32_t Handle, float* Speeds, int32_t Count) {
    ENGINE_OR(0)
    if (!Speeds || Count <= 0)
        return 0;
    std::vector<float> Factors;
    std::vector<uint32_t> Values;
    E->Speeds(&Factors, &Values);
    const int32_t N = std::min<int32_t>(Count, static_cast<int32_t>(Factors.size()));
    // The whole caller array is zeroed first. With Count 8 and three speeds, slots 3 to 7 read 0
    // and 3 is returned.
    std::fill(Speeds, Speeds + Count, 0.0f);
    std::copy(Factors.begin(), Factors.begin() + N, Speeds);
    return N;
}

HWE_EXPORT int32_t Hwe_GetWriteSpeeds(int32_t Handle, uint32_t* Values, int32_t Count) {
    ENGINE_OR(0)
    if (!Values || Count <= 0)
        return 0;
    std::vector<float> Factors;
    std::vector<uint32_t> Got;
    E->Speeds(&Factors, &Got);
    const int32_t N = std::min<int32_t>(Count, static_cast<int32_t>(Got.size()));
    // The same rules as Hwe_GetMediaWriteSpeeds, filled from the values list that Speeds returns.
    std::fill(Values, Values + Count, 0u);
    std::copy(Got.begin(), Got.begin() + N, Values);
    return N;
}
