// The language pack component: finds the language files present, lists them for the
// language choice, remembers the choice in the registry store and applies a language
// to the program's named components (through an ILangTree the window provides). With
// the option "-co" (or "/co") on the command line it writes the reference file with
// every untranslated text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/C_LangPack_Record.h"
#include "engine/base/U_Format.h"
#include "engine/base/U_LogConsts.h"
#include "platform/RegStore.h"

namespace orv {

struct TLanguageEntry {
    std::string Text;        // the display name
    std::uint32_t Code = 0;  // (sub-number << 16) | language identifier
};

class TLangList {
public:
    // Name: the component's name, also the name of the registry value ("Lng_LangId").
    // Store: the registry store (the user's when none). ProgramDir: the program's folder
    // (the running program's when empty).
    TLangList(std::string Name, std::shared_ptr<TRegStore> Store = nullptr, std::string ProgramDir = "");
    ~TLangList();
    TLangList(const TLangList&) = delete;
    TLangList& operator=(const TLangList&) = delete;

    const std::string& Name() const { return Name_; }

    // Properties.
    TLangNameList ExcludedComps;
    std::string FilePrefix;
    std::string SubDir;
    std::string RegKey = "Software\\KVU\\Localization";
    bool Autoload = true;
    // BeforeLanguageSwitch(Sender, OldCode, NewCode, CanChange) may refuse a switch.
    std::function<void(TLangList&, std::uint32_t, std::uint32_t, bool&)> BeforeLanguageSwitch;
    std::function<void(TLangList&)> AfterLanguageSwitch;

    // Where the texts go: the window's tree of named components. Set before Loaded().
    void SetTree(const ILangTree* Tree);
    // End of loading: makes the reference and the applied record.
    void Loaded();

    // Seams: the sound of the "-co" option, messages for the user (a component that
    // could not be written, a language file that could not be applied), the user's
    // default language identifier (from the locale unless set).
    std::function<void()> Beep;
    std::function<void(const std::string&)> ShowMessage;
    std::function<std::uint16_t()> UserLanguage;
    // The log: a language file the scan skips, and where the reference file went (or why it
    // could not be written). Formats pass through Translate before they are filled in.
    std::function<void(TSeverity Severity, const std::string& Text)> Log;
    std::function<std::string(const std::string& English)> Translate;

    // Start-up, once: the "-co" option among Args (the arguments after the program's
    // path), the scan, and the saved language when Autoload is set.
    void Activate(const std::vector<std::string>& Args);
    bool Started() const { return Started_; }

    // True for an argument that asks for the reference file: after lower-casing, it
    // begins with "-co", or with "/co" when no further "/" follows (so a path such as
    // "/content/a.avi" is never taken for the option).
    static bool IsWriteOriginalOption(const std::string& Arg);

    void ScanLanguageFiles();
    const std::vector<TLanguageEntry>& Languages() const { return Languages_; }
    int LanguageIndex() const { return LanguageIndex_; }
    void SetLanguageIndex(int Index);
    bool LoadSavedLanguage();
    bool SelectLanguageByCode(std::uint32_t Code);
    bool SelectDefaultLanguage();
    std::uint32_t GetLanguageCode(int Index) const;
    // The applied file's language name (r2); empty before a file was applied.
    std::string GetLanguageName() const;
    // The flag picture (BMP bytes) of the code's sub-number-0 file; false and an empty
    // picture when that file cannot be read.
    bool LoadLanguageFlag(std::uint32_t Code, std::string& Picture) const;
    // Whether the last switch applied its file, and why not.
    bool LastApplied() const { return LastApplied_; }
    const std::string& LastError() const { return LastError_; }

    // The language folder, with a trailing "/".
    std::string GetLanguageDir() const;
    // Where the reference file is written: the language folder beside the program (the first
    // of the program's own candidates that exists, else <program folder>/SubDir, made when
    // missing); never the current folder. With a trailing "/".
    std::string GetReferenceDir() const;
    // Folder, prefix, sub-number text, four hexadecimal digits of the code's language, ".SPK".
    std::string BuildFileName(std::uint32_t Code, const std::string& SubNumber) const;
    // Folder, prefix, eight hexadecimal digits of the code, ".SPK".
    std::string FileNameOfCode(std::uint32_t Code) const;

    TLanguageRecord* Reference() { return Reference_.get(); }
    TLanguageRecord* Applied() { return Applied_.get(); }
    bool WriteOriginal();
    std::string OriginalFileName() const;

    // The reference file's header fields that Activate fills for "-co": the program's
    // packed version (the running program's unless set) and the input method name.
    std::function<std::uint32_t()> ProgramVersion;

private:
    void SaveChoice(std::uint32_t Code);
    void Report(TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args, bool Show = false);
    std::vector<std::string> ProgramLanguageDirs() const;
    bool SelectMatching(std::uint32_t Code, bool Whole);

    std::string Name_;
    std::shared_ptr<TRegStore> Store_;
    std::string ProgramDir_;
    const ILangTree* Tree_ = nullptr;
    std::unique_ptr<TLanguageRecord> Reference_, Applied_;
    std::vector<TLanguageEntry> Languages_;
    int LanguageIndex_ = 0;
    bool LastApplied_ = false, Started_ = false, AppliedAny_ = false;
    std::string LastError_;
    // Damaged files already named in the log (each scan finds them again).
    std::set<std::string> Skipped_;
};

// The main window's instance: "Lng_LangId", files "lang/TRV_*.SPK", the choice under
// "Software\KVU\Orvandel", and the components whose texts are never translated.
void SetupMainWindowLangList(TLangList& List);
std::vector<std::string> MainWindowExcludedComps();

}  // namespace orv
