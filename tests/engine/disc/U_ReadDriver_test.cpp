// The disc reader's tables and address arithmetic: the SCSI command table, device
// type names, MSF addresses, BCD, the sector scrambler, the sub-channel layout and
// the read methods.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/disc/U_ReadDriver.h"
#include "tests/engine/disc/ReadDriverFake.h"

using namespace orv;

TEST(ReadDriverTables, CommandTableHasEveryCodeInPlaceWithItsLengthAndDirection) {
    const auto& t = ScsiCommandTable();
    // The table has 128 entries indexed by opcode. Vendor entries have length 0. Codes below 0x20
    // use 6-byte blocks, and 0x20 to 0x5F use 10-byte blocks. Codes from 0x60 up are not checked
    // for length.
    for (int code = 0; code < 128; ++code) {
        const TScsiCommandInfo& c = t[static_cast<size_t>(code)];
        EXPECT_EQ(c.Code, code);
        EXPECT_FALSE(c.Name.empty()) << code;
        if (c.Name == "Vendor") {
            EXPECT_EQ(c.Length, 0) << code;
        } else if (code < 0x20) {
            EXPECT_EQ(c.Length, 6) << code;  // group 0: 6-byte blocks
        } else if (code < 0x60) {
            EXPECT_EQ(c.Length, 10) << code;  // groups 1 and 2: 10-byte blocks
        }
    }
    struct Row {
        int Code;
        const char* Name;
        TScsiDirection Direction;
    };
    // The name and data direction of a sample of commands, including one vendor slot.
    for (const Row& r : {Row{0x00, "TEST UNIT READY", TScsiDirection::None}, Row{0x03, "REQUEST SENSE", TScsiDirection::In},
                         Row{0x12, "INQUIRY", TScsiDirection::In}, Row{0x15, "MODE SELECT(6)", TScsiDirection::Out},
                         Row{0x25, "READ CAPACITY", TScsiDirection::In}, Row{0x28, "READ(10)", TScsiDirection::In},
                         Row{0x2A, "WRITE(10)", TScsiDirection::Out}, Row{0x43, "READ TOC/PMA/ATIP", TScsiDirection::In},
                         Row{0x5A, "MODE SENSE(10)", TScsiDirection::In}, Row{0x02, "Vendor", TScsiDirection::None}}) {
        EXPECT_EQ(t[static_cast<size_t>(r.Code)].Name, r.Name) << r.Code;
        EXPECT_EQ(t[static_cast<size_t>(r.Code)].Direction, r.Direction) << r.Code;
    }
}

TEST(ReadDriverTables, DeviceTypeNames) {
    // Names are two hex digits, a dash and a text. Codes 0x0C to 0x1E read N/A, and anything
    // outside 0 to 0x1F reads "No device".
    EXPECT_EQ(DeviceTypeName(0), "00 - Hard disk");
    EXPECT_EQ(DeviceTypeName(5), "05 - CD-ROM drive");
    EXPECT_EQ(DeviceTypeName(0x0B), "0B - ASC IT8");
    EXPECT_EQ(DeviceTypeName(0x0C), "0C - N/A");
    EXPECT_EQ(DeviceTypeName(0x1E), "1E - N/A");
    EXPECT_EQ(DeviceTypeName(0x1F), "1F - UNKNOWN unit");
    EXPECT_EQ(DeviceTypeName(0x20), "No device");
    EXPECT_EQ(DeviceTypeName(-1), "No device");
    // Each transport status has its own fixed text.
    EXPECT_EQ(ScsiStatusText(TScsiStatus::NoDevice), "There is no detected device on this computer.");
    EXPECT_EQ(ScsiStatusText(TScsiStatus::Aborted), "Aborted.");
    EXPECT_EQ(ScsiStatusText(TScsiStatus::InvalidRequest), "SS_INVALID_SRB");
    EXPECT_EQ(ScsiStatusText(TScsiStatus::Unknown), "SS_UNKNOWN");
    EXPECT_EQ(ScsiStatusText(TScsiStatus::Error), "SS_ERR");
}

