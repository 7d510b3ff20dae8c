// A table of the texts a form builds at run time: code asks it for the English text and
// gets the line of the current language in its place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class TTextStorage {
public:
    TTextStorage() = default;
    // A storage whose English texts are Items, as after its form has been loaded.
    explicit TTextStorage(std::vector<std::string> Items);

    // The texts in the current language, one per line.
    const std::vector<std::string>& Items() const { return Items_; }
    // Replaces the lines; the English key list changes only while designing.
    void SetItems(std::vector<std::string> Items);
    // Replaces one line (a language is applied line by line); false when out of range.
    bool SetItem(size_t Index, std::string Text);

    // The line standing where English stands in the key list (compared without regard to
    // case, the first match winning); English itself when it is not there.
    std::string Translate(std::string_view English) const;

    // Told of every text Translate was asked for that the key list does not hold (a text
    // missing from the table stays English). Set before the table is used; it may be called
    // from any thread that translates.
    void SetOnMissing(std::function<void(std::string_view English)> OnMissing) { OnMissing_ = std::move(OnMissing); }

    // The owning form has been loaded: the key list becomes a copy of Items.
    void Loaded();
    void SetDesigning(bool Designing) { Designing_ = Designing; }

private:
    std::vector<std::string> Items_;
    std::vector<std::string> Keys_;  // upper case, for look-ups
    bool Designing_ = false;
    std::function<void(std::string_view English)> OnMissing_;
};

}  // namespace orv
