/*
 * Clears the title set's default-subtitle marks, then marks the title's default: with a negative
 * file index, the title's n-th internal subtitle stream found through Input; otherwise the chosen
 * stream of an external file whose reader the title set took.
 */
#include "ui/main_window/F_TrevantoMain_Convert_DefaultSubtitle.h"

#include "engine/project/U_VTHelper.h"
#include "engine/inputs/U_av_inputs_TitleSet.h"
#include "ui/main_window/F_TrevantoMain_Convert_Streams.h"

namespace orv {

void ApplyDefaultSubtitle(const TVideoSegmentstorage& Title, Tav_titleset& Titleset, const TAv_input_file* Input,
                          const std::vector<TAbstractSubtitleFile*>& Readers) {
    // Marks from an earlier call go first, so a default that names nothing leaves none marked.
    for (int i = 0; i < Titleset.Streams.Count(); ++i) Titleset.Streams[i].DefaultSubtitle = false;
    Titleset.SetDefaultSubtitleFileStream(nullptr, -1);
    const int File = Title.Default_Stt_file, Index = Title.Default_Stt_Index;
    if (Index < 0) return;
    if (File < 0) {
        // The n-th internal subtitle stream of the title, found in the title set by its number.
        const Tsegment_stream* S = Title.SubtitleStream(Index);
        TAV_Input_Stream* T = S && Input ? TitlesetStreamOf(Titleset, *Input, S->stream_index) : nullptr;
        // A stream the input leaves out, or one that is not a subtitle, stays unmarked.
        if (T && T->CodecType() == AVMEDIA_TYPE_SUBTITLE) T->DefaultSubtitle = true;
        return;
    }
    // A file index beyond either list, or a file without a reader, marks nothing.
    if (File >= Title.External_Subts().Count() || static_cast<std::size_t>(File) >= Readers.size() ||
        !Readers[static_cast<std::size_t>(File)])
        return;
    const TExternal_Subt& Subt = Title.External_Subts()[File];
    if (Index >= Subt.Streams().Count()) return;
    Titleset.SetDefaultSubtitleFileStream(Readers[static_cast<std::size_t>(File)], Subt.Streams()[Index].source_id);
}

}  // namespace orv
