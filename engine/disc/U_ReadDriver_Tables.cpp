// The module's tables: SCSI operation codes 0x00 to 0x7F, device-type names and the
// texts of transport states.
#include "engine/disc/U_ReadDriver.h"

namespace orv {

namespace {

// One row per operation code, and each row's index equals its code, so ScsiCommandTable()[0x28] is
// READ(10): 10 bytes, data in. Codes 0x00 to 0x1F list a 6-byte length and 0x20 to 0x5F list 10,
// matching the SCSI group of the code. The exceptions are the Vendor rows, which list 0. All rows
// from 0x60 up are Reserved with length 0 and no data. In means data flows from the device to the
// caller, Out the other way. Callers that take a length from here must treat 0 as "length not
// known" rather than as a valid command size.
constexpr std::array<TScsiCommandInfo, 128> Commands = {{
    {0x00, 6, TScsiDirection::None, "TEST UNIT READY"},
    {0x01, 6, TScsiDirection::None, "REZERO UNIT"},
    {0x02, 0, TScsiDirection::None, "Vendor"},
    {0x03, 6, TScsiDirection::In, "REQUEST SENSE"},
    {0x04, 6, TScsiDirection::Out, "FORMAT UNIT"},
    {0x05, 6, TScsiDirection::In, "READ BLOCK LIMITS"},
    {0x06, 0, TScsiDirection::None, "Vendor"},
    {0x07, 6, TScsiDirection::Out, "REASSIGN BLOCKS"},
    {0x08, 6, TScsiDirection::In, "READ(6)"},
    {0x09, 0, TScsiDirection::None, "Vendor"},
    {0x0A, 6, TScsiDirection::Out, "WRITE(6)"},
    {0x0B, 6, TScsiDirection::None, "SEEK(6)"},
    {0x0C, 0, TScsiDirection::None, "Vendor"},
    {0x0D, 0, TScsiDirection::None, "Vendor"},
    {0x0E, 0, TScsiDirection::None, "Vendor"},
    {0x0F, 6, TScsiDirection::In, "READ REVERSE"},
    {0x10, 6, TScsiDirection::None, "WRITE FILEMARKS"},
    {0x11, 6, TScsiDirection::None, "SPACE"},
    {0x12, 6, TScsiDirection::In, "INQUIRY"},
    {0x13, 6, TScsiDirection::None, "VERIFY(6)"},
    {0x14, 6, TScsiDirection::In, "RECOVER BUFFERED DATA"},
    {0x15, 6, TScsiDirection::Out, "MODE SELECT(6)"},
    {0x16, 6, TScsiDirection::None, "RESERVE(6)"},
    {0x17, 6, TScsiDirection::None, "RELEASE(6)"},
    {0x18, 6, TScsiDirection::Out, "COPY"},
    {0x19, 6, TScsiDirection::None, "ERASE"},
    {0x1A, 6, TScsiDirection::In, "MODE SENSE(6)"},
    {0x1B, 6, TScsiDirection::None, "START STOP UNIT"},
    {0x1C, 6, TScsiDirection::In, "RECEIVE DIAGNOSTIC RESULTS"},
    {0x1D, 6, TScsiDirection::Out, "SEND DIAGNOSTIC"},
    {0x1E, 6, TScsiDirection::None, "PREVENT ALLOW MEDIUM REMOVAL"},
    {0x1F, 6, TScsiDirection::None, "Reserved"},
    {0x20, 0, TScsiDirection::None, "Vendor"},
    {0x21, 0, TScsiDirection::None, "Vendor"},
    {0x22, 0, TScsiDirection::None, "Vendor"},
    {0x23, 10, TScsiDirection::In, "READ FORMAT CAPACITIES"},
    {0x24, 10, TScsiDirection::Out, "SET WINDOW"},
    {0x25, 10, TScsiDirection::In, "READ CAPACITY"},
    {0x26, 0, TScsiDirection::None, "Vendor"},
    {0x27, 0, TScsiDirection::None, "Vendor"},
    {0x28, 10, TScsiDirection::In, "READ(10)"},
    {0x29, 0, TScsiDirection::None, "Vendor"},
    {0x2A, 10, TScsiDirection::Out, "WRITE(10)"},
    {0x2B, 10, TScsiDirection::None, "SEEK(10)"},
    {0x2C, 10, TScsiDirection::None, "ERASE(10)"},
    {0x2D, 0, TScsiDirection::None, "Vendor"},
    {0x2E, 10, TScsiDirection::Out, "WRITE AND VERIFY(10)"},
    {0x2F, 10, TScsiDirection::None, "VERIFY(10)"},
    {0x30, 10, TScsiDirection::Out, "SEARCH DATA HIGH(10)"},
    {0x31, 10, TScsiDirection::Out, "SEARCH DATA EQUAL(10)"},
    {0x32, 10, TScsiDirection::Out, "SEARCH DATA LOW(10)"},
    {0x33, 10, TScsiDirection::None, "SET LIMITS(10)"},
    {0x34, 10, TScsiDirection::None, "PRE-FETCH(10)"},
    {0x35, 10, TScsiDirection::None, "SYNCHRONIZE CACHE(10)"},
    {0x36, 10, TScsiDirection::None, "LOCK UNLOCK CACHE(10)"},
    {0x37, 10, TScsiDirection::In, "READ DEFECT DATA(10)"},
    {0x38, 10, TScsiDirection::Out, "MEDIUM SCAN"},
    {0x39, 10, TScsiDirection::Out, "COMPARE"},
    {0x3A, 10, TScsiDirection::Out, "COPY AND VERIFY"},
    {0x3B, 10, TScsiDirection::Out, "WRITE BUFFER"},
    {0x3C, 10, TScsiDirection::In, "READ BUFFER"},
    {0x3D, 10, TScsiDirection::Out, "UPDATE BLOCK"},
    {0x3E, 10, TScsiDirection::In, "READ LONG(10)"},
    {0x3F, 10, TScsiDirection::Out, "WRITE LONG(10)"},
    {0x40, 10, TScsiDirection::Out, "CHANGE DEFINITION"},
    {0x41, 10, TScsiDirection::Out, "WRITE SAME(10)"},
    {0x42, 10, TScsiDirection::In, "READ SUB-CHANNEL"},
    {0x43, 10, TScsiDirection::In, "READ TOC/PMA/ATIP"},
    {0x44, 10, TScsiDirection::In, "READ HEADER"},
    {0x45, 10, TScsiDirection::None, "PLAY AUDIO(10)"},
    {0x46, 10, TScsiDirection::In, "GET CONFIGURATION"},
    {0x47, 10, TScsiDirection::None, "PLAY AUDIO MSF"},
    {0x48, 10, TScsiDirection::None, "PLAY AUDIO TRACK INDEX"},
    {0x49, 10, TScsiDirection::None, "PLAY TRACK RELATIVE(10)"},
    {0x4A, 10, TScsiDirection::In, "GET EVENT STATUS NOTIFICATION"},
    {0x4B, 10, TScsiDirection::None, "PAUSE/RESUME"},
    {0x4C, 10, TScsiDirection::Out, "LOG SELECT"},
    {0x4D, 10, TScsiDirection::In, "LOG SENSE"},
    {0x4E, 10, TScsiDirection::None, "STOP PLAY/SCAN"},
    {0x4F, 10, TScsiDirection::None, "Reserved"},
    {0x50, 10, TScsiDirection::Out, "XDWRITE(10)"},
    {0x51, 10, TScsiDirection::In, "READ DISC INFORMATION"},
    {0x52, 10, TScsiDirection::In, "READ TRACK INFORMATION"},
    {0x53, 10, TScsiDirection::None, "RESERVE TRACK"},
    {0x54, 10, TScsiDirection::Out, "SEND OPC INFORMATION"},
    {0x55, 10, TScsiDirection::Out, "MODE SELECT(10)"},
    {0x56, 10, TScsiDirection::None, "RESERVE(10)"},
    {0x57, 10, TScsiDirection::None, "RELEASE(10)"},
    {0x58, 10, TScsiDirection::None, "REPAIR TRACK"},
    {0x59, 10, TScsiDirection::None, "Reserved"},
    {0x5A, 10, TScsiDirection::In, "MODE SENSE(10)"},
    {0x5B, 10, TScsiDirection::None, "CLOSE TRACK/SESSION"},
    {0x5C, 10, TScsiDirection::In, "READ BUFFER CAPACITY"},
    {0x5D, 10, TScsiDirection::Out, "SEND CUE SHEET"},
    {0x5E, 10, TScsiDirection::In, "PERSISTENT RESERVE IN"},
    {0x5F, 10, TScsiDirection::Out, "PERSISTENT RESERVE OUT"},
    {0x60, 0, TScsiDirection::None, "Reserved"},
    {0x61, 0, TScsiDirection::None, "Reserved"},
    {0x62, 0, TScsiDirection::None, "Reserved"},
    {0x63, 0, TScsiDirection::None, "Reserved"},
    {0x64, 0, TScsiDirection::None, "Reserved"},
    {0x65, 0, TScsiDirection::None, "Reserved"},
    {0x66, 0, TScsiDirection::None, "Reserved"},
    {0x67, 0, TScsiDirection::None, "Reserved"},
    {0x68, 0, TScsiDirection::None, "Reserved"},
    {0x69, 0, TScsiDirection::None, "Reserved"},
    {0x6A, 0, TScsiDirection::None, "Reserved"},
    {0x6B, 0, TScsiDirection::None, "Reserved"},
    {0x6C, 0, TScsiDirection::None, "Reserved"},
    {0x6D, 0, TScsiDirection::None, "Reserved"},
    {0x6E, 0, TScsiDirection::None, "Reserved"},
    {0x6F, 0, TScsiDirection::None, "Reserved"},
    {0x70, 0, TScsiDirection::None, "Reserved"},
    {0x71, 0, TScsiDirection::None, "Reserved"},
    {0x72, 0, TScsiDirection::None, "Reserved"},
    {0x73, 0, TScsiDirection::None, "Reserved"},
    {0x74, 0, TScsiDirection::None, "Reserved"},
    {0x75, 0, TScsiDirection::None, "Reserved"},
    {0x76, 0, TScsiDirection::None, "Reserved"},
    {0x77, 0, TScsiDirection::None, "Reserved"},
    {0x78, 0, TScsiDirection::None, "Reserved"},
    {0x79, 0, TScsiDirection::None, "Reserved"},
    {0x7A, 0, TScsiDirection::None, "Reserved"},
    {0x7B, 0, TScsiDirection::None, "Reserved"},
    {0x7C, 0, TScsiDirection::None, "Reserved"},
    {0x7D, 0, TScsiDirection::None, "Reserved"},
    {0x7E, 0, TScsiDirection::None, "Reserved"},
    {0x7F, 0, TScsiDirection::None, "Reserved"},
}};

// Indexed by peripheral device type: the first 32 rows cover 0x00 through 0x1F, and each text
// begins with its own code in two hex digits. 0x0A and 0x0B share one text, 0x0C to 0x1E read N/A,
// and 0x1F is the unknown-unit code. The final "No device" row is not a type. It is the fallback
// DeviceTypeName returns for anything outside the valid range, so new types must go before it and
// keep it last.
constexpr std::array<std::string_view, DeviceTypeNameCount> DeviceTypes = {
    "00 - Hard disk", "01 - Tape drive", "02 - Printer",   "03 - Processor",   "04 - WORM unit",
    "05 - CD-ROM drive", "06 - Scanner", "07 - RAM disk",  "08 - Media changer", "09 - Comm device",
    "0A - ASC IT8",   "0B - ASC IT8",    "0C - N/A",       "0D - N/A",         "0E - N/A",
    "0F - N/A",       "10 - N/A",        "11 - N/A",       "12 - N/A",         "13 - N/A",
    "14 - N/A",       "15 - N/A",        "16 - N/A",       "17 - N/A",         "18 - N/A",
    "19 - N/A",       "1A - N/A",        "1B - N/A",       "1C - N/A",         "1D - N/A",
    "1E - N/A",       "1F - UNKNOWN unit", "No device"};

}  // namespace

// Returns the static table by reference, so callers can index it by opcode without a copy. The
// reference stays valid for the whole run.
const std::array<TScsiCommandInfo, 128>& ScsiCommandTable() { return Commands; }

// Maps a device type number to its display text. Example: 5 gives "05 - CD-ROM drive", and -1
// gives the last entry.
std::string_view DeviceTypeName(int Type) {
    // The upper bound excludes the last index so that only the fallback row, never a real type
    // row, is returned for out-of-range input. Negative numbers and numbers at or past the last
    // index both take this path.
    if (Type < 0 || Type >= DeviceTypeNameCount - 1) return DeviceTypes.back();
    return DeviceTypes[static_cast<size_t>(Type)];
}

// Turns a transport status into the text shown to the user.
std::string ScsiStatusText(TScsiStatus Status) {
    switch (Status) {
        case TScsiStatus::Ok: return "OK";
        // CheckCondition and Error share one text, so a caller that needs to tell them apart must
        // look at the result's sense data instead.
        case TScsiStatus::CheckCondition:
        case TScsiStatus::Error: return "SS_ERR";
        case TScsiStatus::Aborted: return "Aborted.";
        case TScsiStatus::NoDevice: return "There is no detected device on this computer.";
        case TScsiStatus::InvalidRequest: return "SS_INVALID_SRB";
        // Unknown falls out of the switch on purpose, as does any value outside the enumeration.
        // Both reach the default text below.
        case TScsiStatus::Unknown: break;
    }
    return "SS_UNKNOWN";
}

}  // namespace orv
