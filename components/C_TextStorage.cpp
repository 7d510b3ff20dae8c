/*
 * Holds translated lines in Items_ beside Keys_, an upper-cased copy of the Items present when
 * Loaded last ran. Translate finds English among the keys and returns the line at the same index.
 * Outside design time, SetItems and SetItem change only the lines, so the keys stay the loaded
 * English texts.
 */
#include "components/C_TextStorage.h"

#include "platform/TextCase.h"

namespace orv {

TTextStorage::TTextStorage(std::vector<std::string> Items) : Items_(std::move(Items)) { Loaded(); }

void TTextStorage::Loaded() {
    Keys_.clear();
    for (const std::string& T : Items_) Keys_.push_back(UpperCaseText(T));
}

void TTextStorage::SetItems(std::vector<std::string> Items) {
    Items_ = std::move(Items);
    if (Designing_) Loaded();
}

bool TTextStorage::SetItem(size_t Index, std::string Text) {
    if (Index >= Items_.size()) return false;
    Items_[Index] = std::move(Text);
    return true;
}

std::string TTextStorage::Translate(std::string_view English) const {
    const std::string Key = UpperCaseText(English);
    for (size_t I = 0; I < Keys_.size(); ++I) {
        if (Keys_[I] != Key) continue;
        // Lines set after loading may be fewer than the keys: the English text stands then.
        return I < Items_.size() ? Items_[I] : std::string(English);
    }
    if (OnMissing_) OnMissing_(English);
    return std::string(English);
}

}  // namespace orv
