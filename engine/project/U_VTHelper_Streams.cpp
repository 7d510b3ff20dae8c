// A title's stream from a stream record of the decoding library.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/project/U_VTHelper.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/ffmpeg/U_AvStreamText.h"
#include "engine/ffmpeg/U_AvPointers.h"

namespace orv {

namespace {

}  // namespace

Tsegment_stream& Tsegment_stream_collection::AddFromInput(const AVStream* Stream, const std::string& FallbackLanguage) {
    Tsegment_stream& S = Add();
    S.stream_index = Stream->index;
    int MediaType = AVMEDIA_TYPE_UNKNOWN;
    S.description = AvStreamText(Stream, &MediaType);
    const AVDictionaryEntry* Lang = AvUtil.av_dict_get(Stream->metadata, "language", nullptr, 0);
    if (Lang && Lang->value && Lang->value[0]) {
        const std::string Code = Lang->value;
        S.description = "[" + Code + "] " + S.description;
        // A code the table does not know gives no language rather than a wrong one.
        std::string Code2;
        if (Code.size() == 2 && DvdLanguageByCode(Code)->LCID != 0)
            Code2 = DvdLanguageByCode(Code)->Code2;
        else if (!LanguageCode3To2(Code, Code2))
            Code2.clear();
        S.language = Code2;
    } else {
        S.language = FallbackLanguage;
    }
    S.stream_type = StreamTypeOfMediaType(MediaType);
    S.LeftOut = Stream->discard >= AVDISCARD_ALL;
    if (S.LeftOut) S.discard = true;
    return S;
}

}  // namespace orv
