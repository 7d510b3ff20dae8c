#include "ui/dialogs/F_CheckMedia_Unattended.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "engine/base/U_Format.h"
#include "engine/base/Various_utils.h"
#include "ui/dialogs/F_CheckMedia.h"
#include "ui/dialogs/F_CheckMedia_Engine.h"

namespace orv {

namespace {

// Why an unattended check does not burn; a medium that is an image file is named as one.
const char* const WhyNoEngine = "no burning engine";
const char* const WhyNoWriter = "no DVD writer is available";
const char* const WhyDiscHoldsFileSystem =
    "the medium in the DVD writer holds the file system \"%s\" (%s); an unattended run does not write over it";
const char* const WhyImageHoldsFileSystem =
    "the image file \"%s\" holds the file system \"%s\" (%s); an unattended run does not write over it";
const char* const WhyImageHoldsData = "the image file \"%s\" holds data; an unattended run does not replace it";
const char* const WhyNoMedium = "the DVD writer reported no medium";
const char* const WhyDiscNotReady = "the medium in the DVD writer is not ready";
const char* const WhyImageNotReady = "the image file \"%s\" cannot be used as the medium";

std::string OneLine(std::string Text) {
    for (char& C : Text)
        if (C == '\n' || C == '\r') C = ' ';
    return Text;
}

}  // namespace

bool RunUnattendedMediaCheck(TFrm_CheckMedia& Dialog, TCheckMediaEngine& Engine, char WriterLetter,
                             std::uint32_t MinSectors, const std::string& SpeedText, std::string& Why, int WaitMs) {
    const TTextStorage& Ts = Dialog.TsBurn();
    Why.clear();
    if (!Dialog.Begin(&Engine, WriterLetter, MinSectors, SpeedText)) {
        Why = Ts.Translate(WhyNoEngine);
        return false;
    }
    if (Dialog.dvd_writers_list->count() == 0) {
        Dialog.End(false);
        Why = Ts.Translate(WhyNoWriter);
        return false;
    }
    // The dialog's handler stays in place; the loop only learns which media report came.
    QEventLoop Loop;
    auto LastCode = std::make_shared<int32_t>(0);
    const TEngineEvent DialogEvent = Engine.GetOnEngineEvent();
    QPointer<QEventLoop> LoopRef(&Loop);
    Engine.SetOnEngineEvent([DialogEvent, LastCode, LoopRef](TObject* Sender, int32_t Code, int32_t Value) {
        if (DialogEvent) DialogEvent(Sender, Code, Value);
        if (Code == 2 || Code == 3) {
            *LastCode = Code;
            if (LoopRef) LoopRef->quit();
        }
    });
    QTimer Limit;
    Limit.setSingleShot(true);
    QObject::connect(&Limit, &QTimer::timeout, &Loop, &QEventLoop::quit);
    Limit.start(WaitMs);
    // An engine that reported at once (while the writer was chosen) has settled it already.
    if (Dialog.BtBurn->isEnabled())
        *LastCode = 2;
    else
        Loop.exec();
    // The countdown of a shown dialog has nothing to count for here.
    Dialog.countdown->stop();
    // An image file that holds data is replaced only when someone presses Burn.
    const bool Replace = *LastCode == 2 && Dialog.OffersReplace();
    const bool Usable = *LastCode == 2 && Dialog.BtBurn->isEnabled() && !Replace;
    const std::string& Image = Dialog.ImageFile();
    if (Replace && Dialog.HoldsFileSystem()) {
        const std::string Size = FormatByteSize(Dialog.FileSystemBytes());
        Why = Image.empty() ? Format(Ts.Translate(WhyDiscHoldsFileSystem), {Dialog.FileSystemVolume(), Size})
                            : Format(Ts.Translate(WhyImageHoldsFileSystem), {Image, Dialog.FileSystemVolume(), Size});
    } else if (Replace)
        Why = Format(Ts.Translate(WhyImageHoldsData), {Image});
    else if (*LastCode == 0)
        Why = Ts.Translate(WhyNoMedium);
    else if (*LastCode == 3)
        Why = Dialog.StatusText();  // "No media in device"
    else if (!Usable && !Dialog.Refusal().empty())
        Why = OneLine(Dialog.Refusal());  // too small (by how much, or the media that fit), a job's own file
    else if (!Engine.MediaReady())
        Why = Image.empty() ? Ts.Translate(WhyDiscNotReady) : Format(Ts.Translate(WhyImageNotReady), {Image});
    else if (!Usable)
        Why = OneLine(Dialog.LbTitle->text().toStdString());
    return Dialog.End(Usable);
}

const std::vector<std::string>& UnattendedMediaCheckTexts() {
    static const std::vector<std::string> Texts = {
        WhyNoEngine,       WhyNoWriter, WhyDiscHoldsFileSystem, WhyImageHoldsFileSystem,
        WhyImageHoldsData, WhyNoMedium, WhyDiscNotReady,        WhyImageNotReady};
    return Texts;
}

}  // namespace orv
