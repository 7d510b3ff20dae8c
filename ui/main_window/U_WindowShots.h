// Pictures of the main window for the documentation: when ORVANDEL_SHOTS names a folder, the
// program saves PNGs of its window (QWidget::grab) idle, during a conversion and after it,
// then pictures of its dialogs, and closes. ORVANDEL_SHOTS_SIZE ("1024x768") sets the window's size first.
#pragma once

#include <string>

class QPixmap;

namespace orv {

// Saves Picture as the PNG Path and says on the standard error whether it was written.
void SaveShotPicture(const QPixmap& Picture, const std::string& Path);

class TFrm_TrevantoMain;

// Does nothing unless ORVANDEL_SHOTS is set.
void InstallWindowShots(TFrm_TrevantoMain& Window);

// After the job: the tree's subtitle frame (subtitle-frame), the menu's first page in the
// preview (menu-preview), every page of the
// options dialog (options-N) and the about box (about), then SaveLanguageShots, each saved as
// Folder/<name><Suffix>.png.
void SaveDialogShots(TFrm_TrevantoMain& Window, const std::string& Folder, const std::string& Suffix);

// In English and then in French (<name>-fr<Suffix>.png): the window with the first title's
// details in the information panel (details), the chapter time dialog (chapter), the media
// check dialog over the window's burning engine (burn) and the subtitle style editor
// (styles), the dialogs with the desktop's frame and caption around them. Ends in English.
void SaveLanguageShots(TFrm_TrevantoMain& Window, const std::string& Folder, const std::string& Suffix);

// The tree's subtitle frame open on the first stream of a text subtitle file, its excerpt
// balloon shown, pictured with the screen around the window (the balloon is a window of its
// own) into Path; then closed without storing anything. False when no title has such a stream.
bool SaveSubtitleFrameShot(TFrm_TrevantoMain& Window, const std::string& Path);

}  // namespace orv
