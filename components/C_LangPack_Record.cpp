/*
 * Collects the program's named components under dotted names, applies a language file to them, and
 * saves their current texts as a language file. CollectComponents walks the tree into a list that
 * owns each named component, and a case-blind index over that list finds the component for each
 * file group. Applying sets fonts first, then each group's caption or text, hint and lines. The
 * oldest format uses its own two-level walk. Saving builds one group per component that has any
 * text.
 */
#include "components/C_LangPack_Record.h"

#include <exception>
#include <map>

#include "engine/base/U_Format.h"
#include "engine/base/Various_utils.h"
#include "platform/TextCase.h"

namespace orv {

// Keys are the upper-cased names. Of names that are equal without case, the first spelling is
// kept.
void TLangNameList::Assign(const std::vector<std::string>& Names) {
    Names_.clear();
    for (const auto& N : Names) {
        const std::string Key = UpperCaseText(N);
        bool Present = false;
        for (const auto& E : Names_) Present = Present || E.first == Key;
        if (!Present) Names_.emplace(Key, N);
    }
}

// Entries are ordered by key, then by spelling. A pair with an empty spelling sorts before every
// entry of the same key, so lower_bound lands on that key's first entry when one exists.
bool TLangNameList::Contains(std::string_view Name) const {
    const std::string Key = UpperCaseText(Name);
    auto It = Names_.lower_bound({Key, std::string()});
    return It != Names_.end() && It->first == Key;
}

std::vector<std::string> TLangNameList::Items() const {
    std::vector<std::string> R;
    for (const auto& E : Names_) R.push_back(E.second);
    return R;
}

// Children of a named component get the prefix Prefix + Name + ".", while children of an unnamed
// one start again with no prefix. An excluded component, matched by bare or full name, is left
// out, but its children are still walked. Owned is read before the component is moved into the
// list. For example, form "Frm_Options" owning "tb_max_bitrate" gives
// "Frm_Options.tb_max_bitrate".
void TLanguageRecord::CollectComponents(const std::string& Prefix, std::vector<TLangCollected>& List,
                                        const TLangNameList& Exclusions,
                                        std::unique_ptr<ILangComponent> Component) {
    if (!Component) return;
    const std::string Name = Component->Name();
    auto Owned = Component->Owned();
    const std::string Inner = Name.empty() ? std::string() : Prefix + Name + ".";
    if (!Name.empty() && !Exclusions.Contains(Name) && !Exclusions.Contains(Prefix + Name))
        List.push_back({Prefix + Name, std::move(Component)});
    for (auto& C : Owned) CollectComponents(Inner, List, Exclusions, std::move(C));
}

namespace {

// Index of every dotted name (the first of equal names), compared without case.
std::map<std::string, std::size_t> NameIndex(const std::vector<TLangCollected>& List) {
    // emplace keeps the first index when names repeat without case, so later duplicates are never
    // found.
    std::map<std::string, std::size_t> R;
    for (std::size_t I = 0; I < List.size(); ++I) R.emplace(UpperCaseText(List[I].Name), I);
    return R;
}

ILangComponent* FindIn(const std::map<std::string, std::size_t>& Index, std::vector<TLangCollected>& List,
                       const std::string& Name) {
    auto It = Index.find(UpperCaseText(Name));
    return It == Index.end() ? nullptr : List[It->second].C.get();
}

// The item lines go into the lines a component already has; extra lines are dropped.
void PutLines(ILangComponent& C, TLangProp P, const std::string& Text) {
    // For example, three file lines put into a five-item list replace items 0 to 2 and leave items
    // 3 and 4 unchanged.
    const auto Lines = SplitLangLines(Text);
    const std::size_t Have = C.GetLines(P).size();
    for (std::size_t K = 0; K < Lines.size() && K < Have; ++K) C.SetLine(P, K, Lines[K]);
}

std::optional<TLangProp> LinesProp(const ILangComponent& C) {
    for (TLangProp P : {TLangProp::Items, TLangProp::Lines, TLangProp::Strings})
        if (C.Has(P)) return P;
    return std::nullopt;
}

void SetCaptionOrText(ILangComponent& C, const std::string& Value) {
    if (C.Has(TLangProp::Caption))
        C.SetText(TLangProp::Caption, Value);
    else if (C.Has(TLangProp::Text))
        C.SetText(TLangProp::Text, Value);
}

}  // namespace

// Only the unsupported-format error is passed on to the caller; other read errors become ErrorText
// and a false result. The header is taken even with no tree, and from that point true is returned.
bool TLanguageRecord::ApplyLanguageFile(const std::string& FileName) {
    Error_.clear();
    TLangFileData D;
    try {
        D = ReadLanguageFile(FileName);
    } catch (const TLangFileError& E) {
        if (std::string_view(E.what()) == LangFormatNotSupported) throw;
        Error_ = E.what();
        return false;
    }
    Header = D.Header;
    if (!Tree_) return true;
    if (D.Header.Format == 0) {
        ApplyFormat0(D);
        return true;
    }
    std::vector<TLangCollected> List;
    CollectComponents("", List, Excluded_ ? *Excluded_ : TLangNameList(), Tree_->Root());
    ApplyFonts(List);
    ApplyGroups(D, List);
    return true;
}

// Only fonts named like the main form's font are renamed. From format 4, a positive size below
// MinFontSize is raised: 8 with a minimum of 9 becomes 9. SetFont is called only when something
// changed.
void TLanguageRecord::ApplyFonts(std::vector<TLangCollected>& List) {
    const auto Main = Tree_->MainFont();
    for (auto& E : List) {
        auto F = E.C->Font();
        if (!F) continue;
        TLangFont N = *F;
        // A file that names no font leaves the fonts as they are.
        if (Main && N.Name == Main->Name && !Header.FontName.empty()) N.Name = Header.FontName;
        if (Header.Format >= 4 && N.Size > 0 && N.Size < static_cast<int>(Header.MinFontSize))
            N.Size = static_cast<int>(Header.MinFontSize);
        if (N.Name != F->Name || N.Size != F->Size) E.C->SetFont(N);
    }
}

// Parts go by position: 0 is the caption or text, 1 the hint (with the show-hint bit of its type),
// and 2 the lines. Untranslated parts are skipped. The selected item is read first and written
// back after the texts, so it ends as it was before the group was applied.
void TLanguageRecord::ApplyGroups(const TLangFileData& D, std::vector<TLangCollected>& List) {
    const auto Index = NameIndex(List);
    for (const auto& G : D.Groups) {
        ILangComponent* C = FindIn(Index, List, G.Name);
        if (!C) continue;
        const bool KeepIndex = C->Has(TLangProp::ItemIndex);
        const int ItemIndex = KeepIndex ? C->GetInt(TLangProp::ItemIndex) : -1;
        // From format 3, flags 1 set alignment 1 and layout 0, and flags 2 set alignment 0 and
        // layout 1. Any other flag value leaves both unchanged.
        if (D.Header.Format >= 3 && (G.Flags == 1 || G.Flags == 2)) {
            if (C->Has(TLangProp::Alignment)) C->SetInt(TLangProp::Alignment, G.Flags == 1 ? 1 : 0);
            if (C->Has(TLangProp::Layout)) C->SetInt(TLangProp::Layout, G.Flags == 1 ? 0 : 1);
        }
        if (G.Parts.size() > 0 && G.Parts[0].Translated()) SetCaptionOrText(*C, G.Parts[0].Text);
        if (G.Parts.size() > 1 && G.Parts[1].Translated()) {
            if (C->Has(TLangProp::Hint)) C->SetText(TLangProp::Hint, G.Parts[1].Text);
            if (C->Has(TLangProp::ShowHint))
                C->SetInt(TLangProp::ShowHint, (G.Parts[1].Type & LangPartShowHint) ? 1 : 0);
        }
        if (G.Parts.size() > 2 && G.Parts[2].Translated())
            if (auto P = LinesProp(*C)) PutLines(*C, *P, G.Parts[2].Text);
        if (KeepIndex) C->SetInt(TLangProp::ItemIndex, ItemIndex);
    }
}

// A group applies only when its name type fits the component's kind: 6 to 11 for controls, 13 for
// menu items, 12 for string tables. Only type 11 also sets items. Empty parts leave their property
// unchanged.
void TLanguageRecord::ApplyFormat0(const TLangFileData& D) {
    // The forms under the root and what they own directly; no exclusions.
    std::vector<TLangCollected> List;
    if (auto Root = Tree_->Root()) {
        for (auto& Form : Root->Owned()) {
            const std::string FormName = Form->Name();
            if (FormName.empty()) continue;
            auto Owned = Form->Owned();
            List.push_back({FormName, std::move(Form)});
            for (auto& C : Owned) {
                const std::string N = C->Name();
                if (!N.empty()) List.push_back({FormName + "." + N, std::move(C)});
            }
        }
    }
    const auto Index = NameIndex(List);
    for (const auto& G : D.Groups) {
        ILangComponent* C = FindIn(Index, List, G.Name);
        if (!C) continue;
        auto Part = [&G](std::size_t I) -> const std::string& {
            static const std::string Empty;
            return I < G.Parts.size() ? G.Parts[I].Text : Empty;
        };
        const TLangKind K = C->Kind();
        if ((G.NameType >= 6 && G.NameType <= 11 && K == TLangKind::Control) ||
            (G.NameType == 13 && K == TLangKind::MenuItem)) {
            if (!Part(0).empty()) SetCaptionOrText(*C, Part(0));
            if (!Part(1).empty() && C->Has(TLangProp::Hint)) C->SetText(TLangProp::Hint, Part(1));
            if (G.NameType == 11 && !Part(2).empty() && C->Has(TLangProp::Items))
                PutLines(*C, TLangProp::Items, Part(2));
        } else if (G.NameType == 12 && K == TLangKind::StringTable && !Part(0).empty()) {
            if (auto P = LinesProp(*C)) PutLines(*C, *P, Part(0));
        }
    }
}

// The current format is always written, and without a tree the file holds only the header. A
// component yields a group only when it has a non-blank caption or text, a non-blank hint, or
// non-empty lines. The three parts keep fixed positions even when empty, and the group type grows
// with their count: a caption and a hint give LangGroupName + 2.
bool TLanguageRecord::SaveToFile(const std::string& FileName) {
    Error_.clear();
    TLangFileData D;
    D.Header = Header;
    D.Header.Format = LangFileFormat;
    std::vector<TLangCollected> List;
    if (Tree_) CollectComponents("", List, Excluded_ ? *Excluded_ : TLangNameList(), Tree_->Root());
    for (std::size_t I = 0; I < List.size(); ++I) {
        ILangComponent& C = *List[I].C;
        try {
            auto Filled = [&C](TLangProp P) {
                return C.Has(P) && !TrimBlanks(C.GetText(P)).empty();
            };
            TLangPart Caption, Hint, Items;
            if (Filled(TLangProp::Caption))
                Caption = {LangPartCaption, C.GetText(TLangProp::Caption)};
            else if (Filled(TLangProp::Text))
                Caption = {LangPartCaption, C.GetText(TLangProp::Text)};
            if (Filled(TLangProp::Hint)) {
                // The show-hint bit is set when the component has no ShowHint property or when its
                // ShowHint is on.
                const std::uint32_t Shown =
                    !C.Has(TLangProp::ShowHint) || C.GetInt(TLangProp::ShowHint) != 0 ? LangPartShowHint : 0;
                Hint = {LangPartHint | Shown, C.GetText(TLangProp::Hint)};
            }
            for (TLangProp P : {TLangProp::Items, TLangProp::Lines, TLangProp::Strings}) {
                if (!C.Has(P)) continue;
                const auto Lines = C.GetLines(P);
                if (Lines.empty()) continue;
                Items = {LangPartItems, JoinLangLines(Lines)};
                break;
            }
            const std::uint32_t Count = (Caption.Type ? 1 : 0) + (Hint.Type ? 1 : 0) + (Items.Type ? 1 : 0);
            if (Count == 0) continue;
            D.Groups.push_back({LangGroupName + Count, List[I].Name, 0, {Caption, Hint, Items}});
        } catch (const std::exception& E) {
            if (ShowMessage)
                ShowMessage(Format("Exception %s - component No %d", {std::string(E.what()), static_cast<int>(I)}));
        }
    }
    try {
        WriteLanguageFile(FileName, D);
    } catch (const TLangFileError& E) {
        Error_ = E.what();
        return false;
    }
    return true;
}

}  // namespace orv
