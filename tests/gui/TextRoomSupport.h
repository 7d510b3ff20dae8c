// Whether the texts of a window show whole: each text's needed size measured with the font
// metrics of its widget, against the room the widget gives it.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace orv::test {

// The width a title bar needs for Title: the desktop's font in bold, with room for the window's
// icon and three buttons (each as wide as the bar is high, the bar twice the line height) and a
// margin on each side.
int CaptionNeed(const QString& Title);

// One line per text that the widgets under Root (Root included) that are shown cut: its window
// title, labels, buttons, check and radio boxes, group and panel titles, and the items of its
// lists ("name: "text" needs 212 of 180 px wide"). Texts the user types are the user's.
std::vector<std::string> CutTexts(QWidget& Root);

// Processes pending events (layouts, language, pictures) a few times over.
void Settle();

}  // namespace orv::test
