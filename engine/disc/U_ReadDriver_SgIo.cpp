/*
 * Sends SCSI command blocks to a Linux device node through the SG_IO ioctl and maps the sg
 * driver's reply fields onto TScsiStatus. The constructor opens the node once, and the object owns
 * that descriptor until it is destroyed. Each Execute fills a fresh sg_io_hdr with its own stack
 * sense buffer, so calls share nothing but the descriptor. ParseSenseData reads key, ASC and ASCQ
 * from whatever sense bytes the driver wrote. A failed open leaves Fd_ negative, so every later
 * Execute returns NoDevice.
 */
#include "engine/disc/U_ReadDriver_SgIo.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv {

namespace {

constexpr std::uint8_t StatusCheckCondition = 0x02;
// Values the sg driver reports in host_status; Execute only compares against them.
constexpr unsigned short HostNoConnect = 0x01, HostTimeOut = 0x03, HostBadTarget = 0x04, HostAbort = 0x05;
// Compared with the low four bits of driver_status only.
constexpr unsigned short DriverTimeOut = 0x06;
constexpr std::uint8_t SenseRecoveredError = 0x01;
// Passed as mx_sb_len, so the driver writes at most this many sense bytes and sb_len_wr never
// exceeds it.
constexpr size_t SenseBufferSize = 64;

}  // namespace

TScsiSense ParseSenseData(std::span<const std::uint8_t> Sense) {
    TScsiSense s;
    if (Sense.empty()) return s;
    // Bit 7 is the valid flag, so 0xF0 is treated like 0x70. Example: fixed-format bytes F0 00 05
    // … with byte 12 = 0x24 give Key 5 and Asc 0x24. A 12-byte buffer leaves Asc and Ascq at zero.
    const int code = Sense[0] & 0x7F;
    if ((code == 0x70 || code == 0x71) && Sense.size() >= 3) {
        s.Key = Sense[2] & 0x0F;
        if (Sense.size() > 12) s.Asc = Sense[12];
        if (Sense.size() > 13) s.Ascq = Sense[13];
    } else if ((code == 0x72 || code == 0x73) && Sense.size() >= 2) {
        s.Key = Sense[1] & 0x0F;
        if (Sense.size() > 2) s.Asc = Sense[2];
        if (Sense.size() > 3) s.Ascq = Sense[3];
    }
    return s;
}

TSgIoTransport::TSgIoTransport(const std::string& DevicePath) {
    // Read and write access lets commands with data out (MODE SELECT) through; reading
    // alone is enough for the read commands.
    Fd_ = open(DevicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Only permission-style failures retry read-only; a missing node keeps the first errno.
    if (Fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        Fd_ = open(DevicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd_ < 0) Error_ = DevicePath + ": " + std::strerror(errno);
}

TSgIoTransport::~TSgIoTransport() {
    if (Fd_ >= 0) close(Fd_);
}

TScsiResult TSgIoTransport::Execute(std::span<const std::uint8_t> Command, TScsiDirection Direction,
                                    std::span<std::uint8_t> Data, unsigned TimeoutMs) {
    TScsiResult r;
    if (Fd_ < 0) {
        r.Status = TScsiStatus::NoDevice;
        return r;
    }
    // The command block must be 1 to 16 bytes to fit the one-byte cmd_len, and the data length
    // must fit the header's length field. A data buffer with no direction is refused before it
    // reaches the kernel.
    if (Command.empty() || Command.size() > 16 || Data.size() > 0x7FFFFFFF ||
        (Direction == TScsiDirection::None && !Data.empty())) {
        r.Status = TScsiStatus::InvalidRequest;
        return r;
    }
    std::uint8_t sense[SenseBufferSize] = {};
    sg_io_hdr_t h{};
    h.interface_id = 'S';
    h.cmd_len = static_cast<unsigned char>(Command.size());
    // The header's cmdp is a non-const pointer, but the kernel only reads the command block.
    h.cmdp = const_cast<unsigned char*>(Command.data());
    h.dxfer_direction = Direction == TScsiDirection::In    ? SG_DXFER_FROM_DEV
                        : Direction == TScsiDirection::Out ? SG_DXFER_TO_DEV
                                                           : SG_DXFER_NONE;
    h.dxferp = Data.empty() ? nullptr : Data.data();
    h.dxfer_len = static_cast<unsigned>(Data.size());
    h.sbp = sense;
    h.mx_sb_len = sizeof sense;
    h.timeout = TimeoutMs;
    // The ioctl itself failing means the request never ran; errno alone chooses the status.
    if (ioctl(Fd_, SG_IO, &h) < 0) {
        r.Status = (errno == ENODEV || errno == ENXIO || errno == ENOENT) ? TScsiStatus::NoDevice
                   : (errno == EINVAL || errno == ENOTTY || errno == EFAULT) ? TScsiStatus::InvalidRequest
                                                                              : TScsiStatus::Error;
        return r;
    }
    const int resid = h.resid > 0 ? h.resid : 0;
    // Example: a 2048-byte buffer with resid 48 gives Transferred 2000; a resid at or above the
    // size gives 0.
    r.Transferred = Data.size() > static_cast<size_t>(resid) ? Data.size() - static_cast<size_t>(resid) : 0;
    if (h.sb_len_wr > 0) r.Sense = ParseSenseData(std::span<const std::uint8_t>(sense, h.sb_len_wr));
    if ((h.info & SG_INFO_OK_MASK) == SG_INFO_OK) {
        r.Status = TScsiStatus::Ok;
    } else if (h.host_status == HostTimeOut || h.host_status == HostAbort || (h.driver_status & 0x0F) == DriverTimeOut) {
        r.Status = TScsiStatus::Aborted;
    } else if (h.host_status == HostNoConnect || h.host_status == HostBadTarget) {
        r.Status = TScsiStatus::NoDevice;
    } else if (h.status == StatusCheckCondition || h.sb_len_wr > 0) {
        // A recovered error delivered its data.
        r.Status = r.Sense.Key == SenseRecoveredError ? TScsiStatus::Ok : TScsiStatus::CheckCondition;
    } else {
        r.Status = TScsiStatus::Error;
    }
    return r;
}

}  // namespace orv
