// The SRT reader: numbered blocks of a time line and text lines.
#include <cctype>
#include <exception>
#include <optional>

#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"
#include "engine/subtitles/U_SttFileFormats.h"

namespace orv {

namespace {

// A non-negative integer of any length, nothing else but blanks around it.
bool IsNumberLine(const std::string& Line) {
    const std::string T = TrimBlanks(Line);
    if (T.empty()) return false;
    for (char C : T)
        if (C < '0' || C > '9') return false;
    return true;
}

// "h:mm:ss,zzz" (a full stop may stand for the comma; the fraction is of a second).
std::optional<std::int64_t> ParseSrtTime(const std::string& Text) {
    const std::string T = TrimBlanks(Text);
    std::size_t P = 0;
    auto Digits = [&](std::int64_t& V, std::size_t MaxDigits) {
        const std::size_t B = P;
        V = 0;
        while (P < T.size() && std::isdigit(static_cast<unsigned char>(T[P])) && P - B < MaxDigits)
            V = V * 10 + (T[P++] - '0');
        return P > B;
    };
    std::int64_t H, M, S;
    if (!Digits(H, 6) || P >= T.size() || T[P++] != ':') return std::nullopt;
    if (!Digits(M, 2) || P >= T.size() || T[P++] != ':') return std::nullopt;
    if (!Digits(S, 2) || M > 59 || S > 59) return std::nullopt;
    std::int64_t Ms = 0;
    if (P < T.size() && (T[P] == ',' || T[P] == '.')) {
        ++P;
        const std::size_t B = P;
        std::int64_t Frac = 0;
        if (!Digits(Frac, 3)) return std::nullopt;
        for (std::size_t N = P - B; N < 3; ++N) Frac *= 10;
        Ms = Frac;
        while (P < T.size() && std::isdigit(static_cast<unsigned char>(T[P]))) ++P;  // finer digits
    }
    if (P != T.size()) return std::nullopt;
    return ((H * 60 + M) * 60 + S) * 1000 + Ms;
}

// "start --> end" with anything after the end time (position hints) ignored.
bool ParseTimeLine(const std::string& Line, std::int64_t& Start, std::int64_t& End) {
    const std::size_t Arrow = Line.find("-->");
    if (Arrow == std::string::npos) return false;
    std::string Right = TrimBlanks(Line.substr(Arrow + 3));
    const std::size_t Space = Right.find_first_of(" \t");
    if (Space != std::string::npos) Right.resize(Space);
    const auto S = ParseSrtTime(Line.substr(0, Arrow));
    const auto E = ParseSrtTime(Right);
    if (!S || !E) return false;
    Start = *S;
    End = *E;
    return true;
}

}  // namespace

TSrtSubtitleFile::TSrtSubtitleFile() { Format_ = SFF_SRT; }

bool TSrtSubtitleFile::CheckFile() {
    std::string Missing;
    if (FilesPresent(&Missing)) return true;
    if (FileNames_.empty())
        LoadFailed(EVT_ERROR, "no subtitle file is set");
    else if (!UniFileExists(Missing))
        LoadFailed(EVT_ERROR, "subtitle file \"%s\" is missing", Missing);
    else
        LoadFailed(EVT_ERROR, "subtitle file \"%s\" is empty.", Missing);
    return false;
}

bool TSrtSubtitleFile::Load() {
    ZeroFrameCounts();
    BeginLoad();
    if (!CheckFile()) return false;
    TSubtitleTextLines Text;
    try {
        Text = ReadSubtitleTextLines(FileNames_.front());
    } catch (const std::exception& E) {
        LoadFailed(EVT_WARNING, "Srt file loading error: [%s]", E.what());
        return false;
    }
    const bool Collect = FrameList_ && !GetDiscard(0);
    const auto& L = Text.Lines;
    const std::string Prefix = orv::Format("Srt file \"%s\": ", {FileNames_.front()});

    bool InBlock = false;  // a block with times is being collected
    std::int64_t Start = 0, End = 0;
    int BlockLine = 0;     // the line of the block's time line
    std::vector<std::string> Block;
    std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Frames;
    auto Finish = [&] {
        while (!Block.empty() && TrimBlanks(Block.back()).empty()) Block.pop_back();
        if (InBlock && !Block.empty()) {
            if (Collect)
                Frames.push_back(MakeTextFrame(this, Block, Text.Form(), Start, End, 0, GetStreamName(0), BlockLine));
            AddFrameCount(0);
        }
        Block.clear();
        InBlock = false;
    };
    // Outside a block, or after a blank line of one, a new block may begin.
    auto AtBoundary = [&] { return !InBlock || (!Block.empty() && TrimBlanks(Block.back()).empty()); };

    for (std::size_t i = 0; i < L.size(); ++i) {
        if (Collect && (i & 1023) == 0 && FrameList_->Aborted()) return false;
        const std::string& Line = L[i];
        std::int64_t S = 0, E = 0;
        if (IsNumberLine(Line) && i + 1 < L.size() && ParseTimeLine(L[i + 1], S, E)) {
            // A number followed by its time line starts a block.
            Finish();
            InBlock = true;
            Start = S;
            End = E;
            BlockLine = static_cast<int>(i + 2);
            ++i;
        } else if (AtBoundary() && ParseTimeLine(Line, S, E)) {
            // A block whose number is missing.
            Finish();
            InBlock = true;
            Start = S;
            End = E;
            BlockLine = static_cast<int>(i + 1);
        } else if (AtBoundary() && IsNumberLine(Line)) {
            // A numbered block without a usable time line: its lines are left out. (A number
            // inside a block's text is text.)
            const std::string Number = ShortenForMessage(TrimBlanks(Line));
            if (i + 1 < L.size() && L[i + 1].find("-->") != std::string::npos) {
                NoteProblem(Prefix, orv::Format("bad time at line %d: \"%s\"; subtitle %s is skipped",
                                                {static_cast<int>(i + 2), ShortenForMessage(TrimBlanks(L[i + 1])), Number}));
                ++i;
            } else {
                NoteProblem(Prefix, orv::Format("subtitle %s has no time line and is skipped", {Number}));
            }
            Finish();
        } else if (!InBlock && Line.find("-->") != std::string::npos) {
            NoteProblem(Prefix, orv::Format("bad time at line %d: \"%s\"",
                                            {static_cast<int>(i + 1), ShortenForMessage(TrimBlanks(Line))}));
        } else if (InBlock) {
            Block.push_back(Line);
        }
    }
    Finish();
    if (Collect) FrameList_->AddFrames(std::move(Frames));
    EndProblems(Prefix);
    if (!HasAnyFrame()) {
        if (FirstProblem().empty())
            LoadFailed(EVT_WARNING, "%sno subtitle could be read", Prefix);
        else
            LoadFailed(EVT_WARNING, "%sno subtitle could be read (%s)", Prefix, FirstProblem());
        return false;
    }
    return true;
}

}  // namespace orv
