// The project model: what the user has put together for one DVD. The titles
// (TVideo_segments_collection of TVideoSegmentstorage), each with its input files
// (TAvFileSet of TAvFileCluster), its streams, chapters and external subtitle files with
// their stream choices and styles, the title's default subtitle, and the menu settings
// (TMenuStorage). The project file and the settings store these classes through their
// published-property tables (U_VTHelper_Properties.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/U_DateTime.h"
#include "engine/files/U_FileFog.h"
#include "engine/base/U_Format.h"
#include "engine/base/U_Object.h"
#include "engine/subtitles/U_SttBase.h"
#include "engine/subtitles/U_SttFileFormats.h"
#include "platform/TextFont.h"

struct AVStream;

namespace orv {

class TAv_input_file;
class TVideoSegmentstorage;
class TExternal_Subt;

// An owning, ordered list of items that know their list. GetItem outside the list throws
// std::out_of_range (the platform's list-index error).
template <class TItem, class TList>
class TVtCollection {
public:
    TVtCollection() = default;
    TVtCollection(const TVtCollection&) = delete;
    TVtCollection& operator=(const TVtCollection&) = delete;
    virtual ~TVtCollection() = default;

    int Count() const { return static_cast<int>(Items_.size()); }
    TItem& GetItem(int Index) const {
        if (Index < 0 || Index >= Count())
            throw std::out_of_range(orv::Format("List index out of bounds (%d)", {Index}));
        return *Items_[static_cast<std::size_t>(Index)];
    }
    TItem& operator[](int Index) const { return GetItem(Index); }
    int IndexOf(const TItem* Item) const {
        for (std::size_t i = 0; i < Items_.size(); ++i)
            if (Items_[i].get() == Item) return static_cast<int>(i);
        return -1;
    }
    // A new item at the end (its constructor sees the list).
    TItem& Add() {
        Items_.push_back(std::make_unique<TItem>(static_cast<TList*>(this)));
        return *Items_.back();
    }
    virtual void Delete(int Index) { Extract(Index); }
    virtual void Clear() { Items_.clear(); }
    // Takes the item out of the list; it no longer knows a list.
    std::unique_ptr<TItem> Extract(int Index) {
        GetItem(Index);
        std::unique_ptr<TItem> Item = std::move(Items_[static_cast<std::size_t>(Index)]);
        Items_.erase(Items_.begin() + Index);
        Item->Collection_ = nullptr;
        return Item;
    }

protected:
    std::vector<std::unique_ptr<TItem>> Items_;
};

// The item side: its list and its index in it (-1 without a list).
template <class TSelf, class TList>
class TVtCollectionItem {
public:
    explicit TVtCollectionItem(TList* Collection) : Collection_(Collection) {}
    TVtCollectionItem(const TVtCollectionItem&) = delete;
    TVtCollectionItem& operator=(const TVtCollectionItem&) = delete;
    TList* Collection() const { return Collection_; }
    int Index() const { return Collection_ ? Collection_->IndexOf(static_cast<const TSelf*>(this)) : -1; }

private:
    template <class, class>
    friend class TVtCollection;
    friend class TVideo_segments_collection;
    TList* Collection_;
};

// --- Streams of the input ---

enum EStreamType : std::uint8_t { ST_UNKNOWN, ST_VIDEO, ST_AUDIO, ST_DATA, ST_SUBTITLE };

// A stream's kind from the decoding library's media type (video 0, audio 1, data 2,
// subtitle 3: the type plus 1). An attachment is data; any other kind is ST_UNKNOWN.
EStreamType StreamTypeOfMediaType(int MediaType);

class Tsegment_stream_collection;

class Tsegment_stream : public TVtCollectionItem<Tsegment_stream, Tsegment_stream_collection> {
public:
    explicit Tsegment_stream(Tsegment_stream_collection* Collection) : TVtCollectionItem(Collection) {}
    void Assign(const Tsegment_stream& Source);

