// The main window's pictures: the desktop's icon theme where it has the icon, else our own
// small drawings; the program's logo and the convert button's two pictures are always ours.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace orv {

enum class TMainIcon { Add, Remove, Up, Down, Options, Convert, Cancel, Pause, Program, Preview, Save, Load };

QIcon MainIcon(TMainIcon Kind);
// The logo shown in the preview panel while nothing is previewed.
QPixmap LogoPicture(int Width, int Height);

}  // namespace orv
