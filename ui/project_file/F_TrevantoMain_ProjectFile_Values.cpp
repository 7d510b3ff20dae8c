/*
 * Brings the numbers of a loaded project back into the program's ranges. The walk covers every
 * title's clusters and their files, its streams, chapters, external subtitle streams and default
 * subtitle indexes, and then both menu fonts. Each check goes through one TClamper. TClamper
 * leaves a value that is in range untouched. Otherwise it replaces the value and reports the old
 * and new values through Warn, prefixed with "title N:" or "menu".
 */
#include "ui/project_file/F_TrevantoMain_ProjectFile_Values.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/U_Format.h"
#include "engine/inputs/U_av_inputs_TitleSetMath.h"

namespace orv {

namespace {

// Keeps only a reference to Warn, so it must not outlive the function object it was given.
class TClamper {
public:
    explicit TClamper(const std::function<void(const std::string&)>& Warn) : Warn_(Warn) {}

    // Bounds are inclusive. For example, Value -5 with range 0..100 becomes 0 and is reported as
    // "-5", "0". Values are printed through int64, so a uint8_t shows as a number.
    template <class T>
    void Range(const std::string& Where, const char* Name, T& Value, T Low, T High) {
        if (Value >= Low && Value <= High) return;
        const T Was = Value;
        Value = std::clamp(Value, Low, High);
        Say(Where, Name, Format("%d", {static_cast<std::int64_t>(Was)}), Format("%d", {static_cast<std::int64_t>(Value)}));
    }
    // A float outside Low..High (or not a number) becomes 0, the value of "unknown".
    void Unknown(const std::string& Where, const char* Name, float& Value, double High) {
        // NaN and infinities fail isfinite, and a negative value fails the lower check; all of
        // these become 0.
        if (std::isfinite(Value) && Value >= 0 && Value <= High) return;
        const double Was = Value;
        Value = 0;
        Say(Where, Name, Format("%g", {Was}), "0");
    }
    void Say(const std::string& Where, const char* Name, const std::string& Was, const std::string& Now) {
        // With an empty Warn, values are still changed, only silently.
        if (Warn_)
            Warn_(Format("Project file: %s %s is out of range (%s); %s is used", {Where, std::string(Name), Was, Now}));
    }

private:
    const std::function<void(const std::string&)>& Warn_;
};

void ClampCluster(TClamper& C, const std::string& Where, TAvFileCluster& F) {
    C.Range(Where, "start_Pts", F.start_Pts, -MaxProjectTimeUs, MaxProjectTimeUs);
    C.Range(Where, "start_Dts", F.start_Dts, -MaxProjectTimeUs, MaxProjectTimeUs);
    // 0 is "not known": the file's own duration counts then.
    C.Range<std::int64_t>(Where, "duration_from_file", F.duration_from_file, 0, MaxProjectTimeUs);
    C.Range<std::int64_t>(Where, "duration_from_user", F.duration_from_user, 0, MaxProjectTimeUs);
    // 1 << 20 is 1048576.
    C.Range<std::int32_t>(Where, "GroupIndex", F.GroupIndex, 0, 1 << 20);
    // A frame rate the program cannot have measured: the file's own rate is used.
    const bool RateKnown = F.real_frame_rate > 0 && F.real_frame_rate_base > 0;
    const double Rate = RateKnown ? static_cast<double>(F.real_frame_rate) / F.real_frame_rate_base : 0.0;
    // 0/0 stays "not known". For example, 30000/1001 (about 29.97) is kept. 1/2 (0.5 fps) or 25/0
    // sets both parts to 0.
    if ((F.real_frame_rate != 0 || F.real_frame_rate_base != 0) &&
        (!RateKnown || Rate < 1.0 || Rate > MaxProjectFrameRate)) {
        C.Say(Where, "real_frame_rate",
              Format("%d/%d", {static_cast<std::int64_t>(F.real_frame_rate), static_cast<std::int64_t>(F.real_frame_rate_base)}),
              "the file's own");
        F.real_frame_rate = F.real_frame_rate_base = 0;
    }
    C.Unknown(Where, "aspect_ratio", F.aspect_ratio, 100.0);
    C.Unknown(Where, "frame_rate", F.frame_rate, MaxProjectFrameRate);
    // A file's place in its set is the sum of the sizes of the files before it; the program
    // writes no other. (A size itself must be the file's own, or the title is not loaded.)
    TFileCluster& Files = F.Cluster();
    // Offsets must equal the running sum of the earlier sizes. For sizes 100 and 200, the offsets
    // must be 0 and 100; Low == High forces exactly that value. A negative size counts as 0, and
    // SatAdd keeps the sum from overflowing.
    std::int64_t Offset = 0;
    for (int i = 0; i < Files.Count(); ++i) {
        TFileAtom& A = Files.GetItem(i);
        C.Range(Where, "Cluster_offset", A.Cluster_offset, Offset, Offset);
        Offset = SatAdd(Offset, std::max<std::int64_t>(A.FileSize(), 0));
    }
}

void ClampStream(TClamper& C, const std::string& Where, Tsegment_stream& S) {
    C.Range<std::int32_t>(Where, "stream_index", S.stream_index, 0, 65535);
    C.Range<std::int32_t>(Where, "file_index", S.file_index, 0, 65535);
    C.Range(Where, "Pts_Offset", S.Pts_Offset, -MaxProjectTimeUs, MaxProjectTimeUs);
    C.Range(Where, "Dts_Offset", S.Dts_Offset, -MaxProjectTimeUs, MaxProjectTimeUs);
    // The editor keeps the stream's start (delay + offset) within +-30 s.
    const std::int64_t Reach = MaxProjectStreamDelayUs + std::abs(S.Pts_Offset);
    C.Range(Where, "delay", S.delay, -Reach, Reach);
    C.Range(Where, "Relative_start_time", S.Relative_start_time, -MaxProjectTimeUs, MaxProjectTimeUs);
    C.Range(Where, "Relative_end_time", S.Relative_end_time, -MaxProjectTimeUs, MaxProjectTimeUs);
}

void ClampFont(TClamper& C, const std::string& Where, TTextFont& F) {
    C.Range(Where, "Height", F.Height, -MaxProjectFontPixels, MaxProjectFontPixels);
    // The range check lets 0 through, so a height of 0 is replaced separately by -24.
    if (F.Height == 0) {
        C.Say(Where, "Height", "0", "-24");
        F.Height = -24;
    }
}

}  // namespace

void ClampProjectValues(TVideo_segments_collection& Project, TMenuStorage& Menu,
                        const std::function<void(const std::string&)>& Warn) {
    TClamper C(Warn);
    for (int t = 0; t < Project.Count(); ++t) {
        TVideoSegmentstorage& Title = Project[t];
        // Titles are numbered from 1 in the messages.
        const std::string Where = Format("title %d:", {t + 1});
        for (int c = 0; c < Title.FileSet().Count(); ++c) ClampCluster(C, Where, Title.FileSet()[c]);
        for (int s = 0; s < Title.Streams().Count(); ++s) ClampStream(C, Where, Title.Streams()[s]);
        for (int k = 0; k < Title.Chapters().Count(); ++k)
            C.Range<std::int64_t>(Where, "chapter start", Title.Chapters()[k].start, 0, MaxProjectTimeUs / 1000);
        Texternal_subt_collection& Subs = Title.External_Subts();
        for (int f = 0; f < Subs.Count(); ++f) {
            TExternal_Subt_Streams_Collection& Streams = Subs[f].Streams();
            for (int s = 0; s < Streams.Count(); ++s) {
                TExternal_Subt_Stream& S = Streams[s];
                C.Range<std::uint8_t>(Where, "subtitle source_id", S.source_id, 0, 31);
                C.Range(Where, "subtitle user_delay", S.user_delay, -MaxProjectSubtitleDelayUs, MaxProjectSubtitleDelayUs);
            }
        }
        // -1 is the lowest value kept for both default subtitle indexes.
        C.Range<std::int32_t>(Where, "Default_Stt_file", Title.Default_Stt_file, -1, 65535);
        C.Range<std::int32_t>(Where, "Default_Stt_Index", Title.Default_Stt_Index, -1, 65535);
    }
    ClampFont(C, "menu", Menu.Items_Font());
    ClampFont(C, "menu", Menu.Title_Font());
}

}  // namespace orv