TEST(ReadDriverAddresses, MsfCarriesTheTwoSecondOffsetAndLeadInAddressesWrap) {
    struct Row {
        std::int32_t Sector;
        TMsf Msf;
    };
    // The MSF address is sector + 150 frames, at 75 frames a second and 60 seconds a minute. For
    // example, 4350 + 150 = 4500 = 60 × 75, which is 1:00:00. Below −150 the address wraps from
    // 100 minutes (450000 frames): −151 becomes 449999, which is 99:59:74. And −45150 becomes
    // 405000, which is 90:00:00.
    for (const Row& r : {Row{0, {0, 2, 0}}, Row{-150, {0, 0, 0}}, Row{-1, {0, 1, 74}}, Row{1, {0, 2, 1}},
                         Row{74, {0, 2, 74}}, Row{75, {0, 3, 0}}, Row{4350, {1, 0, 0}}, Row{-151, {99, 59, 74}},
                         Row{-45150, {90, 0, 0}}}) {
        EXPECT_EQ(SectorToMsf(r.Sector), r.Msf) << r.Sector;
        // Each row is also checked in reverse, so the two conversions are exact inverses over this
        // range.
        EXPECT_EQ(MsfToSector(r.Msf), r.Sector) << r.Sector;
    }
}

TEST(ReadDriverAddresses, BcdDigitsAndByteOrder) {
    EXPECT_EQ(BcdByteToInt(0x00), 0);
    EXPECT_EQ(BcdByteToInt(0x59), 59);
    EXPECT_EQ(BcdByteToInt(0x99), 99);
    // Any nibble above 9 makes the byte invalid and gives −1.
    EXPECT_EQ(BcdByteToInt(0x5A), -1);
    EXPECT_EQ(BcdByteToInt(0xA0), -1);
    std::uint8_t b[4] = {};
    // Stores write the most significant byte first, and loads read it back the same way for 32, 24
    // and 16 bits.
    StoreBE32(b, 0x12345678);
    EXPECT_EQ(b[0], 0x12);
    EXPECT_EQ(b[3], 0x78);
    EXPECT_EQ(LoadBE32(b), 0x12345678u);
    StoreBE24(b, 0xABCDEF);
    EXPECT_EQ(LoadBE24(b), 0xABCDEFu);
    StoreBE16(b, 0xBEEF);
    EXPECT_EQ(LoadBE16(b), 0xBEEFu);
}

TEST(ReadDriverRawSectors, ScramblerSequenceAndRoundTrip) {
    // The published start of the sequence.
    const std::uint8_t start[16] = {0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E,
                                    0x80, 0x08, 0x60, 0x06, 0xA8, 0x02, 0xFE, 0x81};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(CdScramblerTable()[static_cast<size_t>(i)], start[i]) << i;
    // Four sectors of one byte value, so any variation in the raw sector comes from sync, header
    // and scrambling.
    orv::test::TFakeDrive drive(std::vector<std::uint8_t>(4 * 2048, 0x5A));
    auto s = drive.RawSector(2);
    const auto original = s;
    CdScrambleSector(s.data());
    // The first 12 bytes, the sync, must stay as they were.
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 12, original.begin())) << "the sync is never scrambled";
    EXPECT_NE(s, original);
    // A second call restores the original, so the same routine both scrambles and unscrambles.
    CdScrambleSector(s.data());
    EXPECT_EQ(s, original);
}

