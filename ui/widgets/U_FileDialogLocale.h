// Qt's own file dialog (the widget dialog the program uses) in the interface's language beyond
// its texts: Qt's file model writes sizes and dates in the system's locale, not in Qt's default
// one that follows the language, and names a folder's type with a word Qt's translations lack.
// A proxy over the dialog's model writes them in the default locale and the window's language,
// and the size, type and date columns are widened to their titles and samples in that locale.
#pragma once

#include "components/U_ExtensionFilter_Known.h"

class QFileDialog;

namespace orv {

// Once the dialog's widgets exist (it is being shown); a dialog that already has a proxy model,
// or that is a desktop dialog, is left alone. Translate gives the words "Folder" and "Drive".
void LocalizeFileDialog(QFileDialog& Dialog, const TTranslate& Translate);

}  // namespace orv
