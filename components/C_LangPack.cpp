/*
 * Finds the program's language files, lists them by display name and code, and switches the
 * program's texts to a chosen one through the applied record. The reference record writes the
 * untranslated texts when the "-co" option is given. Activate handles start-up: the option, the
 * scan, then (with Autoload) the language saved in the registry store or the user's default. Every
 * selection ends in SetLanguageIndex, which BeforeLanguageSwitch may refuse and which reports
 * through LastApplied, LastError and AfterLanguageSwitch. Loaded makes both records once, and they
 * share the tree and the exclusion list.
 */
#include "components/C_LangPack.h"

#include <algorithm>
#include <filesystem>

#include "components/C_VersionInfo.h"
#include "components/Lang_Languages.h"
#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"
#include "platform/TextFont.h"

namespace orv {

// Without a store a fresh TRegStore is used, and without a folder the running program's folder is
// used. A non-empty folder gets a trailing separator so file names can be appended to it directly.
TLangList::TLangList(std::string Name, std::shared_ptr<TRegStore> Store, std::string ProgramDir)
    : Name_(std::move(Name)), Store_(std::move(Store)), ProgramDir_(std::move(ProgramDir)) {
    if (!Store_) Store_ = std::make_shared<TRegStore>();
    if (ProgramDir_.empty()) ProgramDir_ = UniExtractFileDir(ExecutablePath(), true);
    if (!ProgramDir_.empty()) ProgramDir_ = UniIncludeTrailingBackslash(ProgramDir_);
}

TLangList::~TLangList() = default;

void TLangList::SetTree(const ILangTree* Tree) {
    Tree_ = Tree;
    if (Reference_) Reference_->SetTree(Tree);
    if (Applied_) Applied_->SetTree(Tree);
}

// Each record is made only once, so repeated calls are harmless. Both records keep the address of
// ExcludedComps, so they see later changes to it. The forwarder reads ShowMessage when a message
// comes, so ShowMessage may be set afterwards.
void TLangList::Loaded() {
    if (!Reference_) Reference_ = std::make_unique<TLanguageRecord>(Tree_, &ExcludedComps);
    if (!Applied_) Applied_ = std::make_unique<TLanguageRecord>(Tree_, &ExcludedComps);
    Reference_->ShowMessage = [this](const std::string& M) {
        if (ShowMessage) ShowMessage(M);
    };
}

// Lower-casing first makes "/CO" and "-Co" equal. Once a lone leading "/" becomes "-", any
// argument starting with "-co" matches: "/Co" gives "-co" and matches, while "-c" is too short to
// match.
bool TLangList::IsWriteOriginalOption(const std::string& Arg) {
    std::string A = LowerAscii(Arg);
    // A "/" starts an option only when no further "/" follows it: "/co" is the option,
    // "/content/a.avi" a path.
    if (!A.empty() && A[0] == '/') {
        if (A.find('/', 1) != std::string::npos) return false;
        A[0] = '-';
    }
    return A.compare(0, 3, "-co") == 0;
}

// Runs once. Only the first argument that asks for the reference file is acted on. Before the file
// is written, its header gets the program's version, the user's language identifier as eight
// hexadecimal digits (0x0407 gives "00000407"), the main form's font name when there is one, and
// the default character set.
void TLangList::Activate(const std::vector<std::string>& Args) {
    if (Started_) return;
    Loaded();
    for (const auto& Arg : Args) {
        if (!IsWriteOriginalOption(Arg)) continue;
        if (Beep) Beep();
        ScanLanguageFiles();
        TLangFileHeader& H = Reference_->Header;
        if (ProgramVersion) {
            H.Version = ProgramVersion();
        } else {
            TVersionInfo V;
            V.UseExecutable();
            H.Version = V.FileVersionInt();
        }
        const std::uint16_t User = UserLanguage ? UserLanguage() : UserDefaultLangId();
        H.InputMethod = Format("%.8x", {static_cast<unsigned>(User)});
        H.FontName.clear();
        if (Tree_)
            if (auto F = Tree_->MainFont()) H.FontName = F->Name;
        H.Charset = DEFAULT_CHARSET;
        if (WriteOriginal())
            Report(EVT_INFO, "Language reference file written: \"%s\"", {OriginalFileName()});
        else
            Report(EVT_ERROR, "The language reference file \"%s\" could not be written: %s",
                   {OriginalFileName(), Reference_->ErrorText()}, true);
        break;
    }
    // The scan runs whether or not the option was given, and Started_ is set only after the saved
    // language was chosen.
    ScanLanguageFiles();
    if (Autoload) LoadSavedLanguage();
    Started_ = true;
}

// Translate receives the unfilled format, so it can look texts up by their fixed English wording.
void TLangList::Report(TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args, bool Show) {
    const std::string Text = Format(Translate ? Translate(Fmt) : Fmt, Args);
    if (Log) Log(Severity, Text);
    if (Show && ShowMessage) ShowMessage(Text);
}

// Candidates are tried in this order: beside the program, in "../share/orvandel/" and in
// "system/", each followed by SubDir. There are none when the program folder is unknown.
std::vector<std::string> TLangList::ProgramLanguageDirs() const {
    if (ProgramDir_.empty()) return {};
    const std::string Sub = SubDir.empty() ? std::string() : UniIncludeTrailingBackslash(SubDir);
    return {ProgramDir_ + Sub, ProgramDir_ + "../share/orvandel/" + Sub, ProgramDir_ + "system/" + Sub};
}

// When no candidate exists, the current folder plus SubDir is returned, whether or not that folder
// exists.
std::string TLangList::GetLanguageDir() const {
    namespace fs = std::filesystem;
    for (const std::string& Dir : ProgramLanguageDirs())
        if (UniDirectoryExists(UniExcludeTrailingBackslash(Dir))) return Dir;
    std::error_code Ec;
    const std::string Cwd = UniIncludeTrailingBackslash(fs::current_path(Ec).string());
    return Cwd + (SubDir.empty() ? std::string() : UniIncludeTrailingBackslash(SubDir));
}

// With no program folder there are no candidates, so the current-folder result of GetLanguageDir
// is used.
std::string TLangList::GetReferenceDir() const {
    const auto Dirs = ProgramLanguageDirs();
    const std::string Dir = GetLanguageDir();
    // The language folder when it is one of the program's own; else (none exists yet) the one
    // beside the program (the store makes it).
    if (Dirs.empty() || std::find(Dirs.begin(), Dirs.end(), Dir) != Dirs.end()) return Dir;
    return Dirs.front();
}

// Only the low 16 bits of Code go into the name, so the sub-number comes from SubNumber alone. For
// example, 0x00010407 with "0000" gives "<prefix>00000407.SPK", the same name FileNameOfCode gives
// for 0x00000407.
std::string TLangList::BuildFileName(std::uint32_t Code, const std::string& SubNumber) const {
    return GetLanguageDir() + FilePrefix + SubNumber + Format("%.4x", {static_cast<unsigned>(Code & 0xFFFF)}) +
           ".SPK";
}

std::string TLangList::FileNameOfCode(std::uint32_t Code) const {
    return GetLanguageDir() + FilePrefix + Format("%.8x", {static_cast<unsigned>(Code)}) + ".SPK";
}

std::string TLangList::OriginalFileName() const { return GetReferenceDir() + FilePrefix + "ORIGINAL.SPK"; }

// Row 0 of the language table is skipped. For each language, sub-numbers are tried upward and the
// search stops at the first missing file: with files 0, 1 and 3, only 0 and 1 are listed. A file
// that exists but cannot be read is skipped without ending the search. The order (table row, then
// sub-number) decides which entry SelectMatching takes first.
void TLangList::ScanLanguageFiles() {
    Languages_.clear();
    for (int Row = 1; Row < TLAnguage::RowCount(); ++Row) {
        const std::uint16_t Id = TLAnguage::Row(Row).Id;
        for (std::uint32_t Sub = 0; Sub <= 0xFFFF; ++Sub) {
            const std::uint32_t Code = (Sub << 16) | Id;
            const std::string File = FileNameOfCode(Code);
            if (!UniFileExists(File)) break;
            try {
                std::vector<std::string> Warnings;
                const TLangFileData D = ReadLanguageFile(File, false, &Warnings);
                // Skipped_ makes each warning appear once, however often the scan runs. A skipped
                // file's key joins its name and its error, so the same file failing for a new
                // reason is logged again.
                Languages_.push_back({D.Header.DisplayName(), Code});
                for (const std::string& W : Warnings)
                    if (Skipped_.insert(W).second) Report(EVT_WARNING, "Language file: %s", {W});
            } catch (const TLangFileError& E) {
                // A file that cannot be read is left out (and named in the log); the next
                // sub-number is tried.
                if (Skipped_.insert(File + '\n' + E.what()).second)
                    Report(EVT_WARNING, "Language file \"%s\" skipped: %s", {File, std::string(E.what())});
            }
        }
    }
}

std::uint32_t TLangList::GetLanguageCode(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(Languages_.size())) return 0;
    return Languages_[static_cast<std::size_t>(Index)].Code;
}

