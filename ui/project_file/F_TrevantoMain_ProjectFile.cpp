#include "ui/project_file/F_TrevantoMain_ProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "engine/files/U_ReplaceTarget.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/project/U_VTHelper_Properties.h"
#include "engine/base/Various_utils.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile_Values.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile_Values.h"
#include "ui/project_file/XmlPropertyStore.h"

namespace orv {

namespace {

std::string SystemError(int Error) { return std::strerror(Error); }

// The file's bytes, at most one more than the reader accepts (so a larger file is refused
// by size, and a device never reads on for ever).
// Decimal digits only, at most 9 of them (always within 32 bits).
bool IsPlainCount(const std::string& Text) {
    if (Text.empty() || Text.size() > 9) return false;
    for (const char C : Text)
        if (C < '0' || C > '9') return false;
    return true;
}

bool ReadProjectBytes(const std::string& Path, std::string& Bytes, std::string& Error) {
    // A project is a regular file: anything else is named for what it is.
    if (const std::string Problem = UniRegularFileProblem(Path); !Problem.empty()) {
        Error = orv::Format("the file cannot be opened (%s)", {Problem});
        return false;
    }
    const int Fd = UniFileOpen(Path, fmOpenRead | fmShareDenyNone);
    if (Fd < 0) {
        Error = orv::Format("the file cannot be opened (%s)", {SystemError(errno)});
        return false;
    }
    Bytes.clear();
    char Buffer[65536];
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) {
            Error = orv::Format("the file cannot be read (%s)", {SystemError(errno)});
            ::close(Fd);
            return false;
        }
        if (N == 0) break;
        Bytes.append(Buffer, static_cast<std::size_t>(N));
        if (Bytes.size() > MaxXmlDocumentBytes) break;
    }
    ::close(Fd);
    return true;
}

bool WriteAll(int Fd, const std::string& Bytes) {
    std::size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) {
            if (N == 0) errno = EIO;
            return false;
        }
        Done += static_cast<std::size_t>(N);
    }
    return true;
}

// Writes Bytes to a new file beside Target, flushes it to the disk and renames it over
// Target, so the old file stays whole until the new one is complete.
bool WriteFileReplacing(const std::string& Target, const std::string& Bytes, std::string& Error) {
    Error = ReplaceRefusal(Target);
    if (!Error.empty()) return false;
    const std::string Dir = UniExtractFileDir(Target, true);
    const std::string Name = UniExtractFileName(Target);
    std::random_device Seed;
    std::mt19937 Random(Seed());
    std::string Temp;
    int Fd = -1;
    for (int Try = 0; Try < 100 && Fd < 0; ++Try) {
        Temp = Dir + "." + Name + "." + std::to_string(Random() % 1000000) + ".tmp";
        Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (Fd < 0 && errno != EEXIST) break;
    }
    if (Fd < 0) {
        Error = SystemError(errno);
        return false;
    }
    bool Ok = WriteAll(Fd, Bytes) && ::fsync(Fd) == 0;
    int Saved = errno;
    if (::close(Fd) != 0 && Ok) {
        Ok = false;
        Saved = errno;
    }
    if (Ok && ::rename(Temp.c_str(), Target.c_str()) != 0) {
        Ok = false;
        Saved = errno;
    }
    if (!Ok) {
        ::unlink(Temp.c_str());
        Error = SystemError(Saved);
        return false;
    }
    // The new name itself reaches the disk with its folder.
    const int DirFd = ::open(Dir.empty() ? "." : Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DirFd >= 0) {
        ::fsync(DirFd);
        ::close(DirFd);
    }
    return true;
}

bool IsAbsolute(const std::string& Name) { return !Name.empty() && Name.front() == '/'; }

}  // namespace

// --- The document ---

