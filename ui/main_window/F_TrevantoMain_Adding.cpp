#include "ui/main_window/F_TrevantoMain_Adding.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/files/U_UnicodeUtils.h"
#include "engine/dvd/U_IFO_Scanner.h"
#include "engine/inputs/U_av_inputs_Rules.h"
#include "platform/TextCase.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile.h"

namespace orv {

namespace {

constexpr const char* TxtLimitReached =
    "The limit in number of segments (%d) has been reached. No other segments can be added.";
constexpr const char* TxtAlreadyInCluster = "File \"%s\" is already inside a file cluster. Skipped";
constexpr const char* TxtUnsupported = "File \"%s\" is unsupported or not A/V file";
constexpr const char* TxtNoVideo = "File \"%s\" not added (doesn't contain a video stream)";
constexpr const char* TxtUnknownDuration = "File \"%s\" not added (Unknown duration)";
constexpr const char* TxtSkippingSubtitle = "Skipping subtitle file \"%s\". Reason: Empty or unsupported format";
constexpr const char* TxtLeftByLimit = "File \"%s\" not added: the project holds %d titles, its limit";
constexpr const char* TxtBesideProject =
    "File \"%s\" not added: the project file \"%s\" is loaded instead, and a project is loaded alone";
constexpr const char* TxtSubtitleAlreadyUsed =
    "Subtitle File \"%s\" ignored, it is already included in this video segments.";

// Upper-cases ASCII letters only: for fixed names such as "VTS_" and "VIDEO_TS".
std::string UpperAscii(std::string S) {
    for (char& C : S)
        if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    return S;
}

// Marks a batch or a title being built as running for as long as it lives, and tells whether
// it was the outermost one.
class TBusyScope {
public:
    explicit TBusyScope(bool& Flag) : Flag_(Flag), Outer_(!Flag) { Flag_ = true; }
    ~TBusyScope() {
        if (Outer_) Flag_ = false;
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;
    bool Outer() const { return Outer_; }

private:
    bool& Flag_;
    bool Outer_;
};

// The hourglass while it lives (when On), restored however the work ends.
class TCursorScope {
public:
    TCursorScope(TAddFilesPrompts& Prompts, bool On) : Prompts_(Prompts), On_(On) {
        if (On_) Prompts_.SetBusyCursor(true);
    }
    ~TCursorScope() {
        if (On_) Prompts_.SetBusyCursor(false);
    }
    TCursorScope(const TCursorScope&) = delete;
    TCursorScope& operator=(const TCursorScope&) = delete;

private:
    TAddFilesPrompts& Prompts_;
    bool On_;
};

}  // namespace

int AutoChapterCount(const TTrevantoSettings& Settings, std::int64_t DurationUs) {
    const std::int64_t IntervalMs = Settings.Chap_Duration_Ms();
    if (!Settings.Chap_AutoInsertChapter || IntervalMs <= 0 || DurationUs <= 0) return 0;
    if (Settings.Chap_dont_insert_in_small_segments && Settings.Chap_Minimum_Segment_Duration_Ms > DurationUs / 1000)
        return 0;
    const std::int64_t Count = DurationUs / (IntervalMs * 1000);
    return static_cast<int>(std::min<std::int64_t>(Count, MaxAutoChapters));
}

std::string TitleNameOfFile(const std::string& FirstFile) {
    const std::string Name = UniExtractFileNameNoExt(FirstFile);
    if (UpperAscii(Name).find("VTS_") == std::string::npos) return Name;
    // A title set of a DVD folder: named after the disc's folder.
    std::string Dir = UniExtractFileDir(FirstFile, false);
    std::string Folder = UniExtractFileName(Dir);
    if (UpperAscii(Folder) == "VIDEO_TS") Folder = UniExtractFileName(UniExtractFileDir(Dir, false));
    return Folder.empty() ? std::string(DvdTitlesetName) : Folder;
}

float PictureAspect(int Width, int Height, int SarNum, int SarDen) {
    if (Height <= 0) return 0.0f;
    if (SarNum == 0 || SarDen == 0) return static_cast<float>(Width) / static_cast<float>(Height);
    return static_cast<float>(static_cast<double>(Width) * SarNum / (static_cast<double>(Height) * SarDen));
}

bool IsProjectFileName(const std::string& Path) { return UpperAscii(UniExtractFileExt(Path, true)) == "ORVDOC"; }

bool IsDvdManagerFileName(const std::string& Path) { return UpperAscii(UniExtractFileName(Path)) == "VIDEO_TS.IFO"; }

void SortPendingPaths(std::vector<std::string>& Paths) {
    std::vector<std::pair<std::string, std::string>> Keyed;
    Keyed.reserve(Paths.size());
    for (std::string& P : Paths) Keyed.emplace_back(UpperCaseText(P), std::move(P));
    std::stable_sort(Keyed.begin(), Keyed.end());
    Paths.clear();
    for (auto& K : Keyed) Paths.push_back(std::move(K.second));
}

TFileAdder::TFileAdder(TVideo_segments_collection& Project, TMenuStorage& Menu, const TTrevantoSettings& Settings,
                       const TExtensionFilter& Media, const TExtensionFilter& Subtitles, TAddFilesPrompts& Prompts,
                       TLogFmtEvent Log, TTranslate Translate)
    : Project_(Project),
      Menu_(Menu),
      Settings_(Settings),
      Media_(Media),
      Subtitles_(Subtitles),
      Prompts_(Prompts),
      Log_(std::move(Log)),
      Translate_(std::move(Translate)) {}

std::string TFileAdder::Warn(const std::string& Fmt, const TFmtArgs& Args) {
    const std::string Translated = Translate_ ? Translate_(Fmt) : Fmt;
    if (Log_) Log_(this, EVT_WARNING, Translated, Args);
    return Format(Translated, Args);
}

void TFileAdder::WarnWithStatus(const std::string& Fmt, const TFmtArgs& Args) { Prompts_.SetStatus(Warn(Fmt, Args)); }

void TFileAdder::Add(std::vector<std::string> Paths, int DropTitle) {
    if (DropTitle >= 0 && DropTitle < Project_.Count()) {
        // Subtitle files dropped on a title belong to it; the rest is added as usual.
        TVideoSegmentstorage& Title = Project_.GetItem(DropTitle);
        std::vector<std::string> Rest;
        for (std::string& P : Paths) {
            if (!Subtitles_.Matches(P)) {
                Rest.push_back(std::move(P));
                continue;
            }
            bool Used = false;
            try {
                Used = Title.External_Subts().ContainsFile(P);
            } catch (const std::exception&) {
                Used = false;
            }
            if (Used)
                Warn(TxtSubtitleAlreadyUsed, {UniExtractFileName(P)});
            else
                AddSubtitleFile(Title, P);
        }
        Paths = std::move(Rest);
    }
    Queue_.push_back(std::move(Paths));
    if (!Busy_) Drain();
}

void TFileAdder::Drain() {
    bool AnyFailed = false;
    {
        TBusyScope Scope(Busy_);
        TCursorScope Cursor(Prompts_, true);
        bool Failed = false;
        for (;;) {
            while (!Queue_.empty()) {
                std::vector<std::string> Pending = std::move(Queue_.front());
                Queue_.pop_front();
                if (RunBatch(std::move(Pending))) Failed = true;
            }
            if (!Failed) break;
            // The box runs an event loop of its own: what arrives meanwhile is worked through
            // before the batch ends.
            AnyFailed = true;
            Failed = false;
            Prompts_.ShowFailureBox();
            if (Queue_.empty()) break;
        }
    }
    if (OnBatchFinished) OnBatchFinished(AnyFailed);
}

bool TFileAdder::RunBatch(std::vector<std::string> Pending) {
    SortPendingPaths(Pending);
    bool Failed = false;

    // First pass: a project file replaces the whole batch; a DVD folder's video manager
    // becomes the title sets of its folder, in its place: the other files of the batch are
    // kept, so that nothing given is lost without a word.
    for (const std::string& Path : Pending) {
        if (!IsProjectFileName(Path)) continue;
        const std::string Project = Path;
        // Loading a project replaces the list, so nothing else of the batch can join it: each
        // other path (a second project too) is named as not added, and the batch counts as
        // failed.
        for (const std::string& Other : Pending)
            if (Other != Project) {
                Warn(TxtBesideProject, {Other, Project});
                Failed = true;
            }
        if (OnLoadProject) OnLoadProject(Project);
        return Failed;
    }
    std::vector<std::string> Expanded;
    for (std::string& Path : Pending) {
        if (!IsDvdManagerFileName(Path)) {
            Expanded.push_back(std::move(Path));
            continue;
        }
        std::vector<std::string> TitleSets;
        DvdTitleSetFiles(Path, TitleSets);
        if (TitleSets.empty()) {
            // A folder without any title set: nothing to add from it.
            Failed = true;
            WarnWithStatus(TxtUnsupported, {Path});
        }
        for (std::string& Ifo : TitleSets) Expanded.push_back(std::move(Ifo));
    }
    Pending = std::move(Expanded);

    // Second pass.
    std::vector<std::string> Used;
    for (std::size_t I = 0; I < Pending.size(); ++I) {
        const std::string& Path = Pending[I];
        if (Subtitles_.Matches(Path)) continue;
        if (Project_.Count() >= MaxProjectTitles) {
            Warn(TxtLimitReached, {MaxProjectTitles});
            // Each path the limit leaves out is named, so none goes without a word.
            for (std::size_t J = I; J < Pending.size(); ++J)
                if (!Subtitles_.Matches(Pending[J])) Warn(TxtLeftByLimit, {Pending[J], MaxProjectTitles});
            break;
        }
        if (std::find(Used.begin(), Used.end(), Path) != Used.end()) {
            Warn(TxtAlreadyInCluster, {UniExtractFileName(Path)});
            continue;
        }
        if (AddOnePath(Path, Used)) Failed = true;
        Prompts_.ProcessEvents();
    }
    return Failed;
}

bool TFileAdder::AddOnePath(const std::string& Path, std::vector<std::string>& Used) {
    try {
        auto Input = std::make_unique<TAv_input_file>();
        Input->OnLog = Log_;
        Input->Files.OpenFromFile(Path);
        if (!Input->Open()) {
            WarnWithStatus(TxtUnsupported, {Path});
            return true;
        }
        if (!Input->HasVideo) {
            WarnWithStatus(TxtNoVideo, {Path});
            return true;
        }
        if (Input->GetDuration() <= 0 && !Prompts_.AskDuration(*Input)) {
            // Not counted as a failure: the user chose not to give a duration.
            WarnWithStatus(TxtUnknownDuration, {UniExtractFileName(Path)});
            return false;
        }
        for (int i = 0; i < Input->Files.Count(); ++i) Used.push_back(Input->Files.GetItem(i).FileName);
        if (!AddSegment(std::move(Input))) {
            WarnWithStatus(TxtUnsupported, {Path});
            return true;
        }
        if (Project_.Count() == 1) CopyMenuDefaults();
        if (OnTitlesChanged) OnTitlesChanged();
        return false;
    } catch (const std::exception&) {
        WarnWithStatus(TxtUnsupported, {Path});
        return true;
    }
}

void TFileAdder::CopyMenuDefaults() {
    Menu_.Setpresent(Settings_.Auth_Integrate_Menu);
    Menu_.auto_play = Settings_.Auth_Auto_Start;
    Menu_.loop_playback = Settings_.Auth_Loop_Playback;
    Menu_.sequential_play = Settings_.Auth_Sequential_Playback;
    Menu_.background = Settings_.Menu_Default_Background;
    Menu_.Setentries_per_pages(static_cast<std::uint8_t>(Settings_.Menu_Entries_Per_Pages()));
    // The settings keep the title untranslated; the project gets it in the current language.
    // Only the default title is the program's text; a title of the user's stays as typed.
    const std::string& Title = Settings_.Menu_Default_title;
    Menu_.title = Translate_ && Title == "My DVD" ? Translate_(Title) : Title;
    Menu_.SetTitle_Font(Settings_.Menu_Title_Font());
    Menu_.SetItems_Font(Settings_.Menu_Font());
}

TVideoSegmentstorage* TFileAdder::AddSegment(std::unique_ptr<TAv_input_file> Input) {
    if (!Input || !Input->Opened) return nullptr;
    TVideoSegmentstorage* Result = nullptr;
    {
        TBusyScope Scope(Busy_);
        TCursorScope Cursor(Prompts_, Scope.Outer());
        Prompts_.ProcessEvents();
        // The title joins the project only as a whole: one that fails half-way is taken out
        // again before anyone sees it (no events are handled while it is built).
        TVideoSegmentstorage& Title = Project_.Add();
        try {
            BuildTitle(Title, *Input);
            Result = &Title;
        } catch (const std::exception&) {
            const int Index = Project_.IndexOf(&Title);
            if (Index >= 0) Project_.Delete(Index);
        }
        Input.reset();
    }
    // Paths that arrived while the title was built follow it.
    if (!Busy_ && !Queue_.empty()) Drain();
    return Result;
}

void TFileAdder::BuildTitle(TVideoSegmentstorage& Title, TAv_input_file& Input) {
    TAvFileCluster& Cluster = Title.FileSet().Add();
    CopyStoredFiles(Input.Files, Cluster.Cluster());
    Cluster.file_type = Input.FormatName();
    Cluster.frame_rate = Input.FrameRate();
    Cluster.duration_from_file = Input.Duration >= 0 ? Input.Duration : 0;
    Cluster.duration_from_user = std::max<std::int64_t>(Input.GetDuration(), 0);
    // Start times measured on an opening of their own: the input may have been read already
    // (the duration dialog measures on it).
    if (!Input.TakeStartTimesFrom(Input.Files)) Input.ScanStartTimes();
    Cluster.Sync_Ok = Input.StartTimesScanned;
    Cluster.start_Pts = Input.FirstPtsBase;
    Cluster.start_Dts = Input.FirstDtsBase;
    Cluster.real_frame_rate = Input.FrameRateNum;
    Cluster.real_frame_rate_base = Input.FrameRateDen;

    Title.Chapters().AddEvery(AutoChapterCount(Settings_, Cluster.duration_from_user), Settings_.Chap_Duration_Ms());

    // The picture as it is shown: a phone clip stored on its side is upright.
    Cluster.aspect_ratio = static_cast<float>(RotatedAspect(
        PictureAspect(Input.Width, Input.Height, Input.SampleAspectNum, Input.SampleAspectDen), Input.Rotation));

    for (int i = 0; i < Input.StreamCount(); ++i) {
        Tsegment_stream& S = Title.Streams().AddFromInput(Input.FormatContext->streams[i], Settings_.Aud_default_language());
        S.file_index = 0;
        S.Pts_Offset = Input.GetFirstPts(i);
        S.Dts_Offset = Input.GetFirstDts(i);
    }

    Title.External_Subts().type_setting_list().Assign(Settings_.Stt_TypeSettings());
    AddSubtitleFiles(Title);
    if (Settings_.Stt_auto_select_on_dvd) Title.ChooseDefaultSubtitle(Settings_.Stt_default_language());

    Title.friendly_name = Cluster.Cluster().Count() > 0 ? TitleNameOfFile(Cluster.Cluster().GetItem(0).FileName)
                                                        : std::string();
}

bool TFileAdder::ReadAppendedSubtitle(TVideoSegmentstorage& Title, TExternal_Subt& File, const std::string& Name) {
    bool Read = false;
    try {
        Read = File.ReadStreams(Settings_.Stt_default_language());
    } catch (const std::exception&) {
        Read = false;
    }
    if (!Read) {
        Warn(TxtSkippingSubtitle, {Name});
        const int Index = Title.External_Subts().IndexOf(&File);
        if (Index >= 0) Title.External_Subts().Delete(Index);
    }
    return Read;
}

void TFileAdder::AddSubtitleFiles(TVideoSegmentstorage& Title) {
    if (Title.FileSet().Count() == 0 || Title.FileSet().GetItem(0).Cluster().Count() == 0) return;
    const std::string First = Title.FileSet().GetItem(0).Cluster().GetItem(0).FileName;
    const std::string Dir = UniExtractFileDir(First, true);
    // Every "name.*" beside the first file, compared without regard to case as the file
    // systems the names come from do; in name order, so the result does not depend on the
    // order the folder lists them in.
    const std::string Prefix = UpperAscii(UniExtractFileNameNoExt(First) + ".");
    std::vector<std::string> Names;
    std::error_code Ec;
    for (std::filesystem::directory_iterator It(Dir.empty() ? std::string(".") : Dir, Ec), End; !Ec && It != End;
         It.increment(Ec)) {
        std::error_code TypeEc;
        if (It->is_directory(TypeEc)) continue;
        const std::string Name = It->path().filename().string();
        if (UpperAscii(Name).compare(0, Prefix.size(), Prefix) == 0) Names.push_back(Name);
    }
    std::sort(Names.begin(), Names.end());
    for (const std::string& Name : Names) {
        if (!Subtitles_.Matches(Name)) continue;
        const std::string Path = Dir + Name;
        try {
            if (Title.External_Subts().ContainsFile(Path)) continue;
        } catch (const std::exception&) {
            continue;
        }
        TExternal_Subt& File = Title.External_Subts().Add();
        File.filename = Path;
        ReadAppendedSubtitle(Title, File, Name);
    }
}

bool TFileAdder::AddSubtitleFile(TVideoSegmentstorage& Title, const std::string& Path) {
    TExternal_Subt& File = Title.External_Subts().Add();
    File.filename = Path;
    if (!ReadAppendedSubtitle(Title, File, UniExtractFileName(Path))) return false;
    // A title that has a default subtitle keeps it when files are added one by one.
    if (Settings_.Stt_auto_select_on_dvd && Title.NoDefaultSubtitle())
        Title.ChooseDefaultSubtitle(Settings_.Stt_default_language());
    if (OnSubtitlesChanged && Title.Collection() == &Project_) OnSubtitlesChanged(Title.Index());
    return true;
}

}  // namespace orv
