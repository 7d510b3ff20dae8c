// The burning-engine library's C entry points (libkvu_hwe.so). Every entry takes the
// engine handle from Hwe_Init first; Booleans are 32-bit (non-zero = true, -1 passed for
// true); texts are zero-terminated UTF-8. Work started by Hwe_Start*Writing and Hwe_Blank
// runs on a thread of the engine and reports through the one registered callback, called
// on that thread: the caller brings it to the thread it wants.
#pragma once

#include <cstdint>

extern "C" {

// Code 10 carries the address of a text, so Value is pointer-wide.
typedef int32_t (*THweCallback)(int32_t Handle, int32_t Code, intptr_t Value, void* User);

int32_t Hwe_Init(const char* Name, int32_t Param, int32_t* Handle);
void Hwe_Free(int32_t Handle);
void Hwe_RegisterCallback(int32_t Handle, THweCallback Callback, void* User);
// Adds a libburn pseudo-drive over an image file ("stdio:" is put in front when missing);
// the variable KVU_HWE_STDIO_DRIVES (paths separated by ':') adds them at Hwe_Init.
int32_t Hwe_AddStdioDrive(int32_t Handle, const char* Path);
// The file of the selected writer when it is an image file (a pseudo-drive); the length of the
// text, 0 for an optical drive or none.
int32_t Hwe_GetWriterImageFile(int32_t Handle, char* Buffer, int32_t Size);
// An image file that holds data, or a rewritable medium that holds a file system (media status
// 2), is written only after this was set true for the selected writer: the user agreed to
// replace it. Cleared when a writer is selected and
// when a job ends. The image is written to a new file that then takes the target's name.
void Hwe_SetReplaceImage(int32_t Handle, int32_t Value);
// True when the selected medium is rewritable (written in place, as DVD+RW, DVD-RAM, formatted
// DVD-RW, BD-RE or an image file) and holds a file system (ISO 9660 or UDF): its media status is
// then 2, and like an image file that holds data it is written over only after
// Hwe_SetReplaceImage. Buffer gets the volume name ("" when it has none), *Bytes the size the
// file system claims (0 when unknown).
int32_t Hwe_GetMediaFileSystem(int32_t Handle, char* Buffer, int32_t Size, int64_t* Bytes);

int32_t Hwe_GetDvdWritersCount(int32_t Handle);
int32_t Hwe_GetDvdReadersCount(int32_t Handle);
int32_t Hwe_GetLayerStatus(int32_t Handle);
int32_t Hwe_GetMediaStatus(int32_t Handle);
int32_t Hwe_GetWriteStatus(int32_t Handle);
int32_t Hwe_GetMediaType(int32_t Handle);
int32_t Hwe_GetLayerBreak(int32_t Handle);
int32_t Hwe_EmptyMediaSize(int32_t Handle);
void Hwe_GetDvdWriterName(int32_t Handle, int32_t Index, char* Buffer, int32_t Size);
void Hwe_SetWriter(int32_t Handle, int32_t Index);
void Hwe_SetLayerBreak(int32_t Handle, int32_t Value);
void Hwe_SetWriteSpeed(int32_t Handle, int32_t Value);
int32_t Hwe_DmaEnabled(int32_t Handle, int32_t Value);
int32_t Hwe_GetDriveStatus(int32_t Handle, int32_t Letter);
int32_t Hwe_GetWriterDosDevice(int32_t Handle, int32_t Index);
int32_t Hwe_SetWriterBydosDevice(int32_t Handle, char Letter);
void Hwe_StartWriting(int32_t Handle, const char* Folder, const char* VolumeLabel);
void Hwe_StartDataWriting(int32_t Handle, const char* Folder, const char* VolumeLabel);
void Hwe_StartIsoWriting(int32_t Handle, const char* ImageFile);
void Hwe_Blank(int32_t Handle, int32_t Fast, int32_t Format);
int32_t Hwe_SetWriterMode(int32_t Handle, int32_t First, int32_t Second);
void Hwe_AbortWrite(int32_t Handle);
int32_t Hwe_OpenTray(int32_t Handle);
int32_t Hwe_CloseTray(int32_t Handle);
int32_t Hwe_LockTray(int32_t Handle);
int32_t Hwe_UnlockTray(int32_t Handle);
int32_t Hwe_IsDvdWriter(int32_t Handle);
int32_t Hwe_GetEnablePolling(int32_t Handle);
int32_t Hwe_GetSendWebStats(int32_t Handle);
int32_t Hwe_GetDontAutoEject(int32_t Handle);
int32_t Hwe_GetPreferDVDRSao(int32_t Handle);
void Hwe_SetEnablePolling(int32_t Handle, int32_t Value);
void Hwe_SetSendWebStats(int32_t Handle, int32_t Value);
void Hwe_SetDontAutoEject(int32_t Handle, int32_t Value);
void Hwe_SetPreferDVDRSao(int32_t Handle, int32_t Value);
int32_t Hwe_SetMediaToRom(int32_t Handle, int32_t Value);
int32_t Hwe_GetWriterMode(int32_t Handle, int32_t Value);
int32_t Hwe_GetDeviceName(int32_t Handle, char Letter, char* Buffer, int32_t Size);
int32_t Hwe_GetMediaVolumeName(int32_t Handle, char* Buffer, int32_t Size);
int32_t Hwe_GetWriterSupportedMediaList(int32_t Handle, char* Buffer, int32_t Size);
int32_t Hwe_GetSuitableMediaList(int32_t Handle, uint32_t SizeLow, uint32_t SizeHigh, char* Buffer, int32_t Size);
int32_t Hwe_GetMediaWriteSpeeds(int32_t Handle, float* Speeds, int32_t Count);
int32_t Hwe_GetWriteSpeeds(int32_t Handle, uint32_t* Values, int32_t Count);

}  // extern "C"

// Callback codes.
enum : int32_t {
    HweWriteStarted = 0, HweCaching = 1, HweMediaChanged = 2, HweNoMedia = 3, HweErasing = 4,
    HweFormatting = 5, HweWriting = 7, HweFinalizing = 8, HweFinished = 9, HweMessage = 10,
    HweDevicesChanged = 11,
};
// Results carried by HweFinished.
enum : int32_t {
    HweResNoFiles = 1, HweResIfoMissing = 2, HweResNoAccess = 4, HweResTooBig = 5, HweResNotReady = 6,
    HweResEraseFailed = 7, HweResImageFailed = 9, HweResFormatFailed = 10, HweResBusy = 11,
    HweResInitFailed = 12, HweResFailed = 16, HweResOk = 17,
};
// Media status: 0 blank, 1 appendable (both writable), 2 full, 3 no media, 4 unusable;
// -1 when no writer is selected. An image file is blank when missing or empty, full when it
// holds data, unusable when it is no regular file.
