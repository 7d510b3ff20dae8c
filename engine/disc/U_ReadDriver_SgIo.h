// The SCSI transport over Linux's generic SCSI interface: SG_IO requests on an
// optical drive's device node (/dev/sr0, /dev/sg1, ...).
#pragma once

#include <string>

#include "engine/disc/U_ReadDriver.h"

namespace orv {

class TSgIoTransport : public TScsiTransport {
public:
    // Opens the device node (read and write when allowed, else read only).
    explicit TSgIoTransport(const std::string& DevicePath);
    ~TSgIoTransport() override;
    TSgIoTransport(const TSgIoTransport&) = delete;
    TSgIoTransport& operator=(const TSgIoTransport&) = delete;

    bool IsOpen() const { return Fd_ >= 0; }
    // Why the device could not be opened.
    const std::string& Error() const { return Error_; }

    TScsiResult Execute(std::span<const std::uint8_t> Command, TScsiDirection Direction,
                        std::span<std::uint8_t> Data, unsigned TimeoutMs) override;

private:
    int Fd_ = -1;
    std::string Error_;
};

// Sense key, additional sense code and qualifier of fixed-format (0x70, 0x71) or
// descriptor-format (0x72, 0x73) sense data; all zero for anything else.
TScsiSense ParseSenseData(std::span<const std::uint8_t> Sense);

}  // namespace orv