TEST(ReadDriverRawSectors, SubChannelsAreSortedIntoEightChannels) {
    orv::test::TFakeDrive drive(std::vector<std::uint8_t>(2048));
    // The fake gives the 96 sub-channel bytes in the drive's interleaved order. Deinterleaving
    // yields eight channels of 12 bytes, P first.
    const auto raw = drive.RawSubChannels(1234);
    std::uint8_t ch[96];
    DeinterleaveSubChannels(raw.data(), ch);
    for (int j = 0; j < 12; ++j) EXPECT_EQ(ch[j], 0xFF) << "P";
    const auto q = drive.QChannel(1234);
    for (int j = 0; j < 12; ++j) EXPECT_EQ(ch[12 + j], q[static_cast<size_t>(j)]) << "Q " << j;
    // Channels R to W carry the fake's pattern c × 16 + j, so a byte put in the wrong channel or
    // position shows up.
    for (int c = 2; c < 8; ++c)
        for (int j = 0; j < 12; ++j) EXPECT_EQ(ch[12 * c + j], c * 16 + j) << c << " " << j;
}

TEST(ReadDriverMethods, FiftyMethodsAndMethodFiveReadsDataSectors) {
    // ReadMethodData is method 5: a plain READ(10) of 2048-byte user data without offset
    // correction.
    const TReadMethod five = ReadMethodInfo(ReadMethodData);
    EXPECT_EQ(five.Command, ScsiRead10);
    EXPECT_EQ(five.SectorSize, 2048);
    EXPECT_FALSE(five.CorrectOffset);
    // Methods 0 and 1 have no command.
    EXPECT_EQ(ReadMethodInfo(0).Command, 0);
    EXPECT_EQ(ReadMethodInfo(1).Command, 0);
    std::set<std::tuple<int, int, bool, bool>> seen;
    int corrected = 0;
    const std::set<int> sizes = {2048, 2336, 2352, 2368, 2448};
    const std::set<int> commands = {ScsiReadCdMsf, ScsiReadCd, ScsiRead10, ScsiRead12, ScsiVendorReadD8, ScsiVendorReadD4,
                                    ScsiVendorReadD5};
    for (int m = 2; m < ReadMethodCount; ++m) {
        const TReadMethod r = ReadMethodInfo(m);
        EXPECT_TRUE(sizes.count(r.SectorSize)) << m;
        EXPECT_TRUE(commands.count(r.Command)) << m;
        // Each method from 2 up must differ from all the others in command, size, audio flag or
        // correction.
        EXPECT_TRUE(seen.insert({r.Command, r.SectorSize, r.Audio, r.CorrectOffset}).second) << "method " << m << " repeats";
        // Offset correction needs the sync pattern of raw sectors.
        if (r.CorrectOffset) {
            ++corrected;
            EXPECT_GE(r.SectorSize, 2352) << m;
            EXPECT_TRUE(r.Audio) << m;
        }
    }
    // More than ten of the methods correct the offset.
    EXPECT_GT(corrected, 10);
}

TEST(ReadDriverMethods, UnknownMethodNumbersAreRefused) {
    orv::test::TFakeDrive fake(std::vector<std::uint8_t>(2048));
    TScsiDevice device(fake);
    TReadMethodDriver d(device);
    // Defaults: three attempts and a 120000 ms timeout per command.
    EXPECT_EQ(d.Attempts, 3);
    EXPECT_EQ(d.TimeoutMs, 120000u);
    std::uint8_t buf[2048];
    EXPECT_FALSE(d.ReadSectors(buf, 0, 1)) << "no method selected";
    // Any number outside the table, including 50 and negatives, throws runtime_error with this
    // exact text.
    for (int bad : {50, 51, 1000, -1}) {
        try {
            d.SetReadMethod(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unknown Read method");
        }
    }
    d.SetReadMethod(5);
    // Method 0 leaves the current method as it was.
    d.SetReadMethod(0);
    EXPECT_EQ(d.ReadMethod(), 5) << "method 0 keeps the current one";
    d.SetReadMethod(1);
    EXPECT_FALSE(d.ReadSectors(buf, 0, 1)) << "method 1 has no command";
    // Neither failed read sends anything to the drive.
    EXPECT_TRUE(fake.Commands.empty());
}
