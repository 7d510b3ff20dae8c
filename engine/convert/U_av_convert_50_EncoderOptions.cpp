/*
 * Each named encoder setting goes through SetInt, SetText or SetFloat: a name on the removed list
 * is skipped and reported as taken, while any other goes to the library's option setter with child
 * objects searched. Check turns a negative result into a refusal that is counted and passed, with
 * the library's error text, to the callback.
 */
#include "engine/convert/U_av_convert_50_EncoderOptions.h"

#include <array>

#include "engine/base/U_Format.h"
#include "engine/ffmpeg/U_AvUtils_50.h"

namespace orv {

namespace {

constexpr std::array<std::string_view, 2> RemovedOptions = {"ibias", "pbias"};

}  // namespace

bool EncoderOptionRemoved(std::string_view Name) {
    for (std::string_view R : RemovedOptions)
        if (R == Name) return true;
    return false;
}

bool TEncoderOptions::Check(const char* Name, int Result) {
    if (Result >= 0) return true;
    ++Refused_;
    if (OnRefused_) OnRefused_(Name, AvErrorText(Result));
    return false;
}

bool TEncoderOptions::SetInt(AVCodecContext* C, const char* Name, std::int64_t Value) {
    if (EncoderOptionRemoved(Name)) return true;
    return Check(Name, AvUtil.av_opt_set_int(C, Name, Value, AV_OPT_SEARCH_CHILDREN));
}

bool TEncoderOptions::SetText(AVCodecContext* C, const char* Name, const char* Value) {
    if (EncoderOptionRemoved(Name)) return true;
    return Check(Name, AvUtil.av_opt_set(C, Name, Value, AV_OPT_SEARCH_CHILDREN));
}

bool TEncoderOptions::SetFloat(AVCodecContext* C, const char* Name, double Value) {
    if (EncoderOptionRemoved(Name)) return true;
    // The double is passed as text with six decimals; 0.5, for example, is sent as "0.500000".
    return Check(Name, AvUtil.av_opt_set(C, Name, Format("%.6f", {Value}).c_str(), AV_OPT_SEARCH_CHILDREN));
}

}  // namespace orv
