// The project tree's 16-pixel icons: the desktop's icon theme where it has them, otherwise
// small drawings of our own.
#pragma once

#include <QIcon>

namespace orv {

enum ETreeIcon {
    TI_MENU,
    TI_TITLE,
    TI_TITLE_DONE,
    TI_TITLE_CONVERTING,
    TI_TITLE_WAITING,
    TI_AUDIO,
    TI_SUBTITLES,
    TI_CHAPTERS,
    TI_MENU_TEXT,
    TI_DETAILS,
    TI_BACKGROUND,
    TI_FONT,
    TI_COUNT
};

// The icon (main thread only; callers keep it).
QIcon TreeIcon(ETreeIcon Which);
// Our own drawing, whatever the theme has (tests look at it).
QIcon DrawnTreeIcon(ETreeIcon Which);

}  // namespace orv
