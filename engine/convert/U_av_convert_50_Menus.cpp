// The driver's menu step: the menu pages listing the titles on the disc are encoded into
// "VIDEO_TS.VOB" in the disc's standard, always 4:3.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/files/U_UnicodeUtils.h"
#include "engine/convert/U_av_convert_50.h"
#include "engine/dvd/U_Menu_50.h"

namespace orv {

namespace {

// Removes the run's handlers from the menu model however the step ends.
struct TMenuEvents {
    TDVD_Menu_collection& Menus;
    ~TMenuEvents() {
        Menus.OnStart = nullptr;
        Menus.OnFrame = nullptr;
        Menus.OnContinue = nullptr;
    }
};

}  // namespace

bool AvConverter::EncodeMenus(int Titles, bool Pal) {
    if (OnTitleset) OnTitleset(this, 0);
    MenuVobus.reset();
    TDVD_Menu_collection& M = *Menus;
    M.OnLog = OnLog;
    M.SetPal(Pal);

    // One entry per title on the disc: titles left out for want of space get none.
    std::vector<std::string> Names(static_cast<std::size_t>(Titles));
    for (std::size_t k = 0; k < Names.size() && k < TitleNames.size(); ++k) Names[k] = TitleNames[k];
    const int P = (Titles + M.EntriesPerPage() - 1) / M.EntriesPerPage();
    if (MenuSequencerPgc(P, Titles) > DvdMaxMenuPgcs) {
        LogFmt(EVT_ERROR,
               "A menu of %d pages for %d titles needs %d program chains; at most %d are possible: "
               "put more entries on a page",
               P, Titles, MenuSequencerPgc(P, Titles), DvdMaxMenuPgcs);
        return false;
    }
    M.BuildPages(Names);
    // Reading the background may take a while: an abort meanwhile ends the step here.
    if (Aborting()) return false;

    const TMenuEvents Events{M};
    const int Rate = Pal ? 25 : 30;
    M.OnStart = [this, Rate](TObject*, int Width, int Height, int, int, int AspectNum, int AspectDen) {
        if (OnVideoFormat) OnVideoFormat(this, Width, Height, AspectNum, AspectDen, Rate);
    };
    M.OnFrame = [this](TObject*, const AVFrame* Picture, int) {
        if (OnPreviewFrame && PreviewEnabled.load()) OnPreviewFrame(this, Picture);
    };
    M.OnContinue = [this] {
        PausePoint();
        return !Aborting();
    };
    const std::string File = UniIncludeTrailingBackslash(OutputFiles.Path()) + "VIDEO_TS.VOB";
    // A menu encoded again (for fewer titles) replaces the earlier one whole, inside the
    // folder the run holds.
    if (const THeldFolderPtr& Held = OutputFiles.Folder()) {
        Held->Remove(THeldFolder::NameOf(File));  // never a folder
    } else {
        std::error_code Ec;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(File, Ec))) std::filesystem::remove(File, Ec);
    }
    MenuVobus = M.EncodeMenus(File, false, OutputFiles.Folder());
    if (!MenuVobus) {
        if (!Aborting()) LogFmt(EVT_ERROR, "The menus could not be encoded");
        return false;
    }
    IfoParameters.MenuCollection = Menus.get();
    return true;
}

}  // namespace orv
