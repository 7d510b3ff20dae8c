/*
 * Checks the title sets and the optional menu against the navigation limits, and builds every
 * title-set IFO and the video manager IFO in memory before any save. Checks report failure by
 * throwing through Refuse. BuildDvdStructure catches every std::exception and turns it into a
 * false return, with the text placed in Error. Title set k is saved as VTS_k_0 IFO and BUP, then
 * VIDEO_TS IFO and BUP.
 */
#include "engine/dvd/U_DvdStructure.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/base/U_Format.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/dvd/U_DvdStructure_Parts.h"

namespace orv {

TIfoParametersContext DefaultIfoParameters;

namespace {

// Every check fails by throwing; BuildDvdStructure catches the exception and reports its text.
void Refuse(const std::string& Why) { throw std::runtime_error(Why); }

// Requires at most 99 sets, each non-null, holding 1 to 255 cells.
void CheckTitleSets(std::span<const TVobuCollection* const> TitleSets) {
    const int T = static_cast<int>(TitleSets.size());
    if (T > DvdMaxTitleSets) Refuse(Format("A disc holds at most %d title sets, not %d", {DvdMaxTitleSets, T}));
    for (int k = 0; k < T; ++k) {
        const TVobuCollection* Set = TitleSets[static_cast<std::size_t>(k)];
        if (!Set) Refuse(Format("Title set %d has no multiplexed data", {k + 1}));
        const int Cells = Set->Cells.Count();
        if (Cells == 0) Refuse(Format("Title set %d holds no cell", {k + 1}));
        if (Cells > DvdMaxCellsPerTitleSet)
            Refuse(Format("Title set %d holds %d cells; a title can play at most %d",
                          {k + 1, Cells, DvdMaxCellsPerTitleSet}));
    }
}

// Without a menu every title returns to the first-play program chain, whose
// commands must stay within the first sector of "VIDEO_TS.IFO".
void CheckFirstPlay(int T, bool Loop) {
    // For example, 3 titles need 5 commands when looping and 7 otherwise. With the limit of 97,
    // that allows 49 looped titles or 48 without loop, the counts the message reports.
    const int Commands = Loop ? 2 * T - 1 : 2 * T + 1;
    if (Commands > DvdMaxFirstPlayCommands)
        Refuse(Format("Without a menu at most %d titles can follow one another, not %d",
                      {Loop ? (DvdMaxFirstPlayCommands + 1) / 2 : (DvdMaxFirstPlayCommands - 1) / 2, T}));
}

// Needs a layout with at least one page and at least one menu cell per page. The sequencer's chain
// number, P + T + 3, must not exceed 100; for example, 2 pages and 5 titles give 10.
TDvdMenuPlan MakeMenuPlan(const TIfoParametersContext& Params, const TVobuCollection& Menu, int T) {
    const TDvdMenuLayout* Layout = Params.MenuCollection;
    if (!Layout) Refuse("The menu pages to navigate are unknown");
    const int P = Layout->GetPageCount();
    if (P < 1) Refuse("The menu has no page");
    if (Menu.Cells.Count() < P)
        Refuse(Format("The menu holds %d cells for %d pages", {Menu.Cells.Count(), P}));
    if (MenuSequencerPgc(P, T) > DvdMaxMenuPgcs)
        Refuse(Format("A menu of %d pages for %d titles needs %d program chains; at most %d are possible",
                      {P, T, MenuSequencerPgc(P, T), DvdMaxMenuPgcs}));
    TDvdMenuPlan Plan;
    Plan.Titles = T;
    for (int j = 0; j < P; ++j) Plan.PageEntries.push_back(Layout->GetPageEntryCount(j));
    return Plan;
}

}  // namespace

bool BuildDvdStructure(const std::string& OutputPath, std::span<const TVobuCollection* const> TitleSets,
                       std::span<const TVobuCollection* const> Menus, const TIfoParametersContext* Parameters,
                       std::string* Error, const THeldFolder* Folder) {
    // Cleared first, so a true return leaves Error empty.
    if (Error) Error->clear();
    auto Fail = [Error](const std::string& Why) {
        if (Error) *Error = Why;
        return false;
    };
    if (TitleSets.empty()) return Fail("There is no title set to write");
    const TIfoParametersContext& Params = Parameters ? *Parameters : DefaultIfoParameters;
    const std::string Path = UniIncludeTrailingBackslash(OutputPath);
    const int T = static_cast<int>(TitleSets.size());

    try {
        CheckTitleSets(TitleSets);
        const TVobuCollection* Menu = Menus.empty() ? nullptr : Menus.front();
        // A non-empty menu list whose first item is null is refused rather than treated as no
        // menu.
        if (!Menus.empty() && !Menu) Refuse("The menu list holds no menu");
        std::optional<TDvdMenuPlan> Plan;
        if (Menu)
            Plan = MakeMenuPlan(Params, *Menu, T);
        else
            CheckFirstPlay(T, Params.Loop);

        // Everything is built before the first file is written, so that only a
        // failing write can leave the folder incomplete.
        const TDvdCommand Return = TitleReturnCommand(Plan ? &*Plan : nullptr, Params);
        // Vtsis owns the IFOs; VtsiList holds the same pointers in title-set order for the manager
        // builder.
        std::vector<std::unique_ptr<TIfo>> Vtsis;
        std::vector<TIfo*> VtsiList;
        for (const TVobuCollection* Set : TitleSets) {
            Vtsis.push_back(BuildTitleSetIfo(*Set, Return));
            VtsiList.push_back(Vtsis.back().get());
        }
        const auto Vmgi = BuildVideoManagerIfo(VtsiList, TitleSets, Menu, Plan ? &*Plan : nullptr, Params, Path);

        // Each file is written under a temporary name and renamed into place.
        for (int k = 0; k < T; ++k) {
            TIfo& Vtsi = *Vtsis[static_cast<std::size_t>(k)];
            // IFO and BUP are saved from the same object, so both hold the same content.
            Vtsi.SaveToFile(FormatVerbatim("%sVTS_%.2d_0.IFO", {Path, k + 1}), Folder);
            Vtsi.SaveToFile(FormatVerbatim("%sVTS_%.2d_0.BUP", {Path, k + 1}), Folder);
        }
        Vmgi->SaveToFile(FormatVerbatim("%sVIDEO_TS.IFO", {Path}), Folder);
        Vmgi->SaveToFile(FormatVerbatim("%sVIDEO_TS.BUP", {Path}), Folder);
        return true;
    } catch (const std::exception& E) {
        // Files saved before the failure stay in place.
        return Fail(E.what());
    }
}

}  // namespace orv
