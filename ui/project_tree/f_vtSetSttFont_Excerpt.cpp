#include "ui/project_tree/f_vtSetSttFont_Excerpt.h"

#include <exception>
#include <functional>

#include "engine/subtitles/U_SttBase.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "engine/subtitles/U_SttFileFormats_Frames.h"

namespace orv {

namespace {

// Calls Each (position, lines) for the text frames of Stream, decoded with Style, in file
// order, until it returns false.
void ForEachTextFrame(const std::string& FileName, int Stream, const TTypeSettingEntry* Style,
                      const std::function<bool(int, const std::vector<std::string>&)>& Each) {
    try {
        // Opened afresh: the file may have changed since it was added.
        std::unique_ptr<TAbstractSubtitleFile> Reader = OpenSubtitleFile(FileName);
        if (!Reader) return;
        TSubtitleFrameList Frames;
        if (!Reader->SetFrameListAndLoad(&Frames)) return;
        for (int i = 0; i < Frames.Count(); ++i) {
            auto* Text = dynamic_cast<TTextSubtitleFrame*>(Frames.GetItem(i));
            if (!Text || Text->Stream != Stream) continue;
            Text->DecodeLines(Style);
            if (!Each(i + 1, Text->Lines)) return;
        }
    } catch (const std::exception&) {
        // A file that cannot be read shows nothing.
    }
}

}  // namespace

std::string SubtitleExcerpt(const std::string& FileName, int Stream, const TTypeSettingEntry* Style, int MinLines) {
    std::string Excerpt;
    int Lines = 0;
    ForEachTextFrame(FileName, Stream, Style, [&](int Position, const std::vector<std::string>& Text) {
        if (Lines >= MinLines) return false;
        Excerpt += "***[Entry #" + std::to_string(Position) + "]***\n";
        for (const std::string& L : Text) Excerpt += L + "\n";
        Excerpt += "\n";
        Lines += static_cast<int>(Text.size()) + 2;
        return Lines < MinLines;
    });
    return Excerpt;
}

std::string FirstSubtitleText(const std::string& FileName, int Stream, const TTypeSettingEntry* Style) {
    std::string First;
    ForEachTextFrame(FileName, Stream, Style, [&](int, const std::vector<std::string>& Text) {
        for (std::size_t i = 0; i < Text.size(); ++i) First += (i ? "\n" : "") + Text[i];
        return false;
    });
    return First;
}

}  // namespace orv
