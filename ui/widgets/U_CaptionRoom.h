// Room for a window's caption. The desktop draws a window's title in a bar above it and cuts
// what does not fit ("Modi...apitre"): a small dialog whose controls need less width than its
// title must still be as wide as the title.
#pragma once

class QBoxLayout;
class QString;
class QWidget;

namespace orv {

// The width a title bar needs to show Title whole: the desktop's font in bold, with room for
// the window's icon and three buttons (each as wide as the bar is high, the bar twice the line
// height) and a margin on each side.
int CaptionWidth(const QString& Title);

// Keeps Window at least as wide as its caption needs: a strut in Layout, the window's own
// vertical layout, follows every change of the title (a language switch) and of the font.
void KeepCaptionWhole(QWidget& Window, QBoxLayout& Layout);

}  // namespace orv
