/*
 * Implements the project model declared in the header. Each level's Assign deep-copies by clearing
 * its own lists and adding a copy of every source item in order, so copied items belong to this
 * object's lists. A title records its default subtitle as a (file, index) pair. The title
 * collection forgets the stored project name and file when its last title is removed. The menu
 * settings route present and entries_per_pages through writers that call OnChange only when the
 * value actually changes.
 */
#include "engine/project/U_VTHelper.h"

#include <algorithm>

#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"

namespace orv {

// --- Streams ---

void Tsegment_stream::Assign(const Tsegment_stream& Source) {
    // Copies all twelve data fields, LeftOut included, but not the list the stream belongs to.
    discard = Source.discard;
    stream_index = Source.stream_index;
    file_index = Source.file_index;
    description = Source.description;
    stream_type = Source.stream_type;
    language = Source.language;
    delay = Source.delay;
    Pts_Offset = Source.Pts_Offset;
    Dts_Offset = Source.Dts_Offset;
    Relative_start_time = Source.Relative_start_time;
    Relative_end_time = Source.Relative_end_time;
    LeftOut = Source.LeftOut;
}

EStreamType StreamTypeOfMediaType(int MediaType) {
    switch (MediaType) {
        case 0: return ST_VIDEO;
        case 1: return ST_AUDIO;
        case 2: return ST_DATA;
        case 3: return ST_SUBTITLE;
        case 4: return ST_DATA;  // an attachment (a font, a picture) is carried data
        default: return ST_UNKNOWN;
    }
}

// --- Chapters ---

Tchapter* TChapter_collection::AddEvery(int Count, std::int64_t IntervalMs) {
    // Last is the start of the list's final chapter, or 0. With Last 60000, Count 3 and IntervalMs
    // 300000, the new starts are 360000, 660000 and 960000.
    const std::int64_t Last = Items_.empty() ? 0 : Items_.back()->start;
    Tchapter* Added = nullptr;
    for (int i = 1; i <= Count; ++i) {
        Added = &Add();
        Added->start = Last + i * IntervalMs;
    }
    return Added;
}

int TChapter_collection::AddAt(std::int64_t StartMs) {
    // Start 0 and earlier are refused, because the chapter at the title's start is implied.
    if (StartMs <= 0) return -1;
    Tchapter& C = Add();
    C.start = StartMs;
    // Sorting moves only the pointers, so C stays valid for IndexOf. stable_sort places a new
    // chapter after any existing one with an equal start.
    Sort();
    return IndexOf(&C);
}

void TChapter_collection::MoveTo(int Index, std::int64_t StartMs) {
    // An invalid Index throws out_of_range from GetItem before anything changes.
    GetItem(Index).start = StartMs;
    Sort();
}

void TChapter_collection::Sort() {
    std::stable_sort(Items_.begin(), Items_.end(), [](const auto& A, const auto& B) { return A->start < B->start; });
}

// --- Input files ---

TFileAtom& AddStoredFile(TFileCluster& Cluster) {
    // The empty name has no size; the stored size and offset are set afterwards.
    return Cluster.AddFile(std::string(), -1);
}

void CopyStoredFiles(const TFileCluster& Source, TFileCluster& Dest) {
    // Without this guard, Dest.Clear() would empty Source before it is read.
    if (&Source == &Dest) return;
    Dest.Clear();
    for (int i = 0; i < Source.Count(); ++i) AddStoredFile(Dest).Assign(Source.GetItem(i));
    Dest.SetPath(Source.Path());
}

void TAvFileCluster::Assign(const TAvFileCluster& Source) {
    if (&Source == this) return;
    CopyStoredFiles(Source.Cluster_, Cluster_);
    start_Pts = Source.start_Pts;
    start_Dts = Source.start_Dts;
    Sync_Ok = Source.Sync_Ok;
    GroupID = Source.GroupID;
    GroupIndex = Source.GroupIndex;
    duration_from_file = Source.duration_from_file;
    duration_from_user = Source.duration_from_user;
    real_frame_rate = Source.real_frame_rate;
    real_frame_rate_base = Source.real_frame_rate_base;
    aspect_ratio = Source.aspect_ratio;
    frame_rate = Source.frame_rate;
    file_type = Source.file_type;
}

TAv_input_file* TAvFileCluster::PreviousPartInput() const {
    // Returns nullptr for a cluster that is not in a set. For GroupID 7 and GroupIndex 2, the
    // first cluster with GroupID 7 and GroupIndex 1 answers, and its Input may itself be nullptr.
    const TAvFileSet* Set = Collection();
    if (!Set) return nullptr;
    for (int i = 0; i < Set->Count(); ++i) {
        const TAvFileCluster& C = Set->GetItem(i);
        if (C.GroupID == GroupID && C.GroupIndex == GroupIndex - 1) return C.Input;
    }
    return nullptr;
}

// --- Titles ---

TVideoSegmentstorage::TVideoSegmentstorage(TVideo_segments_collection* Collection)
    : TVtCollectionItem(Collection), FileSet_(this), Chapters_(this), Streams_(this), External_Subts_(this) {}

void TVideoSegmentstorage::Assign(const TVideoSegmentstorage& Source) {
    // Each list is cleared, then refilled in Source's order. Indices therefore match Source's,
    // which keeps the copied default pair meaningful.
    if (&Source == this) return;
    friendly_name = Source.friendly_name;
    FileSet_.Clear();
    for (int i = 0; i < Source.FileSet_.Count(); ++i) FileSet_.Add().Assign(Source.FileSet_.GetItem(i));
    Streams_.Clear();
    for (int i = 0; i < Source.Streams_.Count(); ++i) Streams_.Add().Assign(Source.Streams_.GetItem(i));
    Chapters_.Clear();
    for (int i = 0; i < Source.Chapters_.Count(); ++i) Chapters_.Add().Assign(Source.Chapters_.GetItem(i));
    External_Subts_.Clear();
    for (int i = 0; i < Source.External_Subts_.Count(); ++i)
        External_Subts_.Add().Assign(Source.External_Subts_.GetItem(i));
    // The styles are copied after the files, so the streams' TypeSetting lookups see the copied
    // styles.
    External_Subts_.type_setting_list().Assign(Source.External_Subts_.type_setting_list());
    // These are copied last, after the external streams whose default writer can change the
    // title's pair, so Source's pair is the one kept.
    Default_Stt_file = Source.Default_Stt_file;
    Default_Stt_Index = Source.Default_Stt_Index;
}

namespace {

// N counts down only on streams of Kind. For audio, video, audio and N = 1, the second audio
// stream is returned.
Tsegment_stream* NthOfKind(const Tsegment_stream_collection& Streams, EStreamType Kind, int N) {
    if (N < 0) return nullptr;
    for (int i = 0; i < Streams.Count(); ++i) {
        Tsegment_stream& S = Streams.GetItem(i);
        if (S.stream_type == Kind && N-- == 0) return &S;
    }
    return nullptr;
}

int CountOfKind(const Tsegment_stream_collection& Streams, EStreamType Kind) {
    int N = 0;
    for (int i = 0; i < Streams.Count(); ++i) N += Streams.GetItem(i).stream_type == Kind ? 1 : 0;
    return N;
}

}  // namespace

Tsegment_stream* TVideoSegmentstorage::AudioStream(int N) const { return NthOfKind(Streams_, ST_AUDIO, N); }
int TVideoSegmentstorage::AudioStreamCount() const { return CountOfKind(Streams_, ST_AUDIO); }
Tsegment_stream* TVideoSegmentstorage::SubtitleStream(int N) const { return NthOfKind(Streams_, ST_SUBTITLE, N); }
int TVideoSegmentstorage::SubtitleStreamCount() const { return CountOfKind(Streams_, ST_SUBTITLE); }

void TVideoSegmentstorage::SetDefaultSubtitle(int File, int Index, bool On) {
    // For an external file, an invalid File or Index throws out_of_range from GetItem.
    if (File >= 0) {
        External_Subts_.GetItem(File).Streams().GetItem(Index).SetDefaultStream(On);
        return;
    }
    External_Subts_.ClearDefaults();
    Default_Stt_file = -1;
    // When On, any negative Index collapses to -1, meaning no default.
    Default_Stt_Index = On ? std::max(Index, -1) : -1;
}

// Internal streams are searched before any external file.
bool TVideoSegmentstorage::ChooseDefaultSubtitle(const std::string& Language) {
    // A stream the input leaves out is never on the disc: it cannot be the one shown.
    for (int n = 0; n < SubtitleStreamCount(); ++n)
        if (SubtitleStream(n)->language == Language && !SubtitleStream(n)->LeftOut) {
            External_Subts_.ClearDefaults();
            Default_Stt_file = -1;
            Default_Stt_Index = n;
            return true;
        }
    // External files are searched in order. The first stream with a matching language is made the
    // default through its writer, which updates the title's pair.
    for (int f = 0; f < External_Subts_.Count(); ++f) {
        TExternal_Subt_Streams_Collection& Streams = External_Subts_.GetItem(f).Streams();
        for (int s = 0; s < Streams.Count(); ++s)
            if (Streams.GetItem(s).language == Language) {
                Streams.GetItem(s).SetDefaultStream(true);
                return true;
            }
    }
    // No default: no stream keeps a flag that says otherwise.
    External_Subts_.ClearDefaults();
    Default_Stt_file = -1;
    Default_Stt_Index = -1;
    return false;
}

std::string TVideo_segments_collection::Project_Name() const {
    // A stored name always wins, even over a first file with a usable name.
    if (!ProjectName_.empty()) return ProjectName_;
    if (Items_.empty()) return "New Project";
    const TAvFileSet& Set = Items_.front()->FileSet();
    // Both counts are checked first, so the GetItem calls below never throw.
    if (Set.Count() > 0 && Set.GetItem(0).Cluster().Count() > 0) {
        // A name that is blank after trimming falls through to "New Project".
        const std::string Name = TrimBlanks(UniExtractFileNameNoExt(Set.GetItem(0).Cluster().GetItem(0).FileName));
        if (!Name.empty()) return Name;
    }
    return "New Project";
}

void TVideo_segments_collection::TitleRemoving() {
    // This is called before removal, so a Count() of 1 means the title about to go is the last
    // one.
    if (Count() != 1) return;
    ProjectName_.clear();
    ProjectFile_.clear();
}

void TVideo_segments_collection::Delete(int Index) {
    // The bounds check runs first, so an invalid index throws before the name and file are
    // forgotten.
    GetItem(Index);
    TitleRemoving();
    TVtCollection::Delete(Index);
}

void TVideo_segments_collection::Clear() {
    // Clearing an already empty project keeps a name set before any title was added.
    if (!Items_.empty()) {
        // The last title removed is the only one.
        ProjectName_.clear();
        ProjectFile_.clear();
    }
    TVtCollection::Clear();
}

std::unique_ptr<TVideoSegmentstorage> TVideo_segments_collection::ExtractTitle(int Index) {
    // An invalid index throws before TitleRemoving can forget the name.
    GetItem(Index);
    TitleRemoving();
    return Extract(Index);
}

void TVideo_segments_collection::MoveTitle(int From, int To) {
    // Both indices are checked before anything moves, so a bad To cannot lose the title taken out
    // at From.
    GetItem(From);
    GetItem(To);
    if (From == To) return;
    // Erase, then insert at To. For [A, B, C] with From 0 and To 2, this gives [B, C, A]. The
    // title keeps its Collection_.
    std::unique_ptr<TVideoSegmentstorage> T = std::move(Items_[static_cast<std::size_t>(From)]);
    Items_.erase(Items_.begin() + From);
    Items_.insert(Items_.begin() + To, std::move(T));
}

void TVideo_segments_collection::TakeOver(TVideo_segments_collection& Other) {
    if (&Other == this) return;
    // This project's own titles are destroyed when Items_ is overwritten.
    Items_ = std::move(Other.Items_);
    // Clearing leaves Other in a known empty state after the move.
    Other.Items_.clear();
    // Each title now reports this collection, so Index() and Collection() look in the right list.
    for (auto& T : Items_) T->Collection_ = this;
    ProjectName_ = std::move(Other.ProjectName_);
    Other.ProjectName_.clear();
    ProjectFile_ = std::move(Other.ProjectFile_);
    Other.ProjectFile_.clear();
}

// --- Menu settings ---

TMenuStorage::TMenuStorage() { SetDefaults(); }

void TMenuStorage::SetDefaults() {
    // Through the writer, OnChange fires here only when present was false.
    Setpresent(true);
    auto_play = true;
    loop_playback = true;
    sequential_play = true;
    title = "Menu";
    background = "kvu.jpg";
    Setentries_per_pages(4);
    // Each font is reset first, so no field keeps an earlier value. SetSize is used so that the
    // height follows the size. The colours are yellow, red and blue in 0x00BBGGRR.
    ItemsFont_ = TTextFont{};
    ItemsFont_.Name = "Tahoma";
    ItemsFont_.SetSize(18);
    ItemsFont_.Style = fsBold;
    ItemsFont_.Color = 0xFFFFFF;
    TitleFont_ = TTextFont{};
    TitleFont_.Name = "Tahoma";
    TitleFont_.SetSize(24);
    TitleFont_.Style = fsBold | fsUnderline;
    TitleFont_.Color = 0xFFFFFF;
    buttons_normal_color = 0x00FFFF;
    buttons_selected_color = 0x0000FF;
    buttons_action_color = 0xFF0000;
}

void TMenuStorage::Assign(const TMenuStorage& Source) {
    if (&Source == this) return;
    // The writers fire OnChange only for a value that differs from the current one.
    Setpresent(Source.Present_);
    auto_play = Source.auto_play;
    loop_playback = Source.loop_playback;
    sequential_play = Source.sequential_play;
    title = Source.title;
    background = Source.background;
    Setentries_per_pages(Source.EntriesPerPages_);
    ItemsFont_ = Source.ItemsFont_;
    TitleFont_ = Source.TitleFont_;
    buttons_normal_color = Source.buttons_normal_color;
    buttons_selected_color = Source.buttons_selected_color;
    buttons_action_color = Source.buttons_action_color;
}

void TMenuStorage::Changed() {
    // With no handler set, a change notifies no one.
    if (OnChange) OnChange(this);
}

void TMenuStorage::Setpresent(bool Value) {
    if (Value == Present_) return;
    Present_ = Value;
    Changed();
}

void TMenuStorage::Setentries_per_pages(std::uint8_t Value) {
    // A page of no titles (or of more than a page holds) cannot be laid out.
    const auto V = static_cast<std::uint8_t>(std::clamp<int>(Value, MinEntriesPerPage, MaxEntriesPerPage));
    if (V == EntriesPerPages_) return;
    EntriesPerPages_ = V;
    Changed();
}

}  // namespace orv