std::string ProjectFileBytes(const TVideo_segments_collection& Project, const TMenuStorage& Menu,
                             const std::string& Version) {
    TXmlElement Root;
    Root.Name = ProjectRootName;
    TXmlPropertyStore Store(Root);
    Store.WriteText("AppName", ProjectAppName);
    Store.WriteText("AppVersion", Version);
    Store.WriteText("AppMinVersion", ProjectMinVersion);
    WritePublished(Menu, MenuStorageProperties(), *Store.Child("menu", true));
    WritePublished(Project, VideoSegmentsProperties(), *Store.Child("segments", true));
    return WriteXmlDocument(Root);
}

TProjectDocument::TProjectDocument(std::string_view Bytes) : Root_(ParseXmlDocument(Bytes)) {}

TProjectDocument::~TProjectDocument() = default;

bool TProjectDocument::RootMatches() const { return Root_->Name == ProjectRootName; }

std::string TProjectDocument::AppName() const {
    const TXmlElement* E = RootMatches() ? Root_->FindChild("AppName") : nullptr;
    return E ? E->Value : std::string();
}

std::string TProjectDocument::AppVersion() const {
    const TXmlElement* E = RootMatches() ? Root_->FindChild("AppVersion") : nullptr;
    return E ? E->Value : std::string();
}

void TProjectDocument::ReadInto(TVideo_segments_collection& Project, TMenuStorage& Menu) const {
    if (!RootMatches()) return;
    TXmlPropertyStore Store(*Root_);
    if (auto M = Store.Child("menu", false)) ReadPublished(Menu, MenuStorageProperties(), *M, "menu");
    // The rules read a count that is no number as -1 and then load no title at all; a title
    // count that is not a plain number (negative, or beyond 32 bits) is damage and refused.
    if (const TXmlElement* Segments = Root_->FindChild("segments"))
        if (const TXmlElement* Count = Segments->FindChild("Count"); Count && !IsPlainCount(Count->Value))
            throw EPropertyStoreError("segments/Count: the count \"" + Count->Value + "\" is not a number of titles");
    if (auto S = Store.Child("segments", false)) ReadPublished(Project, VideoSegmentsProperties(), *S, "segments");
}

// --- Saving and loading ---

bool TProjectFile::Save(const std::string& ChosenName) {
    if (Project_.Count() == 0) return false;
    const std::string Target = UniChangeFileExt(ChosenName, ProjectFileExtension);
    const std::string OldName = Project_.StoredProject_Name();
    Project_.SetProject_Name(UniExtractFileNameNoExt(Target));
    std::string Error;
    if (!WriteFileReplacing(Target, ProjectFileBytes(Project_, Menu_, ProgramVersion), Error)) {
        Project_.SetProject_Name(OldName);
        LogFmt(EVT_ERROR, "Project \"%s\" could not be saved: %s", Target, Error);
        Prompts_.ShowWarning(Prompts_.Translate("The project could not be saved.") + "\r\n" +
                             Prompts_.Translate("See the log for more details."));
        return false;
    }
    Project_.SetProjectFile(Target);
    LogFmt(EVT_INFO, Prompts_.Translate("Project \"%s\" saved."), Target);
    return true;
}

bool TProjectFile::Refuse(const std::string& Path, const std::string& Reason) {
    LogFmt(EVT_ERROR, "File \"%s\" is not a valid project file", Path);
    if (!Reason.empty()) LogFmt(EVT_ERROR, "File \"%s\": %s", Path, Reason);
    Prompts_.ShowWarning(
        orv::Format(Prompts_.Translate("This file doesn't seem to be a valid %s project file."), {ProjectAppName}));
    return false;
}

bool TProjectFile::CheckTitleFiles(const TVideoSegmentstorage& Title, std::string& BadFile) {
    BadFile.clear();
    if (Title.FileSet().Count() == 0) return false;
    const TFileCluster& Files = Title.FileSet().GetItem(0).Cluster();
    if (Files.Count() == 0) return false;
    // Names in a project are full paths; a missing file is missing whatever size was recorded,
    // and a FIFO, device or folder in a file's place is no file of the title either.
    for (int i = 0; i < Files.Count(); ++i) {
        BadFile = Files.GetItem(i).FileName;
        if (!IsAbsolute(BadFile) || !UniRegularFileProblem(BadFile).empty()) return false;
    }
    return Files.CheckFiles(BadFile);
}

