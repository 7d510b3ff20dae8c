// Subtitle frames (one event of one stream of one subtitle file: its time and either its
// text lines or a ready sub-picture unit) and the time-sorted frame list the encode loop
// takes its sub-picture packets from.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/subtitles/U_SttRleCodec.h"
#include "platform/TextEngine.h"

namespace orv {

class TAbstractSubtitleFile;
class TSubIdxSubtitleFile;
class TTypeSettingEntry;
class TTypeSettingList;
class TSubtitleFrameList;

// Makes the text engine subtitle pictures are drawn with; none: the default engine.
using TTextEngineFactory = std::function<std::unique_ptr<TTextEngine>()>;

class TAbstractSubtitleFrame {
public:
    explicit TAbstractSubtitleFrame(TAbstractSubtitleFile* Owner) : Owner_(Owner) {}
    virtual ~TAbstractSubtitleFrame() = default;
    TAbstractSubtitleFrame(const TAbstractSubtitleFrame&) = delete;
    TAbstractSubtitleFrame& operator=(const TAbstractSubtitleFrame&) = delete;

    // Fills Packet with this frame's unit drawn in Style; the unit's size (0: nothing to show).
    virtual int BuildPacket(TSubPacket& Packet, const TTypeSettingEntry* Style) = 0;

    TAbstractSubtitleFile* Owner() const { return Owner_; }

    std::string Name;            // the stream's name, the key of its style
    std::int64_t Start = 0;      // ms from the start of the title
    std::int32_t Duration = 0;   // ms
    int Stream = 0;              // within its file, 0-31
    int OutputStream = -1;       // index of the output sub-picture stream bound to it; -1 unbound
    int SourceLine = 0;          // the line of its file where the event begins (0: not known)

protected:
    friend class TSubtitleFrameList;
    TAbstractSubtitleFile* Owner_;
    const TSubtitleFrameList* List_ = nullptr;
};

// How a reader hands over the lines of a text frame.
struct TTextLinesForm {
    bool Utf8 = false;       // already UTF-8 (the file began with a byte-order mark)
    bool FileUtf8 = false;   // bytes of a file that is valid UTF-8 as a whole
    bool SsaMarkup = false;  // SSA event text, with override blocks and escapes
};

class TTextSubtitleFrame : public TAbstractSubtitleFrame {
public:
    using TAbstractSubtitleFrame::TAbstractSubtitleFrame;

    // Once: byte lines become UTF-8 through the style's code page (the system's code page
    // reads them as UTF-8 when their file is valid UTF-8); SSA event text becomes lines with
    // markup tags, the style's font style being the starting point of its switches.
    void DecodeLines(const TTypeSettingEntry* Style);
    int BuildPacket(TSubPacket& Packet, const TTypeSettingEntry* Style) override;

    // The file's bytes until decoded, then UTF-8.
    std::vector<std::string> Lines;
    bool Decoded = false;
    bool FileUtf8 = false;   // the whole file the bytes come from is valid UTF-8
    bool SsaMarkup = false;  // SSA event text still to be turned into tagged lines
};

class TSubIdxSubtitleFrame : public TAbstractSubtitleFrame {
public:
    explicit TSubIdxSubtitleFrame(TSubIdxSubtitleFile* Owner);
    int BuildPacket(TSubPacket& Packet, const TTypeSettingEntry* Style) override;

    std::int64_t FilePos = 0;        // the unit's position in the SUB file
    std::vector<std::uint8_t> Spu;   // the unit's bytes

private:
    TSubIdxSubtitleFile* SubIdx_;
};

// The most characters of one text subtitle that are laid out and drawn: far more than any
// picture can show in a legible font (a 720 x 576 picture holds some 6,000 characters of
// a 10-pixel font). A longer text is cut, with a warning.
inline constexpr std::size_t MaxSubtitleEventChars = 8192;

// Whether the work under way is to stop (the conversion is being aborted).
using TAbortCheck = std::function<bool()>;

class TSubtitleFrameList {
public:
    TSubtitleFrameList() = default;
    TSubtitleFrameList(const TSubtitleFrameList&) = delete;
    TSubtitleFrameList& operator=(const TSubtitleFrameList&) = delete;

