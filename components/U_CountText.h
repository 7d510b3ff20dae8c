// Texts with a count in them. Languages word counts differently (English puts 0 in the plural,
// French puts 0 and 1 in the singular), so such a text has three English forms, each a line of
// its form's text table that a language words on its own: the form for none, for one and for
// several ("Chapter (no entry)", "Chapter (%d entry)", "Chapter (%d entries)"). The form the
// count takes is translated, then filled in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "components/U_ExtensionFilter_Known.h"
#include "engine/base/U_Format.h"

namespace orv {

// None may be null where the count is never 0: Many then stands for it. Args fill the chosen
// form (the count among them where the form shows it).
std::string CountText(const TTranslate& Translate, std::int64_t Count, const char* None, const char* One,
                      const char* Many, std::initializer_list<TFmtArg> Args);

}  // namespace orv
