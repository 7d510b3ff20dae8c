// The media check of an unattended run: the dialog's own media handling decides, but the
// dialog is never shown and nothing waits for a click. The first report of the medium in the
// chosen writer settles it: a usable medium starts the burn at once, anything else refuses it
// with the reason. Without a report within the wait limit the burn is refused too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class TCheckMediaEngine;
class TFrm_CheckMedia;

// True when the burn may start (writer and speed then set in the engine, as after OK); false
// with the reason in Why.
bool RunUnattendedMediaCheck(TFrm_CheckMedia& Dialog, TCheckMediaEngine& Engine, char WriterLetter,
                             std::uint32_t MinSectors, const std::string& SpeedText, std::string& Why,
                             int WaitMs = 30000);

// The English reasons of the unattended check: lines of the dialog's text table "TsBurn".
const std::vector<std::string>& UnattendedMediaCheckTexts();

}  // namespace orv