    // Inserts before the first frame starting at or after the frame's start; the position,
    // -1 for no frame.
    int AddFrame(std::unique_ptr<TAbstractSubtitleFrame> Frame);
    // The same for many frames at once, in the order they would have been added one by one
    // (the list ends as if AddFrame had taken them in turn), in O(n log n).
    void AddFrames(std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Frames);
    // Binds every frame of File and Stream to an output stream; how many.
    int BindStream(const TAbstractSubtitleFile* File, int Stream, int OutputStream);
    // Takes the styles (not owned) and puts the cursor on the first frame.
    void Rewind(TTypeSettingList* TypeSettings);
    // Start of the frame under the cursor in 90 kHz units; the largest value past the last.
    std::int64_t NextTime() const;
    // Has the frame under the cursor build Packet with its style and moves on; the size.
    int BuildNextPacket(TSubPacket& Packet);

    TAbstractSubtitleFrame* GetItem(int Index) const;
    int Count() const { return static_cast<int>(Frames_.size()); }
    void Clear();
    int CursorIndex() const { return Cursor_; }
    TAbstractSubtitleFrame* Current() const { return GetItem(Cursor_); }

    // The text engine text frames are drawn with (tests give a fixed-metric one).
    void SetTextEngineFactory(TTextEngineFactory F) { EngineFactory_ = std::move(F); }
    const TTextEngineFactory& TextEngineFactory() const { return EngineFactory_; }

    // Asked by the readers while they load into the list and by the frames while they are
    // laid out and drawn: once it answers true, they stop.
    void SetAbortCheck(TAbortCheck Check) { AbortCheck_ = std::move(Check); }
    const TAbortCheck& AbortCheck() const { return AbortCheck_; }
    bool Aborted() const { return AbortCheck_ && AbortCheck_(); }

    // The period of the video's pictures in 90 kHz units (0, the default: not known). With
    // it, a frame whose output stream's next frame starts no later than the first picture
    // at or after its own start is never seen: it builds no packet (and is not drawn), so
    // that thousands of events piled into a few seconds cost one picture's work each.
    void SetPicturePeriod(std::int64_t Ticks);
    // Frames left out so far because the next one replaced them before any picture.
    int HiddenFrames() const { return Hidden_; }

private:
    bool HiddenByNext(int Index);

    std::vector<std::unique_ptr<TAbstractSubtitleFrame>> Frames_;
    TTypeSettingList* TypeSettings_ = nullptr;
    int Cursor_ = 0;
    TTextEngineFactory EngineFactory_;
    TAbortCheck AbortCheck_;
    std::int64_t PicturePeriod_ = 0;
    // Per frame, the start of the next frame of its output stream (ms); rebuilt when stale.
    std::vector<std::int64_t> NextOfStream_;
    bool NextStale_ = true;
    int Hidden_ = 0;
};

// Adds a text frame of stream 0 with the reader's stream-0 name (the SRT reader) or of the
// given stream and name (the SSA reader); the new frame's position in the list.
int AddTextFrame(TSubtitleFrameList& List, TAbstractSubtitleFile* Owner, const std::vector<std::string>& Lines,
                 const TTextLinesForm& Form, std::int64_t Start, std::int64_t End, int Stream,
                 const std::string& Name, int SourceLine = 0);
// The text frame AddTextFrame adds, for a reader that adds its frames at once (AddFrames).
std::unique_ptr<TAbstractSubtitleFrame> MakeTextFrame(TAbstractSubtitleFile* Owner,
                                                      const std::vector<std::string>& Lines,
                                                      const TTextLinesForm& Form, std::int64_t Start,
                                                      std::int64_t End, int Stream, const std::string& Name,
                                                      int SourceLine = 0);

}  // namespace orv
