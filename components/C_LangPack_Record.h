// One language file's header, and the walk over the program's named components that
// applies a language file to them or writes their texts into a new file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "components/C_LangFile.h"
#include "components/C_LangPack_Component.h"

namespace orv {

// Dotted component names kept sorted without duplicates, compared without regard to case.
class TLangNameList {
public:
    TLangNameList() = default;
    TLangNameList(std::initializer_list<std::string> Names) { Assign(std::vector<std::string>(Names)); }
    void Assign(const std::vector<std::string>& Names);
    bool Contains(std::string_view Name) const;
    std::vector<std::string> Items() const;
    std::size_t Count() const { return Names_.size(); }

private:
    std::set<std::pair<std::string, std::string>> Names_;  // (upper case, as given)
};

struct TLangCollected {
    std::string Name;  // dotted
    std::unique_ptr<ILangComponent> C;
};

class TLanguageRecord {
public:
    // Tree and Excluded must outlive the record.
    TLanguageRecord(const ILangTree* Tree, const TLangNameList* Excluded) : Tree_(Tree), Excluded_(Excluded) {}

    // The header: what SaveToFile writes (format 4 and the language identifier), and the
    // fields of the file last applied.
    TLangFileHeader Header;

    // Appends Prefix + the component's name (unless it or its plain name is excluded) and
    // then everything the component owns, with the longer prefix.
    static void CollectComponents(const std::string& Prefix, std::vector<TLangCollected>& List,
                                  const TLangNameList& Exclusions, std::unique_ptr<ILangComponent> Component);

    // Applies a language file to the tree. False (and ErrorText) for a file that cannot be
    // read; a file of a format above 4 throws TLangFileError(LangFormatNotSupported).
    bool ApplyLanguageFile(const std::string& FileName);
    // Writes the header and every named component's texts as a format-4 file.
    bool SaveToFile(const std::string& FileName);

    void SetTree(const ILangTree* Tree) { Tree_ = Tree; }
    const std::string& ErrorText() const { return Error_; }
    // Messages for the user: a component that could not be written.
    std::function<void(const std::string&)> ShowMessage;

private:
    void ApplyFormat0(const TLangFileData& D);
    void ApplyGroups(const TLangFileData& D, std::vector<TLangCollected>& List);
    void ApplyFonts(std::vector<TLangCollected>& List);

    const ILangTree* Tree_;
    const TLangNameList* Excluded_;
    std::string Error_;
};

}  // namespace orv
