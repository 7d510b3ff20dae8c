// A table of known file extensions, grouped and tagged: answers whether a file name has one of
// them, and builds the filter text of an open dialog ("description|pattern|..."), which
// NameFilters turns into the name-filter list a file dialog takes.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// A set of small numbers 0 to 255.
class TExtensionTags {
public:
    TExtensionTags() = default;
    TExtensionTags(std::initializer_list<int> Tags) {
        for (int t : Tags)
            if (t >= 0 && t < 256) Bits_.set(static_cast<size_t>(t));
    }
    bool Empty() const { return Bits_.none(); }
    bool Shares(const TExtensionTags& O) const { return (Bits_ & O.Bits_).any(); }
    bool operator==(const TExtensionTags&) const = default;

private:
    std::bitset<256> Bits_;
};

class TExtensiongroup {
public:
    std::string Name;
    std::int32_t GroupID = 0;
};

class TExtensionEntry {
public:
    std::string Extension;  // without the dot; may hold "?" and "*"
    std::string Description;
    TExtensionTags Tags;
    TExtensiongroup* Group = nullptr;
};

enum : int {
    EF_ALLFILES = 1,    // start with the all-files line
    EF_ANYFILE = 2,     // end with the any-file line
    EF_BYGROUP = 4,     // one line per group
    EF_SHOWPATTERN = 8  // patterns in parentheses after each description
};

class TExtensionFilter {
public:
    TExtensionFilter() = default;
    virtual ~TExtensionFilter() = default;
    TExtensionFilter(const TExtensionFilter&) = delete;
    TExtensionFilter& operator=(const TExtensionFilter&) = delete;

    std::string AllFilesCaption = "All supported files";
    std::string AnyFileCaption = "Any files";

    TExtensiongroup* AddGroup(const std::string& Name, std::int32_t GroupID);
    void AddEntry(const std::string& Extension, const std::string& Description, bool Replace,
                  TExtensiongroup* Group, const TExtensionTags& Tags);

    // Drops every group and entry (the filter is filled again in another language).
    void Clear() {
        Entries_.clear();
        Groups_.clear();
    }

    bool Matches(std::string_view FileName) const;
    // Flags: EF_*. SortMode 1 sorts lines and extensions, 2 only lines, 3 only extensions.
    std::string BuildFilter(const TExtensionTags& Tags, int SortMode, std::int32_t GroupID, int Flags) const;
    // The extensions of the entries that qualify for Tags, in list order.
    std::vector<std::string> Extensions(const TExtensionTags& Tags) const;

    const std::vector<std::unique_ptr<TExtensiongroup>>& Groups() const { return Groups_; }
    const std::vector<std::unique_ptr<TExtensionEntry>>& Entries() const { return Entries_; }

    // Names are equal when they are equal without regard to case.
    virtual bool SameName(std::string_view A, std::string_view B) const;

    // "*" matches one or more characters, "?" any one; others equal after upper-casing.
    static bool MatchPattern(std::string_view Text, std::string_view Pattern);

private:
    bool Qualifies(const TExtensionEntry& E, const TExtensionTags& Tags) const;

    std::vector<std::unique_ptr<TExtensiongroup>> Groups_;
    std::vector<std::unique_ptr<TExtensionEntry>> Entries_;
};

// A built filter text as a file dialog's name filters: "Description (*.a *.b)" for each pair.
std::vector<std::string> NameFilters(std::string_view FilterText);

}  // namespace orv