    bool discard = false;
    std::int32_t stream_index = 0;
    std::int32_t file_index = 0;
    std::string description;
    EStreamType stream_type = ST_UNKNOWN;
    std::string language;
    std::int64_t delay = 0;
    std::int64_t Pts_Offset = 0;
    std::int64_t Dts_Offset = 0;
    std::int64_t Relative_start_time = 0;
    std::int64_t Relative_end_time = 0;
    // The input leaves this stream out (sound at a sample rate sound cannot have, a stream past
    // the input's limits, a cover picture): no disc holds it. Known when the stream is added
    // from an opened input; not stored (a project file keeps its discard).
    bool LeftOut = false;
};

class Tsegment_stream_collection : public TVtCollection<Tsegment_stream, Tsegment_stream_collection> {
public:
    explicit Tsegment_stream_collection(TVideoSegmentstorage* Owner) : Owner_(Owner) {}
    TVideoSegmentstorage* Owner() const { return Owner_; }
    // A stream built from one stream record of an opened input: its index, the library's
    // one-line codec description ("[lng] " in front when the record names a language), its
    // kind, and its two-letter language (empty for a code the language table does not know;
    // FallbackLanguage when the record names none). A record the input discards whole is a
    // stream it leaves out: LeftOut, and discarded. Needs the codec library loaded.
    Tsegment_stream& AddFromInput(const AVStream* Stream, const std::string& FallbackLanguage);

private:
    TVideoSegmentstorage* Owner_;
};

// --- Chapters ---

class TChapter_collection;

class Tchapter : public TVtCollectionItem<Tchapter, TChapter_collection> {
public:
    explicit Tchapter(TChapter_collection* Collection) : TVtCollectionItem(Collection) {}
    void Assign(const Tchapter& Source) { start = Source.start; }

    TDateTime StartAsDateTime() const { return static_cast<double>(start) / MSecsPerDay; }
    std::int64_t StartMinutes() const { return start / 60000; }
    std::int64_t StartSeconds() const { return (start % 60000) / 1000; }

    std::int64_t start = 0;  // milliseconds from the start of the title
};

// The chapters after the implied one at the start of the title, in ascending order of start.
class TChapter_collection : public TVtCollection<Tchapter, TChapter_collection> {
public:
    explicit TChapter_collection(TVideoSegmentstorage* Owner) : Owner_(Owner) {}
    TVideoSegmentstorage* Owner() const { return Owner_; }

    // Appends Count chapters, IntervalMs apart, after the last one (or 0); no sorting. The
    // last chapter added, nullptr when Count < 1.
    Tchapter* AddEvery(int Count, std::int64_t IntervalMs);
    // A chapter at StartMs (refused, -1, for 0 or less); its index after sorting.
    int AddAt(std::int64_t StartMs);
    void MoveTo(int Index, std::int64_t StartMs);
    void Sort();

    void* TreeNode = nullptr;  // the project tree's node listing the chapters (opaque)

private:
    TVideoSegmentstorage* Owner_;
};

// --- External subtitle files ---

class TExternal_Subt_Streams_Collection;

class TExternal_Subt_Stream : public TVtCollectionItem<TExternal_Subt_Stream, TExternal_Subt_Streams_Collection> {
public:
    explicit TExternal_Subt_Stream(TExternal_Subt_Streams_Collection* Collection) : TVtCollectionItem(Collection) {}
    // Copies every property (the default flag through its writer) and the frame count.
    void Assign(const TExternal_Subt_Stream& Source);

    bool DefaultStream() const { return DefaultStream_; }
    // For a stream of a file of a title: a change clears the flag of every stream of the
    // title's files and makes this stream the title's default (True) or leaves the title
    // without one (False). Elsewhere only the flag is stored.
    void SetDefaultStream(bool Value);
    // The title's style named Style, else its first (one is added to an empty list).
    TTypeSettingEntry* TypeSetting() const;
    // The file and the title the stream belongs to; nullptr when it is not in one.
    TExternal_Subt* File() const;
    TVideoSegmentstorage* Title() const;

    std::uint8_t source_id = 0;  // stream number inside the file, 0 to 31
    std::string Style;
    std::string language;
    bool Discard = false;
    std::int64_t user_delay = 0;
    std::int32_t FrameCount = 0;  // as last read from the file; not stored

private:
    friend class Texternal_subt_collection;
    bool DefaultStream_ = false;
};

class TExternal_Subt_Streams_Collection
    : public TVtCollection<TExternal_Subt_Stream, TExternal_Subt_Streams_Collection> {
public:
    explicit TExternal_Subt_Streams_Collection(TExternal_Subt* Owner) : Owner_(Owner) {}
    TExternal_Subt* Owner() const { return Owner_; }
    // Removing the title's default stream leaves the title without one; the default of a
    // later stream of the file moves down with it.
    void Delete(int Index) override;
    void Clear() override;

private:
    TExternal_Subt* Owner_;
};

class Texternal_subt_collection;

class TExternal_Subt : public TVtCollectionItem<TExternal_Subt, Texternal_subt_collection> {
public:
    explicit TExternal_Subt(Texternal_subt_collection* Collection);
    void Assign(const TExternal_Subt& Source);

