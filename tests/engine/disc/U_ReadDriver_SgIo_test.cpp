// The SG_IO transport where no drive is present: sense data decoding, a device node
// that does not exist, and a node that is not a SCSI device.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/disc/U_ReadDriver_SgIo.h"
#include "tests/support/RequireTool.h"

using namespace orv;

TEST(SgIoTransport, SenseDataInBothFormats) {
    struct Row {
        std::vector<std::uint8_t> Bytes;
        int Key, Asc, Ascq;
    };
    const std::vector<Row> rows = {
        {{0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x01}, 2, 0x3A, 0x01},   // fixed, no medium
        {{0xF1, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0x05}, 3, 0x11, 0x05},   // fixed, deferred, valid bit
        {{0x72, 0x05, 0x24, 0x00, 0, 0, 0, 0}, 5, 0x24, 0x00},                      // descriptor format
        {{0x70, 0, 0x06}, 6, 0, 0},                                                 // fixed, cut short
        {{0x7F, 1, 2, 3}, 0, 0, 0},                                                 // vendor format
        {{}, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const TScsiSense s = ParseSenseData(r.Bytes);
        EXPECT_EQ(s.Key, r.Key);
        EXPECT_EQ(s.Asc, r.Asc);
        EXPECT_EQ(s.Ascq, r.Ascq);
    }
}

TEST(SgIoTransport, MissingDeviceAndNonScsiNodeGiveTransportStates) {
    TSgIoTransport missing("/dev/orvandel-no-such-drive");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_NE(missing.Error().find("/dev/orvandel-no-such-drive"), std::string::npos);
    const std::uint8_t tur[6] = {};
    EXPECT_EQ(missing.Execute(tur, TScsiDirection::None, {}, 1000).Status, TScsiStatus::NoDevice);

    if (!std::filesystem::exists("/dev/null")) ORV_MISSING((::testing::Message() << "no /dev/null").GetString());
    TSgIoTransport null("/dev/null");
    ASSERT_TRUE(null.IsOpen()) << null.Error();
    EXPECT_EQ(null.Execute(tur, TScsiDirection::None, {}, 1000).Status, TScsiStatus::InvalidRequest);
    std::uint8_t data[8];
    EXPECT_EQ(null.Execute(tur, TScsiDirection::None, data, 1000).Status, TScsiStatus::InvalidRequest)
        << "data without a direction";
    EXPECT_EQ(null.Execute({}, TScsiDirection::None, {}, 1000).Status, TScsiStatus::InvalidRequest);
    // Reading sectors through a node that is no drive fails cleanly.
    TScsiDevice device(null);
    device.Pause = [](int) {};
    TReadMethodDriver d(device);
    d.SetReadMethod(ReadMethodData);
    std::vector<std::uint8_t> buf(2048);
    EXPECT_FALSE(d.ReadSectors(buf, 0, 1));
}
