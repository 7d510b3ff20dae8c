// Where a window goes when it opens.
#pragma once

class QWidget;

namespace orv {

// Centres Window (with its frame) on its parent's window, or on its screen without a parent,
// and keeps it within that screen's available area (its top-left corner when it is larger).
void CentreOnParent(QWidget& Window);

}  // namespace orv
