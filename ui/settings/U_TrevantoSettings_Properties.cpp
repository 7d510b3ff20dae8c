// The property table of the settings: 41 properties in declaration order.
#include "engine/project/U_PublishedProperties.h"
#include "engine/project/U_PublishedProperties_Styles.h"
#include "ui/settings/U_TrevantoSettings.h"

namespace orv {

// Builds the settings' property table once, on the first call, as a function-local static; every
// later call returns that same table. Each entry pairs a stored name with a getter and a setter,
// and the chain's order is the table's order. Chap_Duration_Ms, Menu_Entries_Per_Pages and the two
// default languages go through their Set methods, so values read from the store are clamped or
// checked like any other assignment. The two fonts and the style list are Object entries: they
// name the shared FontProperties or TypeSettingListProperties table and take only the accessor,
// which returns a reference to the owned object.
const TPropertyTable& TTrevantoSettings::Properties() {
    using S = TTrevantoSettings;
    static const TPropertyTable Table =
        TPropertyTableBuilder<S>("TTrevantoSettings")
            .WideString("Gen_Workingfolder", &S::Gen_Workingfolder, &S::Gen_Workingfolder)
            .Boolean("Gen_CheckForUpdate", &S::Gen_CheckForUpdate, &S::Gen_CheckForUpdate)
            .Boolean("Gen_BypassPromptForUpdateDialog", &S::Gen_BypassPromptForUpdateDialog,
                     &S::Gen_BypassPromptForUpdateDialog)
            .AnsiString("Gen_Theme", &S::Gen_Theme, &S::Gen_Theme)
            .Boolean("Gen_FlipPreview", &S::Gen_FlipPreview, &S::Gen_FlipPreview)
            .Boolean("Gen_RememberLastOpenedFolder", &S::Gen_RememberLastOpenedFolder, &S::Gen_RememberLastOpenedFolder)
            .Boolean("Chap_AutoInsertChapter", &S::Chap_AutoInsertChapter, &S::Chap_AutoInsertChapter)
            .Boolean("Chap_dont_insert_in_small_segments", &S::Chap_dont_insert_in_small_segments,
                     &S::Chap_dont_insert_in_small_segments)
            .Int64("Chap_Duration_Ms", &S::Chap_Duration_Ms, &S::SetChap_Duration_Ms)
            .Int64("Chap_Minimum_Segment_Duration_Ms", &S::Chap_Minimum_Segment_Duration_Ms,
                   &S::Chap_Minimum_Segment_Duration_Ms)
            .Boolean("Auth_Auto_Start", &S::Auth_Auto_Start, &S::Auth_Auto_Start)
            .Boolean("Auth_Integrate_Menu", &S::Auth_Integrate_Menu, &S::Auth_Integrate_Menu)
            .Boolean("Auth_Sequential_Playback", &S::Auth_Sequential_Playback, &S::Auth_Sequential_Playback)
            .Boolean("Auth_Loop_Playback", &S::Auth_Loop_Playback, &S::Auth_Loop_Playback)
            .WideString("Menu_Default_title", &S::Menu_Default_title, &S::Menu_Default_title)
            .WideString("Menu_Default_Background", &S::Menu_Default_Background, &S::Menu_Default_Background)
            .Integer<std::int32_t>("Menu_Entries_Per_Pages", &S::Menu_Entries_Per_Pages, &S::SetMenu_Entries_Per_Pages)
            .Object<TTextFont>("Menu_Title_Font", &FontProperties, &S::Menu_Title_Font)
            .Object<TTextFont>("Menu_Font", &FontProperties, &S::Menu_Font)
            .Enumeration<e_video_standard>("TvFmt_Video_Standard", {"vs_automatic", "vs_forcepal", "vs_forcentsc"},
                                           &S::TvFmt_Video_Standard, &S::TvFmt_Video_Standard)
            .Enumeration<e_tv_screen>("TvFmt_TV_Screen", {"tvs_automatic", "tvs_forcefull", "tvs_forcewide"},
                                      &S::TvFmt_TV_Screen, &S::TvFmt_TV_Screen)
            .Enumeration<e_resize>("TvFmt_Resize", {"r_automatic", "r_letterbox", "r_panscan"}, &S::TvFmt_Resize,
                                   &S::TvFmt_Resize)
            .Boolean("Burn_On_Dvd", &S::Burn_On_Dvd, &S::Burn_On_Dvd)
            .Char("Burn_Writer", &S::Burn_Writer, &S::Burn_Writer)
            .Boolean("Burn_AddOriginalFilesToDvd", &S::Burn_AddOriginalFilesToDvd, &S::Burn_AddOriginalFilesToDvd)
            .AnsiString("Burn_Speed", &S::Burn_Speed, &S::Burn_Speed)
            .Boolean("Burn_delete_files", &S::Burn_delete_files, &S::Burn_delete_files)
            .Boolean("Burn_Send_Stats", &S::Burn_Send_Stats, &S::Burn_Send_Stats)
            .Boolean("Burn_Dont_Eject_At_Completion", &S::Burn_Dont_Eject_At_Completion,
                     &S::Burn_Dont_Eject_At_Completion)
            .Boolean("Burn_Prefer_SAO_Mode", &S::Burn_Prefer_SAO_Mode, &S::Burn_Prefer_SAO_Mode)
            .AnsiString("Stt_default_language", &S::Stt_default_language, &S::SetStt_default_language)
            .Boolean("Stt_auto_select_on_dvd", &S::Stt_auto_select_on_dvd, &S::Stt_auto_select_on_dvd)
            .Object<TTypeSettingList>("Stt_TypeSettings", &TypeSettingListProperties, &S::Stt_TypeSettings)
            .AnsiString("Aud_default_language", &S::Aud_default_language, &S::SetAud_default_language)
            .Enumeration<e_audio_format>("Aud_format", {"af_automatic", "af_ac3", "af_mpeg1", "af_pcm"},
                                         &S::Aud_format, &S::Aud_format)
            .Boolean("Aud_auto_select_on_dvd", &S::Aud_auto_select_on_dvd, &S::Aud_auto_select_on_dvd)
            .Boolean("Aud_no_fix_gaps", &S::Aud_no_fix_gaps, &S::Aud_no_fix_gaps)
            .Integer<std::int32_t>("Enc_target_size", &S::Enc_target_size, &S::Enc_target_size)
            .Enumeration<TThreadPriority>("Enc_Conversion_priority",
                                          {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest",
                                           "tpTimeCritical"},
                                          &S::Enc_Conversion_priority, &S::Enc_Conversion_priority)
            .Integer<std::int32_t>("Enc_video_qmin", &S::Enc_video_qmin, &S::Enc_video_qmin)
            .Boolean("enc_Log_Engine_Messages", &S::enc_Log_Engine_Messages, &S::enc_Log_Engine_Messages)
            .Build();
    return Table;
}

}  // namespace orv