std::string TLangList::GetLanguageName() const {
    return AppliedAny_ && Applied_ ? Applied_->Header.LanguageName : std::string();
}

// The file with sub-number "0000" of the code's language is read, whatever sub-number Code
// carries.
bool TLangList::LoadLanguageFlag(std::uint32_t Code, std::string& Picture) const {
    Picture.clear();
    try {
        Picture = ReadLanguageFile(BuildFileName(Code, "0000"), true).Header.Flag;
        return true;
    } catch (const TLangFileError&) {
        return false;
    }
}

// The code is stored under RegKey for the current user, as a DWORD value named after the
// component. A failing write is ignored.
void TLangList::SaveChoice(std::uint32_t Code) {
    if (RegKey.empty()) return;
    try {
        Store_->WriteValue(TRegRoot::CurrentUser, RegKey, Name_, TRegValue::Dword(Code));
    } catch (const std::exception&) {
        // The choice is only remembered when the store can be written.
    }
}

// The index and the saved choice change before the file is applied, so a file that fails still
// becomes the current and remembered choice. BeforeLanguageSwitch sees the old code (0 when the
// old index is out of range) and the new one.
void TLangList::SetLanguageIndex(int Index) {
    if (Index < 0 || Index >= static_cast<int>(Languages_.size())) return;
    Loaded();
    bool CanChange = true;
    if (BeforeLanguageSwitch) BeforeLanguageSwitch(*this, GetLanguageCode(LanguageIndex_), GetLanguageCode(Index), CanChange);
    if (!CanChange) return;
    LanguageIndex_ = Index;
    const std::uint32_t Code = GetLanguageCode(Index);
    if (Autoload) SaveChoice(Code);
    LastError_.clear();
    try {
        // A false result takes the record's reason. A thrown TLangFileError, which the record
        // passes on only for an unsupported format, is also shown to the user. Only a success sets
        // AppliedAny_ and calls AfterLanguageSwitch.
        LastApplied_ = Applied_->ApplyLanguageFile(FileNameOfCode(Code));
        if (!LastApplied_) LastError_ = Applied_->ErrorText();
    } catch (const TLangFileError& E) {
        LastApplied_ = false;
        LastError_ = E.what();
        if (ShowMessage) ShowMessage(LastError_);
    }
    if (LastApplied_) {
        AppliedAny_ = true;
        if (AfterLanguageSwitch) AfterLanguageSwitch(*this);
    }
}

