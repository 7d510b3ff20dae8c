/*
 * Settings of each title stream are copied onto the input stream found by its demuxer stream
 * number, not by its position among streams of its kind. TitlesetStreamOf searches the title set's
 * streams one by one. ApplyTitleStreams calls it for each title stream, then writes the input's
 * first times and, for audio, the language.
 */
#include "ui/main_window/F_TrevantoMain_Convert_Streams.h"

#include "engine/ffmpeg/U_AvUtils_50.h"
#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "engine/project/U_VTHelper.h"

namespace orv {

TAV_Input_Stream* TitlesetStreamOf(Tav_titleset& Titleset, const TAv_input_file& Input, int StreamIndex) {
    for (int i = 0; i < Titleset.Streams.Count(); ++i) {
        TAV_Input_Stream& S = Titleset.Streams[i];
        // A match must belong to this very Input object (compared by address), must not be
        // external, and must have a demuxer stream.
        if (S.InputFile == &Input && !S.External && S.Stream && S.Stream->index == StreamIndex) return &S;
    }
    return nullptr;
}

void ApplyTitleStreams(const TVideoSegmentstorage& Title, Tav_titleset& Titleset, TAv_input_file& Input) {
    for (int s = 0; s < Title.Streams().Count(); ++s) {
        const Tsegment_stream& S = Title.Streams()[s];
        const int Index = S.stream_index;
        // Indexes outside the input's stream count are skipped before streams[Index] is read.
        if (Index < 0 || Index >= Input.StreamCount()) continue;
        if (TAV_Input_Stream* T = TitlesetStreamOf(Titleset, Input, Index)) {
            T->Delay = S.delay;
            T->Discard = S.discard;
        }
        Input.SetFirstPts(Index, S.Pts_Offset);
        Input.SetFirstDts(Index, S.Dts_Offset);
        AVStream* Stream = Input.FormatContext->streams[Index];
        // The language is written only when both the title and the demuxer call the stream audio.
        if (S.stream_type != ST_AUDIO || Stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        // A null value makes av_dict_set remove any existing "language" entry.
        AvUtil.av_dict_set(&Stream->metadata, "language", S.language.empty() ? nullptr : S.language.c_str(), 0);
    }
}

}  // namespace orv