    TExternal_Subt_Streams_Collection& Streams() { return Streams_; }
    const TExternal_Subt_Streams_Collection& Streams() const { return Streams_; }
    // Reads the file: its format, and its streams (new ones when it has none, otherwise
    // only their frame counts). False, nothing changed, when no frame can be read.
    bool ReadStreams(const std::string& Language);
    // Loads the file into Reader and gives it this file's stream choices (by source_id).
    void ApplyToReader(TAbstractSubtitleFile* Reader) const;
    // The file's reader knows Name as one of its files (without regard to case).
    bool UsesFile(const std::string& Name) const;
    // The styles of the title (of the collection holding this file); nullptr outside one.
    TTypeSettingList* TypeSettingList() const;

    std::string filename;
    E_SubtitleFileFormat Format = SFF_UNKNOWN;

private:
    TExternal_Subt_Streams_Collection Streams_;
};

class Texternal_subt_collection : public TVtCollection<TExternal_Subt, Texternal_subt_collection> {
public:
    explicit Texternal_subt_collection(TVideoSegmentstorage* Owner) : Owner_(Owner) {}
    TVideoSegmentstorage* Owner() const { return Owner_; }

    int StreamCount() const;
    // Every stream of every file loses its default flag; nothing else changes.
    void ClearDefaults();
    bool ContainsFile(const std::string& Name) const;
    // Removing the file of the title's default subtitle leaves the title without one; the
    // default of a later file moves down with it.
    void Delete(int Index) override;
    void Clear() override;

    TTypeSettingList& type_setting_list() { return TypeSettings_; }
    const TTypeSettingList& type_setting_list() const { return TypeSettings_; }
    void* TreeNode = nullptr;  // the project tree's node listing the subtitles (opaque)

private:
    TVideoSegmentstorage* Owner_;
    TTypeSettingList TypeSettings_;
};

// --- Input files ---

class TAvFileSet;

class TAvFileCluster : public TVtCollectionItem<TAvFileCluster, TAvFileSet> {
public:
    explicit TAvFileCluster(TAvFileSet* Collection) : TVtCollectionItem(Collection) {}
    // Copies the files and every property; never the opened-input link.
    void Assign(const TAvFileCluster& Source);

    TFileCluster& Cluster() { return Cluster_; }
    const TFileCluster& Cluster() const { return Cluster_; }
    TDateTime DurationAsDateTime() const { return static_cast<double>(duration_from_user) / 1000.0 / MSecsPerDay; }
    // The opened input of the previous part of the same film (same GroupID, GroupIndex one
    // less) in the same file set; nullptr when there is none.
    TAv_input_file* PreviousPartInput() const;

    std::int64_t start_Pts = 0;
    std::int64_t start_Dts = 0;
    bool Sync_Ok = false;
    std::int32_t GroupID = 0;
    std::int32_t GroupIndex = 0;
    std::int64_t duration_from_file = 0;  // microseconds
    std::int64_t duration_from_user = 0;  // microseconds
    std::int32_t real_frame_rate = 0;
    std::int32_t real_frame_rate_base = 0;
    float aspect_ratio = 0;
    float frame_rate = 0;
    std::string file_type;
    // The input a conversion opened for this cluster (not owned, not stored, not copied).
    TAv_input_file* Input = nullptr;

private:
    TFileCluster Cluster_;
};

class TAvFileSet : public TVtCollection<TAvFileCluster, TAvFileSet> {
public:
    explicit TAvFileSet(TVideoSegmentstorage* Owner) : Owner_(Owner) {}
    TVideoSegmentstorage* Owner() const { return Owner_; }
    TAvFileCluster& GetCluster(int Index) const { return GetItem(Index); }

private:
    TVideoSegmentstorage* Owner_;
};

// Copies a file set: names, sizes, offsets, capacities and its folder (never open files).
void CopyStoredFiles(const TFileCluster& Source, TFileCluster& Dest);
// A file added without looking at the disk (size 0), as a stored set is read back.
TFileAtom& AddStoredFile(TFileCluster& Cluster);

// --- Titles ---

class TVideo_segments_collection;

class TVideoSegmentstorage : public TVtCollectionItem<TVideoSegmentstorage, TVideo_segments_collection> {
public:
    explicit TVideoSegmentstorage(TVideo_segments_collection* Collection);
    // Copies every stored property of Source into this title.
    void Assign(const TVideoSegmentstorage& Source);

