/*
 * Chooses the count's form (0 with a null None takes Many), translates it when Translate is set,
 * then fills it with Args.
 */
#include "components/U_CountText.h"

namespace orv {

std::string CountText(const TTranslate& Translate, std::int64_t Count, const char* None, const char* One,
                      const char* Many, std::initializer_list<TFmtArg> Args) {
    const char* Form = Count == 1 ? One : Count == 0 && None ? None : Many;
    return Format(Translate ? Translate(Form) : std::string(Form), Args);
}

}  // namespace orv
