// The user's settings: 41 published properties with their defaults, kept in the current
// user's registry key "Software\KVU\Orvandel\settings" by the same property-tree rules as
// the project file (one property table, the shared font and style-list tables).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/U_LogConsts.h"
#include "engine/convert/U_av_convert_50.h"
#include "engine/convert/U_av_convert_50_Rules.h"
#include "engine/subtitles/U_SttBase.h"
#include "platform/RegStore.h"
#include "platform/TextFont.h"

namespace orv {

class TPropertyTable;

// e_video_standard and e_tv_screen are the conversion's own (U_av_convert_50_Rules.h).

enum e_resize : std::uint8_t { r_automatic, r_letterbox, r_panscan };
enum e_audio_format : std::uint8_t { af_automatic, af_ac3, af_mpeg1, af_pcm };

inline constexpr std::int64_t MinChapterDurationMs = 15000;
inline constexpr std::int32_t MinMenuEntriesPerPage = 1;
inline constexpr std::int32_t MaxMenuEntriesPerPage = 10;

// The key below the current user's root and the sub-key that holds the settings.
inline constexpr std::string_view SettingsRegKey = "Software\\KVU\\Orvandel";
inline constexpr std::string_view SettingsRegSubKey = "settings";

// Path without its trailing separators; the root "/" stays "/" (never the empty path).
std::string ExcludeTrailingSeparator(std::string Path);

class TTrevantoSettings {
public:
    // ProgramFolder serves only for the default background picture.
    explicit TTrevantoSettings(std::string ProgramFolder);
    TTrevantoSettings(const TTrevantoSettings&) = delete;
    TTrevantoSettings& operator=(const TTrevantoSettings&) = delete;

    // Every property to its default. The style list keeps further entries; its first is
    // reset (one is added to an empty list).
    void SetDefaults();
    // Reads the settings key. Throws EPropertyStoreError for a value that cannot be read
    // and TRegStoreError for a store file that cannot be read.
    void Load(const TRegStore& Store);
    // Loads value by value: a value that cannot be read falls back to its default alone, with
    // a warning naming it; a line of the store that is not understood is named in a warning; a
    // working folder that is empty or not absolute becomes the default one, with a warning. A
    // store file that cannot be read logs "Load settings error. Reset to defaults." (and the
    // reason) and applies every default; Unread, when given, then receives the reason (else it
    // is emptied). A value of a type its setting cannot hold (a number for a text, bytes) falls
    // back too. False when anything fell back (a line not understood counts); Damage, when
    // given, then receives what did first (and how many more), else it is emptied.
    // JobRefusal, when given, receives what of that a job nobody watches cannot run with (the
    // first, and how many more), else it is emptied: a store file that cannot be trusted as a
    // whole (no REGEDIT4 line, not text, cut short, empty), a key line of the settings not
    // understood, or a setting whose default would act on the user's files or media (the
    // working folder, burning on or off, the writer, deleting after the burn, the originals)
    // that cannot be read. Lines of other keys are named in warnings and decide nothing.
    bool LoadOrReset(const TRegStore& Store, TLoggingObject& Log, std::string* Unread = nullptr,
                     std::string* Damage = nullptr, std::string* JobRefusal = nullptr);
    // Writes every property. Throws TRegStoreError when the store cannot be written.
    void Save(TRegStore& Store) const;

    const std::string& ProgramFolder() const { return ProgramFolder_; }

    // Plain properties: their setters store the value as given.
    std::string Gen_Workingfolder;
    bool Gen_CheckForUpdate = true;
    bool Gen_BypassPromptForUpdateDialog = false;
    std::string Gen_Theme;
    bool Gen_FlipPreview = false;
    bool Gen_RememberLastOpenedFolder = false;
    bool Chap_AutoInsertChapter = true;
    bool Chap_dont_insert_in_small_segments = true;
    std::int64_t Chap_Minimum_Segment_Duration_Ms = 900000;
    bool Auth_Auto_Start = true;
    bool Auth_Integrate_Menu = true;
    bool Auth_Sequential_Playback = true;
    bool Auth_Loop_Playback = true;
    std::string Menu_Default_title;
    std::string Menu_Default_Background;
    e_video_standard TvFmt_Video_Standard = vs_automatic;
    e_tv_screen TvFmt_TV_Screen = tvs_automatic;
    e_resize TvFmt_Resize = r_automatic;
    bool Burn_On_Dvd = true;
    std::uint8_t Burn_Writer = 0;  // a drive letter; below 'A' means none
    bool Burn_AddOriginalFilesToDvd = false;
    std::string Burn_Speed;
    bool Burn_delete_files = true;
    bool Burn_Send_Stats = true;
    bool Burn_Dont_Eject_At_Completion = false;
    bool Burn_Prefer_SAO_Mode = false;
    bool Stt_auto_select_on_dvd = true;
    e_audio_format Aud_format = af_automatic;
    bool Aud_auto_select_on_dvd = true;
    bool Aud_no_fix_gaps = false;
    std::int32_t Enc_target_size = 4400;
    TThreadPriority Enc_Conversion_priority = TThreadPriority::Normal;
    std::int32_t Enc_video_qmin = 1;
    bool enc_Log_Engine_Messages = false;

    // Clamped: below 15000 ms becomes 15000.
    std::int64_t Chap_Duration_Ms() const { return Chap_Duration_Ms_; }
    void SetChap_Duration_Ms(std::int64_t Value);
    // Clamped to 1 .. 10.
    std::int32_t Menu_Entries_Per_Pages() const { return Menu_Entries_Per_Pages_; }
    void SetMenu_Entries_Per_Pages(std::int32_t Value);
    // Two-letter codes of the DVD language table; a code no row holds becomes "" (Unspecified).
    const std::string& Stt_default_language() const { return Stt_default_language_; }
    void SetStt_default_language(const std::string& Code);
    const std::string& Aud_default_language() const { return Aud_default_language_; }
    void SetAud_default_language(const std::string& Code);

    // Owned objects; the setters copy the given object's contents.
    TTextFont& Menu_Title_Font() const { return *Menu_Title_Font_; }
    void SetMenu_Title_Font(const TTextFont& Font) { *Menu_Title_Font_ = Font; }
    TTextFont& Menu_Font() const { return *Menu_Font_; }
    void SetMenu_Font(const TTextFont& Font) { *Menu_Font_ = Font; }
    TTypeSettingList& Stt_TypeSettings() const { return *Stt_TypeSettings_; }
    void SetStt_TypeSettings(const TTypeSettingList& List) { Stt_TypeSettings_->Assign(List); }

    // The 41 properties in declaration order.
    static const TPropertyTable& Properties();

private:
    std::string ProgramFolder_;
    std::int64_t Chap_Duration_Ms_ = 300000;
    std::int32_t Menu_Entries_Per_Pages_ = 4;
    std::string Stt_default_language_;
    std::string Aud_default_language_;
    std::unique_ptr<TTextFont> Menu_Title_Font_;
    std::unique_ptr<TTextFont> Menu_Font_;
    std::unique_ptr<TTypeSettingList> Stt_TypeSettings_;
};

}  // namespace orv
