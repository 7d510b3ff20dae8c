/*
 * Binds libavformat through a one-library binding, in the same way as the codec binding. It also
 * loads the utility, codec and format bindings in order, unloads them in reverse, and supplies
 * packet helpers that call through the loaded tables.
 */
#include "engine/ffmpeg/U_AVFORMAT_50.h"

#include <exception>

#include "engine/ffmpeg/U_AvDynLib.h"

namespace orv {

namespace {

TAvBinding<TAvFormatEntries> Binding;

}  // namespace

const TAvFormatEntries& AvFormat = Binding.Table;

bool AvFormatLoaded() { return Binding.Loaded; }
const std::string& AvFormatErrorText() { return Binding.ErrorText; }

bool LoadAvFormat() {
    return Binding.Load([](TAvFormatEntries& t, auto& Libraries, std::string& err) {
        TDynLib& Library = Libraries[0];
        const std::string name = AvLibraryFileName(TAvLibrary::AvFormat);
        bool ok = Library.Open(name, err);
#define ORV_AV_LOOKUP(Name) ok = ok && Library.LookUp(#Name, t.Name, err);
        ORV_AVFORMAT_ENTRIES(ORV_AV_LOOKUP)
#undef ORV_AV_LOOKUP
        return ok && CheckMajorVersion(name, t.avformat_version(), LIBAVFORMAT_VERSION_MAJOR, err);
    });
}

void UnloadAvFormat() { Binding.Unload(); }

// Each step turns any exception into false with a message. A load that returns without success
// reports that binding's error text. Loading stops at the first failure, leaving the bindings
// loaded before it in place.
bool LoadAvLibraries(std::string& Msg) {
    try {
        LoadAvUtil();
    } catch (...) {
        Msg = "Exception during loading of avutils.dll. Can't continue.";
        return false;
    }
    if (!AvUtilLoaded()) {
        Msg = Format("avutils.dll failed to load - %s", {AvUtilErrorText()});
        return false;
    }
    try {
        LoadAvCodec();
    } catch (...) {
        Msg = "Exception during loading of AVCODEC.dll. Can't continue.";
        return false;
    }
    if (!AvCodecLoaded()) {
        Msg = Format("AVCODEC.dll failed to load - %s", {AvCodecErrorText()});
        return false;
    }
    try {
        LoadAvFormat();
    } catch (...) {
        Msg = "Exception during loading of AVFORMAT.dll. Can't continue.";
        return false;
    }
    if (!AvFormatLoaded()) {
        Msg = Format("AVFORMAT.dll failed to load - %s", {AvFormatErrorText()});
        return false;
    }
    Msg = "All DLL Loaded";
    return true;
}

// Unloads in reverse of the loading order, the format library first and the utility library last.
bool UnloadAvLibraries() {
    UnloadAvFormat();
    UnloadAvCodec();
    UnloadAvUtil();
    return !AvFormatLoaded() && !AvCodecLoaded() && !AvUtilLoaded();
}

bool AvLibrariesLoaded() { return AvUtilLoaded() && AvCodecLoaded() && AvFormatLoaded(); }

// Overwrites buf and side_data without releasing them, so call it only on a packet that holds
// nothing yet.
void av_init_packet(AVPacket* Packet) {
    Packet->buf = nullptr;
    Packet->pts = AV_NOPTS_VALUE;
    Packet->dts = AV_NOPTS_VALUE;
    Packet->stream_index = 0;
    Packet->flags = 0;
    Packet->side_data = nullptr;
    Packet->side_data_elems = 0;
    Packet->duration = 0;
    Packet->pos = -1;
    Packet->opaque = nullptr;
    Packet->opaque_ref = nullptr;
    Packet->time_base = AVRational{0, 1};
}

void av_free_packet(AVPacket* Packet) {
    // A null packet is ignored.
    if (Packet) AvCodec.av_packet_unref(Packet);
}

void FreePacketData(AVPacket* Packet) {
    if (!Packet) return;
    // Data held by a buffer is released through av_packet_unref; without a buffer the data is
    // freed directly with av_free.
    if (Packet->buf) {
        AvCodec.av_packet_unref(Packet);
    } else if (Packet->data) {
        AvUtil.av_free(Packet->data);
    }
    // Cleared in every case, so a second call finds nothing to free.
    Packet->data = nullptr;
    Packet->size = 0;
}

}  // namespace orv
