// The window's dialogs that are made only when they are needed, made all at once while the
// language reference file is written, so that the file holds their texts as well. A new
// dialog of the window is added to this list (and its texts to our translations); so is a
// part of the window made only when needed (a frame), made as a child of the window.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

namespace orv {

class TFrm_TrevantoMain;

std::vector<std::unique_ptr<QWidget>> MakeReferenceForms(TFrm_TrevantoMain& Window);

}  // namespace orv
