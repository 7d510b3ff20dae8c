// External subtitle files: SRT text, SSA/ASS text with styles, and VobSub (an IDX text
// file with a SUB file of sub-picture packs). A reader knows its files, up to 32 streams
// with their frame counts, languages, names, delays and discard flags, and turns its
// events into subtitle frames for a title set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/U_LogConsts.h"
#include "engine/base/U_Stream.h"
#include "engine/subtitles/U_SttBase.h"
#include "engine/subtitles/U_SttFileFormats_Frames.h"
#include "engine/subtitles/U_SttPalette.h"

namespace orv {

enum E_SubtitleFileFormat : std::uint8_t { SFF_UNKNOWN = 0, SFF_SRT = 1, SFF_SUBIDX = 2, SFF_SSA = 3 };

// SRT and SSA are text a user can open and edit; SUB/IDX is pictures.
inline bool IsTextSubtitle(E_SubtitleFileFormat F) { return F == SFF_SRT || F == SFF_SSA; }

inline constexpr int MaxSubtitleFileStreams = 32;

// The format of a file by its extension; SFF_UNKNOWN when it does not exist.
E_SubtitleFileFormat SubtitleFormatOfFile(const std::string& Name);

class TAbstractSubtitleFile : public TLoggingObject {
public:
    TAbstractSubtitleFile();
    ~TAbstractSubtitleFile() override;

    // The reader's file names from one file name.
    virtual void SetFiles(const std::string& Name);
    // Frame counts, languages, the count of built frames and the file names cleared
    // (discard flags stay).
    virtual void Clear();
    // Reads the files; true when usable.
    virtual bool Load() = 0;
    virtual void SetPalette(TDVDPalette* Palette);
    // Sets the frame list that receives the frames and loads; the title set's go-ahead.
    virtual bool SetFrameListAndLoad(TSubtitleFrameList* List);

    E_SubtitleFileFormat Format() const { return Format_; }
    const std::vector<std::string>& FileNames() const { return FileNames_; }
    std::string FirstFileName() const { return FileNames_.empty() ? std::string() : FileNames_.front(); }
    // One of the file names equals Name, without regard to case.
    bool ContainsFile(const std::string& Name) const;
    TSubtitleFrameList* FrameList() const { return FrameList_; }
    TDVDPalette* Palette() const { return Palette_; }

    // Per stream 0-31; other numbers read as nothing and are not stored.
    bool GetDiscard(int Stream) const;
    void SetDiscard(int Stream, bool Value);
    std::string GetLanguage(int Stream) const;
    void SetLanguage(int Stream, const std::string& Value);  // two characters kept
    std::string GetStreamName(int Stream) const;
    void SetStreamName(int Stream, const std::string& Value);
    std::int64_t GetDelay(int Stream) const;
    void SetDelay(int Stream, std::int64_t Value);
    int GetFrameCount(int Stream) const;
    bool HasFrames(int Stream) const { return GetFrameCount(Stream) > 0; }

    // Streams with frames that are not discarded; the n-th of them (-1 when none).
    int UsedStreamCount() const;
    int StreamOfIndex(int N) const;
    // At least one frame in any stream.
    bool HasAnyFrame() const;

    int FramesBuilt() const { return FramesBuilt_; }
    void CountBuiltFrame() { ++FramesBuilt_; }

    // Why the last Load failed, naming the file; empty after a Load that succeeded.
    const std::string& LoadError() const { return LoadError_; }

protected:
    // At the start of Load: no failure, no problem noted.
    void BeginLoad();
    // Logs why Load fails and keeps it as LoadError.
    template <class... A>
    void LoadFailed(TSeverity Severity, const std::string& Fmt, const A&... Args) {
        LoadError_ = orv::Format(Fmt, {TFmtArg(Args)...});
        Log(Severity, LoadError_);
    }
    // A part of the file that is left out (Problem names the place, e.g. "bad time at line 7"):
    // the first few are logged as warnings after Prefix, the rest are only counted; the first
    // is kept for the reason of a failure.
    void NoteProblem(const std::string& Prefix, const std::string& Problem);
    // Logs how many problems were not listed.
    void EndProblems(const std::string& Prefix);
    const std::string& FirstProblem() const { return FirstProblem_; }
    int ProblemCount() const { return Problems_; }

    static bool ValidStream(int Stream) { return Stream >= 0 && Stream < MaxSubtitleFileStreams; }
    void ZeroFrameCounts() { FrameCounts_.fill(0); }
    void AddFrameCount(int Stream);
    // Every file exists and is not empty; otherwise the first missing one.
    bool FilesPresent(std::string* Missing) const;