bool TProjectFile::Load(const std::string& Path) {
    std::string Bytes, Error;
    if (!ReadProjectBytes(Path, Bytes, Error)) return Refuse(Path, Error);
    std::unique_ptr<TProjectDocument> Doc;
    try {
        Doc = std::make_unique<TProjectDocument>(Bytes);
    } catch (const EXmlError& E) {
        return Refuse(Path, E.what());
    }
    if (!Doc->RootMatches()) return Refuse(Path, "its root element is not \"" + std::string(ProjectRootName) + "\"");
    if (Doc->AppName() != ProjectAppName) return Refuse(Path, "");

    const std::string Version = Doc->AppVersion();
    if (CompareVersions(ProjectMinVersion, Version) > 0) {
        LogFmt(EVT_ERROR, "File \"%s\" comes from an older version (%s) that is no longer supported.", Path, Version);
        Prompts_.ShowWarning(
            Prompts_.Translate("This project file is too old to be loaded. A more recent project file is needed."));
        return false;
    }
    if (CompareVersions(ProgramVersion, Version) > 0)
        LogFmt(EVT_WARNING,
               "File \"%s\" was created with an earlier version, you should save to update to this version.", Path);

    // Read into a new model and a copy of the menu settings: a file that turns out to be
    // damaged leaves the project as it was.
    TVideo_segments_collection Loaded;
    TMenuStorage Menu;
    Menu.Assign(Menu_);
    try {
        Doc->ReadInto(Loaded, Menu);
    } catch (const std::exception& E) {
        return Refuse(Path, E.what());
    }
    // Numbers no run of the program makes are brought into its ranges before anything uses them.
    ClampProjectValues(Loaded, Menu, [this](const std::string& Line) { Log(EVT_WARNING, Line); });
    Menu_.Assign(Menu);

    if (Loaded.Count() == 0) LogFmt(EVT_WARNING, "Project \"%s\" holds no title", Path);
    if (Loaded.Count() > MaxProjectTitles) {
        LogFmt(EVT_WARNING, "This save contains more segments (%d) than the limit (%d). Last segments will be removed.",
               Loaded.Count(), MaxProjectTitles);
        while (Loaded.Count() > MaxProjectTitles) Loaded.Delete(Loaded.Count() - 1);
    }
    bool TitleRemoved = false;
    for (int t = 0; t < Loaded.Count();) {
        TVideoSegmentstorage& Title = Loaded.GetItem(t);
        Title.Chapters().Sort();
        std::string BadFile;
        if (!CheckTitleFiles(Title, BadFile)) {
            Loaded.Delete(t);
            TitleRemoved = true;
            LogFmt(EVT_WARNING, Prompts_.Translate("File not found or changed: \"%s\""), BadFile);
            continue;
        }
        Texternal_subt_collection& Subs = Title.External_Subts();
        for (int f = 0; f < Subs.Count();) {
            TExternal_Subt& File = Subs.GetItem(f);
            if (IsAbsolute(File.filename) && File.ReadStreams(SubtitleLanguage)) {
                ++f;
                continue;
            }
            LogFmt(EVT_WARNING, Prompts_.Translate("Subtitle file not found or changed: \"%s\""), File.filename);
            Subs.Delete(f);
        }
        ++t;
    }

    // The titles come from this file now (an empty project has none).
    if (Loaded.Count() > 0) Loaded.SetProjectFile(Path);
    if (OnProjectReplacing) OnProjectReplacing();
    Project_.TakeOver(Loaded);
    if (OnProjectReplaced) OnProjectReplaced();
    if (TitleRemoved)
        Prompts_.ShowWarning(Prompts_.Translate("At least one file can't be loaded.") + "\r\n" +
                             Prompts_.Translate("See the log for more details."));
    return Project_.Count() > 0;
}

}  // namespace orv