    TAvFileSet& FileSet() { return FileSet_; }
    const TAvFileSet& FileSet() const { return FileSet_; }
    Tsegment_stream_collection& Streams() { return Streams_; }
    const Tsegment_stream_collection& Streams() const { return Streams_; }
    TChapter_collection& Chapters() { return Chapters_; }
    const TChapter_collection& Chapters() const { return Chapters_; }
    Texternal_subt_collection& External_Subts() { return External_Subts_; }
    const Texternal_subt_collection& External_Subts() const { return External_Subts_; }

    // The N-th stream of that kind (nullptr beyond them) and their number.
    Tsegment_stream* AudioStream(int N) const;
    int AudioStreamCount() const;
    Tsegment_stream* SubtitleStream(int N) const;
    int SubtitleStreamCount() const;

    bool NoDefaultSubtitle() const { return Default_Stt_Index < 0; }
    bool IsDefaultSubtitle(int File, int Index) const { return File == Default_Stt_file && Index == Default_Stt_Index; }
    // File >= 0: stream Index of external file File becomes the default (On) or not.
    // File < 0: internal subtitle stream Index (On) or none.
    void SetDefaultSubtitle(int File, int Index, bool On);
    // The first internal (of those the input keeps), then external, subtitle stream whose
    // language is Language (case counts) becomes the default; false, and no default, when none is.
    bool ChooseDefaultSubtitle(const std::string& Language);

    std::string friendly_name;
    // (-1, -1) none; (-1, n) the n-th internal subtitle stream; (f, s) stream s of external file f.
    std::int32_t Default_Stt_file = -1;
    std::int32_t Default_Stt_Index = -1;

private:
    TAvFileSet FileSet_;
    TChapter_collection Chapters_;
    Tsegment_stream_collection Streams_;
    Texternal_subt_collection External_Subts_;
};

class TVideo_segments_collection : public TVtCollection<TVideoSegmentstorage, TVideo_segments_collection> {
public:
    TVideo_segments_collection() = default;

    // The stored name; else the first file's name (without folder, extension and outer
    // blanks) when there is a title; else "New Project".
    std::string Project_Name() const;
    void SetProject_Name(const std::string& Name) { ProjectName_ = Name; }
    const std::string& StoredProject_Name() const { return ProjectName_; }
    // The project file the titles were loaded from or last saved to (not stored in it);
    // forgotten with the stored name when the last title goes.
    const std::string& ProjectFile() const { return ProjectFile_; }
    void SetProjectFile(const std::string& Path) { ProjectFile_ = Path; }

    // Removing the only title clears the stored name and the project file.
    void Delete(int Index) override;
    void Clear() override;
    std::unique_ptr<TVideoSegmentstorage> ExtractTitle(int Index);
    // The title at From goes to index To (both within the list); every title keeps its settings.
    void MoveTitle(int From, int To);
    // This project becomes Other's titles, name and project file; Other is left empty.
    void TakeOver(TVideo_segments_collection& Other);

private:
    void TitleRemoving();
    std::string ProjectName_;
    std::string ProjectFile_;
};

// --- Menu settings ---

class TMenuStorage : public TObject {
public:
    TMenuStorage();
    // The values at creation (present and entries_per_pages through their writers).
    void SetDefaults();
    // Every property of Source, through the writers.
    void Assign(const TMenuStorage& Source);

    bool present() const { return Present_; }
    void Setpresent(bool Value);
    std::uint8_t entries_per_pages() const { return EntriesPerPages_; }
    // Kept within 1 to 10 titles per page.
    void Setentries_per_pages(std::uint8_t Value);
    TTextFont& Items_Font() { return ItemsFont_; }
    const TTextFont& Items_Font() const { return ItemsFont_; }
    void SetItems_Font(const TTextFont& Font) { ItemsFont_ = Font; }
    TTextFont& Title_Font() { return TitleFont_; }
    const TTextFont& Title_Font() const { return TitleFont_; }
    void SetTitle_Font(const TTextFont& Font) { TitleFont_ = Font; }

    bool auto_play = true;
    bool loop_playback = true;
    bool sequential_play = true;
    std::string title = "Menu";
    std::string background = "kvu.jpg";
    // Colours as 0x00BBGGRR (0x0000FF is red).
    std::uint32_t buttons_normal_color = 0x00FFFF;
    std::uint32_t buttons_selected_color = 0x0000FF;
    std::uint32_t buttons_action_color = 0xFF0000;

    // Called when present or entries_per_pages change.
    std::function<void(TObject* Sender)> OnChange;

private:
    void Changed();
    bool Present_ = true;
    std::uint8_t EntriesPerPages_ = 4;
    TTextFont ItemsFont_;
    TTextFont TitleFont_;
};

inline constexpr int MinEntriesPerPage = 1;
inline constexpr int MaxEntriesPerPage = 10;

}  // namespace orv