    E_SubtitleFileFormat Format_ = SFF_UNKNOWN;
    std::vector<std::string> FileNames_;
    TSubtitleFrameList* FrameList_ = nullptr;
    TDVDPalette* Palette_ = nullptr;
    int FramesBuilt_ = 0;
    std::array<bool, MaxSubtitleFileStreams> Discard_{};
    std::array<std::string, MaxSubtitleFileStreams> Language_{};
    std::array<std::int64_t, MaxSubtitleFileStreams> Delay_{};
    std::array<std::string, MaxSubtitleFileStreams> StreamName_{};
    std::array<std::int32_t, MaxSubtitleFileStreams> FrameCounts_{};

private:
    std::string LoadError_;
    std::string FirstProblem_;
    int Problems_ = 0;
};

// Text of a file quoted in a message: at most MaxChars characters, followed by "..." when it
// was longer; bytes that are not UTF-8 become '?' and control characters blanks.
std::string ShortenForMessage(std::string_view Text, std::size_t MaxChars = 80);

// The lines of a text subtitle file: decoded to UTF-8 when it starts with a byte-order
// mark, otherwise the file's bytes. Throws std::runtime_error when it cannot be read.
struct TSubtitleTextLines {
    std::vector<std::string> Lines;
    bool Utf8 = false;       // decoded from a byte-order mark
    bool BytesUtf8 = false;  // no mark, and the whole file is valid UTF-8
    // How the lines go into text frames.
    TTextLinesForm Form(bool SsaMarkup = false) const { return {Utf8, BytesUtf8, SsaMarkup}; }
};
TSubtitleTextLines ReadSubtitleTextLines(const std::string& FileName);

class TSrtSubtitleFile : public TAbstractSubtitleFile {
public:
    TSrtSubtitleFile();
    bool Load() override;

protected:
    // Logs that the file is missing or empty; false then.
    bool CheckFile();
};

// One section of an SSA file: the field names of its "Format:" line (column 0 is "Format",
// the kind of each row) and one column of values per field.
class TSSASection {
public:
    void Clear();
    // Declares the fields from a "Format:" line (the first one counts); false for later ones.
    bool SetFormat(const std::string& Line);
    // Adds a row (after the format line), read from line LineNumber of the file; false before it.
    bool AddRow(const std::string& Line, int LineNumber = 0);
    bool HasFormat() const { return HasFormat_; }
    int RowCount() const { return static_cast<int>(Rows_.size()); }
    // The line of the file a row was read from (0 when not known).
    int RowLine(int Row) const;
    // Field index by name without regard to case; -1 when none.
    int FieldIndex(const std::string& Name) const;
    // A row's value of a field (empty when the field or the value is missing).
    std::string Value(int Row, const std::string& Field) const;
    const std::vector<std::string>& Fields() const { return Fields_; }

private:
    std::vector<std::string> Fields_;
    std::vector<std::vector<std::string>> Rows_;
    std::vector<int> RowLines_;
    bool HasFormat_ = false;
};

struct TSSAScriptInfo {
    std::string Title;
    std::string OriginalScript;
    std::string ScriptType;
    bool Collisions = true;
    int PlayResX = 0;
    int PlayResY = 0;
    int PlayDepth = 0;
    double Timer = 100.0;
    int WrapStyle = -1;
};

class TSSaSubtitleFile : public TSrtSubtitleFile {
public:
    TSSaSubtitleFile();
    bool Load() override;
    bool SetFrameListAndLoad(TSubtitleFrameList* List) override;

    const TSSASection& Styles() const { return Styles_; }
    const TSSASection& Events() const { return Events_; }
    TTypeSettingList& TypeSettings() { return TypeSettings_; }
    const TSSAScriptInfo& ScriptInfo() const { return Info_; }

private:
    void MakeStyles();
    // The stream of an event row's style (index in the style list); -1 beyond 31.
    int StreamOfEvent(int Row);
    bool IsShownEvent(int Row) const;

    TSSASection Styles_;
    TSSASection Events_;
    TTypeSettingList TypeSettings_;
    TSSAScriptInfo Info_;
    bool LegacyStyles_ = false;  // "[V4 Styles]": the old alignment numbering
    TTextLinesForm TextForm_;       // how the file's text was read
};

class TSubIdxSubtitleFile : public TAbstractSubtitleFile {
public:
    TSubIdxSubtitleFile();
    // The ".idx" and the ".sub" name.
    void SetFiles(const std::string& Name) override;
    bool Load() override;
    // Also applies a palette read from the IDX.
    void SetPalette(TDVDPalette* Palette) override;

    int Width() const { return Width_; }
    int Height() const { return Height_; }
    bool HasPalette() const { return HasPalette_; }
    const std::array<TSttColor, 16>& IdxPalette() const { return Colors_; }
    int CurrentStream() const { return Current_; }

    // Values read that have no effect.
    int OriginX = 0, OriginY = 0, ScaleX = 100, ScaleY = 100, Alpha = 255;
    bool Smooth = true;
    int FadeIn = 50, FadeOut = 50;
    bool ForcedSubs = false;
    bool CustomColors = false;
    std::uint16_t CustomTransparency = 0;
    std::array<TSttColor, 4> CustomColorValues{};
    int LanguageIndex = 0;
    std::int64_t TimeOffset = 0;

    // Reads the unit at Pos of the SUB file for sub-stream 0x20 + Stream; empty when it
    // cannot be read whole.
    static std::vector<std::uint8_t> ReadSpu(TStream& Sub, std::int64_t Pos, int Stream);

private:
    void ParseLine(const std::string& Line, int LineNumber, TStream* Sub);
    void ApplyPalette();

    int Width_ = 0, Height_ = 0;
    std::array<TSttColor, 16> Colors_{};
    bool HasPalette_ = false;
    int Current_ = 0;
    int Timestamps_ = 0;  // "timestamp" lines seen by the last Load
    std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Batch_;  // frames of the Load under way
};

// An owning list of readers.
class TSubtitleFileList {
public:
    int Count() const { return static_cast<int>(Items_.size()); }
    TAbstractSubtitleFile* GetItem(int Index) const;
    void Add(std::unique_ptr<TAbstractSubtitleFile> File);
    void Clear() { Items_.clear(); }

private:
    std::vector<std::unique_ptr<TAbstractSubtitleFile>> Items_;
};

// The reader of a file's format (none for SFF_UNKNOWN).
std::unique_ptr<TAbstractSubtitleFile> CreateSubtitleFileReader(E_SubtitleFileFormat Format);
// A loaded reader of the file when it holds at least one frame; none otherwise.
std::unique_ptr<TAbstractSubtitleFile> OpenSubtitleFile(const std::string& Name);

}  // namespace orv
