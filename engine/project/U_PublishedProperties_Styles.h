// Published-property tables of the engine classes that both the project file and the
// settings store: fonts, subtitle styles and style lists.
#pragma once

#include "engine/project/U_PublishedProperties.h"

namespace orv {

// TTextFont: Charset, Color, Height, Name, Orientation, Pitch, Size, Style.
const TPropertyTable& FontProperties();
// TTypeSettingEntry: the style's properties in their storage order.
const TPropertyTable& TypeSettingEntryProperties();
// TTypeSettingList: a collection of TTypeSettingEntry without properties of its own.
const TPropertyTable& TypeSettingListProperties();

}  // namespace orv