// The current user's value is read before the machine's, and a read that throws counts as no
// value. The first numeric value alone decides the result: if it matches no listed file, false
// comes back without trying the default.
bool TLangList::LoadSavedLanguage() {
    if (RegKey.empty()) return SelectDefaultLanguage();
    for (TRegRoot Root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
        std::optional<TRegValue> V;
        try {
            V = Store_->ReadValue(Root, RegKey, Name_);
        } catch (const std::exception&) {
            V.reset();
        }
        if (V && V->Number()) return SelectLanguageByCode(*V->Number());
    }
    return SelectDefaultLanguage();
}

// Tries ever looser masks and takes the first listed entry at the first mask that matches. The
// masks are the whole code (only when Whole), then the language identifier in the low 16 bits,
// then the primary language in the low 10 bits. For example, 0x0807 with only 0x00000407 listed
// fails at 0xFFFF but matches at 0x3FF, since both give 0x007.
bool TLangList::SelectMatching(std::uint32_t Code, bool Whole) {
    const std::uint32_t Masks[] = {0xFFFFFFFFu, 0xFFFFu, 0x3FFu};
    for (std::uint32_t Mask : Masks) {
        if (Mask == 0xFFFFFFFFu && !Whole) continue;
        for (std::size_t I = 0; I < Languages_.size(); ++I)
            if ((Languages_[I].Code & Mask) == (Code & Mask)) {
                SetLanguageIndex(static_cast<int>(I));
                return true;
            }
    }
    return false;
}

bool TLangList::SelectLanguageByCode(std::uint32_t Code) { return SelectMatching(Code, true); }

// A bare identifier carries no sub-number, so the whole-code pass is skipped.
bool TLangList::SelectDefaultLanguage() {
    const std::uint16_t Id = UserLanguage ? UserLanguage() : UserDefaultLangId();
    return SelectMatching(Id, false);
}

