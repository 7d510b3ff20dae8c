// Pictures of the main window for the documentation: when ORVANDEL_SHOTS names a folder, the
// program saves PNGs of its window (QWidget::grab) idle, during a conversion and after it,
// then closes. ORVANDEL_SHOTS_SIZE ("1024x768") sets the window's size first.
#pragma once

namespace orv {

class TFrm_TrevantoMain;

// Does nothing unless ORVANDEL_SHOTS is set.
void InstallWindowShots(TFrm_TrevantoMain& Window);

}  // namespace orv
