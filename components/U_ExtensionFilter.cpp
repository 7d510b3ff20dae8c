/*
 * Keeps groups and entries as owned heap objects in the order they were added, so the group
 * pointers AddGroup hands out stay valid until Clear. Names are compared through SameName on
 * upper-cased code points, and file extensions are matched through MatchPattern. BuildFilter walks
 * groups or entries and keeps those whose tags qualify. It collects description lines and an
 * all-files list, may sort them, and joins everything into bar-separated description and pattern
 * pairs, which NameFilters splits back into dialog filter strings.
 */
#include "components/U_ExtensionFilter.h"

#include <algorithm>

namespace orv {

namespace {

// Code points of UTF-8 text (a stray byte stands for itself), ASCII letters upper-cased.
std::u32string UpperCodePoints(std::string_view s) {
    std::u32string r;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four; a continuation byte or any other lead byte counts as one byte.
        int Len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + static_cast<size_t>(Len) > s.size()) Len = 1;
        // A sequence cut off by the end of the text falls back to one byte; the mask keeps the
        // lead byte's payload bits, e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = Len == 1 ? c : c & (0x7F >> Len);
        for (int k = 1; k < Len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        // Only ASCII letters fold; other code points, such as 0xE9, compare as they are.
        if (cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
        r.push_back(cp);
        i += static_cast<size_t>(Len);
    }
    return r;
}

// Case-insensitive order (ASCII letters folded), the bytes deciding ties.
bool LessNoCase(const std::string& A, const std::string& B) {
    std::u32string a = UpperCodePoints(A), b = UpperCodePoints(B);
    // Folded sequences decide first; when they match, raw bytes break the tie, so "Mkv" sorts
    // before "mkv" and the order stays strict for upper_bound and stable_sort.
    if (a != b) return a < b;
    return A < B;
}

// Joins extensions as "*.mpeg; *.mpg"; an empty list gives an empty string.
std::string Pattern(const std::vector<std::string>& Extensions) {
    std::string r;
    for (const auto& e : Extensions) {
        if (!r.empty()) r += "; ";
        r += "*." + e;
    }
    return r;
}

struct Line {
    std::string Description, Pattern;
};

}  // namespace

bool TExtensionFilter::SameName(std::string_view A, std::string_view B) const {
    return UpperCodePoints(A) == UpperCodePoints(B);
}

bool TExtensionFilter::MatchPattern(std::string_view Text, std::string_view Pat) {
    std::u32string t = UpperCodePoints(Text), p = UpperCodePoints(Pat);
    size_t i = 0;
    // Compares position by position: a "*" accepts the rest only when reached while text remains,
    // so "mkv" matches "m*" but "m" does not, and "MKV" matches "m?v".
    for (; i < t.size() && i < p.size(); ++i) {
        if (p[i] == U'*') return true;
        if (p[i] != U'?' && p[i] != t[i]) return false;
    }
    // Without a star both must end together, so "mp" fails against "mpg".
    return i == t.size() && i == p.size();
}

// A nonzero GroupID is looked up first, then the name through SameName; the found group takes the
// given Name and GroupID, so a match by name can change its ID.
TExtensiongroup* TExtensionFilter::AddGroup(const std::string& Name, std::int32_t GroupID) {
    TExtensiongroup* Found = nullptr;
    if (GroupID != 0)
        for (auto& g : Groups_)
            if (g->GroupID == GroupID) {
                Found = g.get();
                break;
            }
    if (!Found)
        for (auto& g : Groups_)
            if (SameName(g->Name, Name)) {
                Found = g.get();
                break;
            }
    // Groups live in unique_ptrs, so the returned pointer stays valid as the vector grows.
    if (!Found) Found = Groups_.emplace_back(std::make_unique<TExtensiongroup>()).get();
    Found->Name = Name;
    Found->GroupID = GroupID;
    return Found;
}

void TExtensionFilter::AddEntry(const std::string& Extension, const std::string& Description, bool Replace,
                                TExtensiongroup* Group, const TExtensionTags& Tags) {
    // An empty extension is ignored; a duplicate by SameName is left alone unless Replace, which
    // overwrites it in place and keeps its list position.
    if (Extension.empty()) return;
    TExtensionEntry* E = nullptr;
    for (auto& e : Entries_)
        if (SameName(e->Extension, Extension)) {
            if (!Replace) return;
            E = e.get();
            break;
        }
    if (!E) E = Entries_.emplace_back(std::make_unique<TExtensionEntry>()).get();
    E->Extension = Extension;
    E->Description = Description;
    E->Tags = Tags;
    E->Group = Group;
}

bool TExtensionFilter::Matches(std::string_view FileName) const {
    // The extension is the text after the last dot, so "a.tar.gz" checks "gz"; a name without a
    // dot never matches, and "name." checks an empty extension, which no added entry matches.
    size_t Dot = FileName.rfind('.');
    if (FileName.empty() || Dot == std::string_view::npos) return false;
    std::string_view Ext = FileName.substr(Dot + 1);
    for (const auto& e : Entries_)
        if (MatchPattern(Ext, e->Extension)) return true;
    return false;
}

bool TExtensionFilter::Qualifies(const TExtensionEntry& E, const TExtensionTags& Tags) const {
    // An empty request stands for tags 0 to 3, and an untagged entry qualifies for every request;
    // media entries tagged {1, 2} are kept for {} but left out for {3}.
    static const TExtensionTags AnyRequest{0, 1, 2, 3};
    return E.Tags.Empty() || E.Tags.Shares(Tags.Empty() ? AnyRequest : Tags);
}

std::vector<std::string> TExtensionFilter::Extensions(const TExtensionTags& Tags) const {
    std::vector<std::string> r;
    for (const auto& e : Entries_)
        if (Qualifies(*e, Tags)) r.push_back(e->Extension);
    return r;
}

std::string TExtensionFilter::BuildFilter(const TExtensionTags& Tags, int SortMode, std::int32_t GroupID,
                                          int Flags) const {
    // SortMode 1 sorts both, 2 lines only, 3 extensions only; any other value sorts nothing.
    const bool SortLines = SortMode == 1 || SortMode == 2;
    const bool SortExtensions = SortMode == 1 || SortMode == 3;
    // A sorted extension list takes an extension once.
    auto Collect = [&](std::vector<std::string>& List, const std::string& Ext) {
        if (!SortExtensions) {
            List.push_back(Ext);
            return;
        }
        for (const auto& x : List)
            if (SameName(x, Ext)) return;
        // upper_bound needs List sorted, which holds because every insertion in sorted mode goes
        // through here; an equal key lands after the existing ones.
        List.insert(std::upper_bound(List.begin(), List.end(), Ext, LessNoCase), Ext);
    };
    std::vector<std::string> All;
    std::vector<Line> Lines;
    // By group: one line per group that matches GroupID and has a qualifying entry, then, only for
    // GroupID 0, one line per ungrouped entry.
    if (Flags & EF_BYGROUP) {
        for (const auto& g : Groups_) {
            if (GroupID != 0 && g->GroupID != GroupID) continue;
            std::vector<std::string> Exts;
            for (const auto& e : Entries_)
                if (e->Group == g.get() && Qualifies(*e, Tags)) Collect(Exts, e->Extension);
            if (Exts.empty()) continue;
            if (Flags & EF_ALLFILES)
                for (const auto& x : Exts) Collect(All, x);
            Lines.push_back({g->Name, Pattern(Exts)});
        }
        if (GroupID == 0)
            for (const auto& e : Entries_) {
                if (e->Group || !Qualifies(*e, Tags)) continue;
                if (Flags & EF_ALLFILES) Collect(All, e->Extension);
                // An entry without a description still gets a readable line.
                Lines.push_back({e->Description.empty() ? e->Extension + " files" : e->Description,
                                 "*." + e->Extension});
            }
    } else {
        // Otherwise each qualifying entry gets its own line, described by itself, else by its
        // group's name, else as "<ext> files".
        for (const auto& e : Entries_) {
            if (!Qualifies(*e, Tags)) continue;
            if (Flags & EF_ALLFILES) Collect(All, e->Extension);
            std::string D = e->Description;
            if (D.empty() && e->Group) D = e->Group->Name;
            if (D.empty()) D = e->Extension + " files";
            Lines.push_back({D, "*." + e->Extension});
        }
    }
    // stable_sort keeps lines with equal descriptions in collection order.
    if (SortLines)
        std::stable_sort(Lines.begin(), Lines.end(),
                         [](const Line& a, const Line& b) { return LessNoCase(a.Description, b.Description); });
    std::string r;
    // The all-files line comes first and never repeats its pattern in the description; it is left
    // out when no extension was collected.
    if ((Flags & EF_ALLFILES) && !All.empty()) r += AllFilesCaption + "|" + Pattern(All) + "|";
    for (const auto& l : Lines) {
        r += l.Description;
        if (Flags & EF_SHOWPATTERN) r += " (" + l.Pattern + ")";
        r += "|" + l.Pattern + "|";
    }
    if (Flags & EF_ANYFILE) {
        r += AnyFileCaption;
        if (Flags & EF_SHOWPATTERN) r += " (*.*)";
        r += "|*.*|";
    }
    // Every field ends in "|"; dropping the last one gives e.g. "Matroska (*.mkv)|*.mkv|Any files
    // (*.*)|*.*", and a filter with no lines gives an empty string.
    if (!r.empty()) r.pop_back();
    return r;
}

std::vector<std::string> NameFilters(std::string_view FilterText) {
    std::vector<std::string> Parts;
    size_t Start = 0;
    // Splits on bars, keeping a trailing empty part ("a|" gives "a" and ""); empty text gives no
    // parts.
    while (Start <= FilterText.size() && !FilterText.empty()) {
        size_t Bar = FilterText.find('|', Start);
        Parts.emplace_back(FilterText.substr(Start, Bar == std::string_view::npos ? std::string_view::npos : Bar - Start));
        if (Bar == std::string_view::npos) break;
        Start = Bar + 1;
    }
    std::vector<std::string> r;
    // Parts pair as description and pattern; an odd last part is dropped.
    for (size_t i = 0; i + 1 < Parts.size(); i += 2) {
        std::string Desc = Parts[i];
        const std::string& Pat = Parts[i + 1];
        // The dialog shows the patterns itself: drop ones already written after the description.
        std::string Shown = " (" + Pat + ")";
        if (Desc.size() >= Shown.size() && Desc.compare(Desc.size() - Shown.size(), Shown.size(), Shown) == 0)
            Desc.resize(Desc.size() - Shown.size());
        std::string Globs;
        size_t s = 0;
        // Each ";"-separated pattern is trimmed of spaces and joined by single spaces, so "*.avi;
        // *.mkv" becomes "*.avi *.mkv"; an all-blank piece is skipped.
        while (s < Pat.size()) {
            size_t Semi = Pat.find(';', s);
            std::string One = Pat.substr(s, Semi == std::string::npos ? std::string::npos : Semi - s);
            One.erase(0, One.find_first_not_of(' '));
            One.erase(One.find_last_not_of(' ') + 1);
            if (!One.empty()) Globs += (Globs.empty() ? "" : " ") + One;
            if (Semi == std::string::npos) break;
            s = Semi + 1;
        }
        // "Matroska (*.mkv)|*.mkv" comes out as "Matroska (*.mkv)", with the patterns written
        // once.
        r.push_back(Desc + " (" + Globs + ")");
    }
    return r;
}

}  // namespace orv