bool TLangList::WriteOriginal() {
    Loaded();
    Reference_->Header.LanguageId = 0;
    Reference_->Header.Format = LangFileFormat;
    return Reference_->SaveToFile(OriginalFileName());
}

// TLangNameList compares these dotted names without case, and CollectComponents tests both the
// bare name and the dotted name.
std::vector<std::string> MainWindowExcludedComps() {
    return {
        "Frm_AddChapter.sp_chap_position",
        "Frm_AddChapter.TW_AddChapter",
        "Frm_AudioDelay.TW_AddChapter",
        "Frm_CheckMedia.dvd_writers_list",
        "Frm_CheckMedia.LbTitle",
        "Frm_CheckMedia.Tb_dvd_writers",
        "Frm_CheckMedia.Tb_Volume_Name",
        "Frm_CheckMedia.Tw_CheckMedia",
        "Frm_TrevantoMain.ActAbout",
        "Frm_TrevantoMain.ActAddChapter",
        "Frm_TrevantoMain.ActAddSegment",
        "Frm_TrevantoMain.ActAddStt",
        "Frm_TrevantoMain.ActBurnDvd",
        "Frm_TrevantoMain.ActConvert",
        "Frm_TrevantoMain.ActDown",
        "Frm_TrevantoMain.ActEditStt",
        "Frm_TrevantoMain.ActLoadProject",
        "Frm_TrevantoMain.ActPause",
        "Frm_TrevantoMain.ActRemoveChapter",
        "Frm_TrevantoMain.ActRemoveSegment",
        "Frm_TrevantoMain.ActRemoveStt",
        "Frm_TrevantoMain.ActSaveProject",
        "Frm_TrevantoMain.ActSetAudio",
        "Frm_TrevantoMain.ActSetAuthoring",
        "Frm_TrevantoMain.ActSetBurning",
        "Frm_TrevantoMain.ActSetChapters",
        "Frm_TrevantoMain.ActSetEncoding",
        "Frm_TrevantoMain.ActSetGeneral",
        "Frm_TrevantoMain.ActSetLanguage",
        "Frm_TrevantoMain.ActSetSubtitles",
        "Frm_TrevantoMain.ActSettings",
        "Frm_TrevantoMain.ActSetTvFormat",
        "Frm_TrevantoMain.ActToggleExpand",
        "Frm_TrevantoMain.ActUp",
        "Frm_TrevantoMain.LbAspectRatio",
        "Frm_TrevantoMain.LbAutoAspectRatio",
        "Frm_TrevantoMain.LbDuration",
        "Frm_TrevantoMain.lbInputFiletype",
        "Frm_TrevantoMain.LBNumberOfSegments",
        "Frm_TrevantoMain.LbpreviewDetails",
        "Frm_TrevantoMain.LbStatus",
        "Frm_TrevantoMain.LbStreamCount",
        "Frm_TrevantoMain.lbStreams",
        "Frm_TrevantoMain.LbTotalDuration",
        "Frm_TrevantoMain.tbConvert",
        "Frm_TrevantoMain.TBXToolbar1",
        "Frm_MovieDuration.Lb_Movie_Name",
        "Frm_MovieDuration.sp_duration",
        "Frm_Options.cb_aud_language",
        "Frm_Options.cb_stt_language",
        "Frm_Options.dvd_writers_list",
        "Frm_Options.Menu_Entries_Per_Pages",
        "Frm_Options.sp_chap_duration",
        "Frm_Options.sp_min_chap_duration",
        "Frm_Options.stt_font_name",
        "Frm_Options.stt_font_size",
        "Frm_Options.tb_aud_format",
        "Frm_Options.tb_aud_language",
        "Frm_Options.tb_max_bitrate",
        "Frm_Options.tb_menu_def_title",
        "Frm_Options.tb_min_bitrate",
        "Frm_Options.tb_stt_font",
        "Frm_Options.Tb_Target_Size",
        "Frm_SearchUpdate.lb_searchupdatetitle",
        "Frm_SearchUpdate.Tw_SearchUpdate",
        "Frm_TimeEdit.Lb_TimeEditLabel",
        "Frm_TimeEdit.sp_chap_position",
    };
}

void SetupMainWindowLangList(TLangList& List) {
    List.FilePrefix = "TRV_";
    List.SubDir = "lang";
    List.RegKey = "Software\\KVU\\Orvandel";
    List.Autoload = true;
    List.ExcludedComps.Assign(MainWindowExcludedComps());
}

}  // namespace orv
