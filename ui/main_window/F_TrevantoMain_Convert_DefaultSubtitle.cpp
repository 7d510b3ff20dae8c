#include "ui/main_window/F_TrevantoMain_Convert_DefaultSubtitle.h"

#include "engine/project/U_VTHelper.h"
#include "engine/inputs/U_av_inputs_TitleSet.h"

namespace orv {

void ApplyDefaultSubtitle(const TVideoSegmentstorage& Title, Tav_titleset& Titleset, const TAv_input_file* Input,
                          const std::vector<TAbstractSubtitleFile*>& Readers) {
    for (int i = 0; i < Titleset.Streams.Count(); ++i) Titleset.Streams[i].DefaultSubtitle = false;
    Titleset.SetDefaultSubtitleFileStream(nullptr, -1);
    const int File = Title.Default_Stt_file, Index = Title.Default_Stt_Index;
    if (Index < 0) return;
    if (File < 0) {
        // The n-th internal subtitle stream; the title set's streams follow the title's.
        int Seen = 0;
        for (int s = 0; s < Title.Streams().Count(); ++s) {
            if (Title.Streams()[s].stream_type != ST_SUBTITLE) continue;
            if (Seen++ != Index) continue;
            if (s < Titleset.Streams.Count() && Titleset.Streams[s].InputFile == Input &&
                Titleset.Streams[s].CodecType() == AVMEDIA_TYPE_SUBTITLE)
                Titleset.Streams[s].DefaultSubtitle = true;
            return;
        }
        return;
    }
    if (File >= Title.External_Subts().Count() || static_cast<std::size_t>(File) >= Readers.size() ||
        !Readers[static_cast<std::size_t>(File)])
        return;
    const TExternal_Subt& Subt = Title.External_Subts()[File];
    if (Index >= Subt.Streams().Count()) return;
    Titleset.SetDefaultSubtitleFileStream(Readers[static_cast<std::size_t>(File)], Subt.Streams()[Index].source_id);
}

}  // namespace orv
