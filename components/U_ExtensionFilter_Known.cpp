/*
 * Fills an extension filter from built-in tables of media and subtitle formats and builds their
 * dialog filter texts. Captions, group names and descriptions pass through the translator when one
 * is set. Media entries carry tags 1 and 2 and subtitles tag 3, so one filter can hold both and
 * Extensions can tell them apart.
 */
#include "components/U_ExtensionFilter_Known.h"

#include <utility>
#include <vector>

namespace orv {

namespace {

struct KnownGroup {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Entries;  // extension, description
};

void Fill(TExtensionFilter& F, const TTranslate& Tr, const std::vector<KnownGroup>& Groups,
          const TExtensionTags& Tags) {
    auto T = [&](const char* s) { return Tr ? Tr(s) : std::string(s); };
    F.AllFilesCaption = T("All supported files");
    F.AnyFileCaption = T("Any file");
    for (const auto& g : Groups) {
        // Group ID 0 matches groups by their translated name, so groups whose names translate
        // alike merge into one.
        TExtensiongroup* Group = F.AddGroup(T(g.Name), 0);
        // Replace is false: an extension already present, compared through SameName, keeps its
        // first description and group, also when Fill runs again without Clear.
        for (const auto& [Ext, Desc] : g.Entries) F.AddEntry(Ext, T(Desc), false, Group, Tags);
    }
}

}  // namespace

void FillMediaFilter(TExtensionFilter& F, const TTranslate& Translate) {
    static const std::vector<KnownGroup> Media = {
        {"Audio Video Interleave files", {{"avi", "Windows AVI"}}},
        {"DVB (Sat) packetized MPEG", {{"ps", "DVB MPEG PS"}, {"ts", "DVB MPEG TS"}}},
        {"DVD Packetized MPEG", {{"ifo", "DVD titleset (IFO)"}, {"vob", "DVD VOB"}}},
        {"Matroska", {{"mkv", "Matroska"}}},
        {"Raw MPEG", {{"mpeg", "MPEG"}, {"mpg", "MPEG"}}},
        {"Quicktime", {{"mov", "Quicktime"}, {"mp4", "Quicktime"}, {"m4a", "Quicktime"}, {"3gp", "Quicktime"}}},
        {"Windows Media", {{"wmv", "Windows Media Video"}, {"asf", "Windows Media Video"}}},
        {"Digital Video Recorder", {{"dvr-ms", "Microsoft Digital Video"}, {"tivo", "TiVo Digital Video"}}},
        {"Xvid", {{"xvid", "Xvid"}, {"Divx", "Xvid"}}},
        {"AviSynth script", {{"avs", "avs"}}},
        {"Ogg vorbis & theora", {{"ogg", "ogg theora"}, {"ogm", "ogg media"}}},
        {"Macromedia Flash", {{"flv", "Flash"}}},
        {"Nullsoft Video", {{"nsv", "Nullsoft"}}},
        {"Real media [with support DLL]", {{"rm", "Real Media"}, {"ram", "Real Media"}, {"rmvb", "Real Media Video"}}},
    };
    Fill(F, Translate, Media, TExtensionTags{1, 2});
}

void FillSubtitleFilter(TExtensionFilter& F, const TTranslate& Translate) {
    static const std::vector<KnownGroup> Subtitles = {
        {"Text-based subtitles", {{"srt", "SubRip"}, {"ssa", "SubStation Alpha"}, {"ass", "SubStation Alpha V4+"}}},
        {"Image-based subtitles", {{"sub", "DVD Subtitle"}, {"idx", "DVD Subtitle"}}},
    };
    Fill(F, Translate, Subtitles, TExtensionTags{3});
}

std::string BuildMediaFilter(const TExtensionFilter& F) {
    // An empty tag request covers tags 0 to 3, so subtitle entries in the same filter show as
    // well; group lines are sorted by name, and extensions are sorted within each group.
    return F.BuildFilter({}, 1, 0, EF_ALLFILES | EF_ANYFILE | EF_BYGROUP | EF_SHOWPATTERN);
}

std::string BuildSubtitleFilter(const TExtensionFilter& F) {
    // Without EF_BYGROUP each subtitle entry gets its own line, sorted by description.
    return F.BuildFilter({}, 1, 0, EF_ALLFILES | EF_ANYFILE | EF_SHOWPATTERN);
}

}  // namespace orv
