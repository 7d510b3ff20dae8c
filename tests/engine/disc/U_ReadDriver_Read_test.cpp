// Sector reads through a fake drive: what every read method returns, read-offset
// correction, attempts and readiness tests, groups of 16 sectors, block lengths.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/disc/U_ReadDriver.h"
#include "tests/engine/disc/ReadDriverFake.h"

using namespace orv;
using orv::test::TFakeDrive;

namespace {

// The fake's image holds 120 sectors of 2048 user bytes; the highest sector these tests ask for
// directly is 92.
constexpr int ImageSectors = 120;

std::vector<std::uint8_t> PatternImage() {
    std::vector<std::uint8_t> img(static_cast<size_t>(ImageSectors) * 2048);
    // Each byte mixes the sector index, the position in the sector and i % 251. Because 251 does
    // not divide 2048, the pattern shifts from sector to sector, so a sector returned in the wrong
    // place, or shifted within itself, fails the comparison. For example, byte 0 of sector 1 is 7
    // + 0 + (2048 % 251 = 40) = 47.
    for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>((i / 2048) * 7 + (i % 2048) * 13 + (i % 251));
    return img;
}

// What a method returns for one sector, from the fake's own sector pieces.
std::vector<std::uint8_t> Expected(const TFakeDrive& D, const TReadMethod& M, std::int32_t Sector) {
    auto raw = D.RawSector(Sector);
    std::vector<std::uint8_t> e;
    // Audio methods return the whole raw sector. A method that corrects the offset gets it
    // unscrambled; otherwise it stays scrambled. Scrambling undoes itself when applied twice, so
    // one call here produces that scrambled form.
    if (M.Audio) {
        if (!M.CorrectOffset) CdScrambleSector(raw.data());
        e.assign(raw.begin(), raw.end());
    } else if (M.SectorSize == 2048) {
        // A 2048 read skips the 12-byte sync and the 4-byte header and keeps only the user data.
        e.assign(raw.begin() + 16, raw.begin() + 16 + 2048);
    } else if (M.SectorSize == 2336) {
        // A 2336 read is everything after those 16 bytes: 2352 - 16 = 2336.
        e.assign(raw.begin() + 16, raw.end());
    } else {
        e.assign(raw.begin(), raw.end());
    }
    // 2368 is 2352 + 16: the 12 Q-channel bytes followed by 4 zero bytes.
    if (M.SectorSize == 2368) {
        const auto q = D.QChannel(Sector);
        e.insert(e.end(), q.begin(), q.end());
        e.insert(e.end(), 4, 0);
    } else if (M.SectorSize == 2448) {
        const auto sub = D.RawSubChannels(Sector);
        std::uint8_t sorted[96];
        DeinterleaveSubChannels(sub.data(), sorted);
        e.insert(e.end(), sorted, sorted + 96);
    }
    return e;
}

class ReadDriver : public ::testing::Test {
protected:
    ReadDriver() : Drive(PatternImage()), Device(Drive) { Device.Pause = [this](int) { ++Pauses; }; }

    bool Read(TReadMethodDriver& D, std::int32_t Start, int Count, std::vector<std::uint8_t>& Out) {
        // The buffer is prefilled with 0xEE, so any byte the driver fails to write shows up as a
        // mismatch.
        Out.assign(static_cast<size_t>(Count) * static_cast<size_t>(D.SectorSize()), 0xEE);
        return D.ReadSectors(Out, Start, Count);
    }

    // Drive must stay declared before Device: members are built in declaration order, and Device
    // is constructed from Drive.
    TFakeDrive Drive;
    TScsiDevice Device;
    int Pauses = 0;
};

}  // namespace

TEST_F(ReadDriver, EveryMethodReturnsItsPartsOfEachSector) {
    // Methods 0 and 1 carry no command, so the loop starts at 2.
    for (int m = 2; m < ReadMethodCount; ++m) {
        const TReadMethod info = ReadMethodInfo(m);
        // A fresh driver for each method, so nothing measured or set for one method carries over
        // to the next.
        TReadMethodDriver d(Device);
        d.SetReadMethod(m);
        EXPECT_EQ(d.SectorSize(), info.SectorSize);
        std::vector<std::uint8_t> out;
        // 20 sectors: two commands of 16 and 4 sectors.
        ASSERT_TRUE(Read(d, 30, 20, out)) << "method " << m;
        for (int i = 0; i < 20; ++i) {
            const auto e = Expected(Drive, info, 30 + i);
            ASSERT_EQ(e.size(), static_cast<size_t>(info.SectorSize)) << m;
            ASSERT_TRUE(std::equal(e.begin(), e.end(), out.begin() + static_cast<long>(i) * info.SectorSize))
                << "method " << m << " sector " << i;
        }
    }
}

TEST_F(ReadDriver, MsfCommandsAddressSectorZeroAtTwoSeconds) {
    TReadMethodDriver d(Device);
    d.SetReadMethod(3);  // READ CD MSF, 2048 bytes
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Read(d, 0, 2, out));
    const auto& cdb = Drive.Commands.back().Block;
    ASSERT_EQ(cdb[0], ScsiReadCdMsf);
    // Start address bytes 3 to 5 are minute, second and frame. Sector 0 sits 150 frames (two
    // seconds) in, so it is sent as 00:02:00.
    EXPECT_EQ(cdb[3], 0);
    EXPECT_EQ(cdb[4], 2);
    EXPECT_EQ(cdb[5], 0);
    EXPECT_EQ(cdb[8], 2) << "the end address is the sector after the last one";
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2048, PatternImage().begin()));
}

TEST_F(ReadDriver, OffsetCorrectionFindsTheSyncAndRealignsTheSectors) {
    // SyncPosition equals SectorDifference × 2352 − OffsetBytes, and SectorDifference is
    // OffsetBytes / 2352 rounded up. For example, 100 bytes gives difference 1 and sync 2352 − 100
    // = 2252. And −2352×7 − 588 gives difference −7 and sync −16464 + 17052 = 588.
    struct Case {
        int OffsetBytes;
        int SectorDifference;
        int SyncPosition;
    };
    // The drive's data begins OffsetBytes after the asked sector.
    for (const Case& c : {Case{0, 0, 0}, Case{100, 1, 2252}, Case{-1000, 0, 1000}, Case{2352 * 3 + 7, 4, 2345},
                          Case{-2352 * 7 - 588, -7, 588}}) {
        for (int m : {19, 29, 32, 47}) {  // READ CD 2352, READ CD MSF 2448, 0xD8 2352, 0xD5 2368: all corrected
            // The offset is set before the driver exists, so each driver measures it on its first
            // read.
            Drive.ReadOffsetBytes = c.OffsetBytes;
            TReadMethodDriver d(Device);
            d.SetReadMethod(m);
            ASSERT_TRUE(d.CorrectsOffset()) << m;
            std::vector<std::uint8_t> out;
            // 18 sectors take two commands of 16 and 2, so realignment must also hold across a
            // command boundary.
            ASSERT_TRUE(Read(d, 40, 18, out)) << c.OffsetBytes << " method " << m;
            EXPECT_TRUE(d.OffsetEstablished());
            EXPECT_EQ(d.OffsetBytes(), c.OffsetBytes);
            EXPECT_EQ(d.SectorDifference(), c.SectorDifference) << c.OffsetBytes;
            EXPECT_EQ(d.SyncPosition(), c.SyncPosition) << c.OffsetBytes;
            for (int i = 0; i < 18; ++i) {
                const auto e = Expected(Drive, ReadMethodInfo(m), 40 + i);
                ASSERT_TRUE(std::equal(e.begin(), e.end(), out.begin() + static_cast<long>(i) * d.SectorSize()))
                    << "offset " << c.OffsetBytes << " method " << m << " sector " << i;
            }
            // A later read at another place uses the same measurement.
            ASSERT_TRUE(Read(d, 90, 3, out));
            // Sector 92 is the third of 90 to 92, so it sits at slot 2.
            const auto e = Expected(Drive, ReadMethodInfo(m), 92);
            EXPECT_TRUE(std::equal(e.begin(), e.end(), out.begin() + 2L * d.SectorSize()));
        }
    }
}

TEST_F(ReadDriver, AnOffsetOfMoreThanEightSectorsIsRefused) {
    // Nine whole sectors of offset: the read fails and no measurement is kept.
    Drive.ReadOffsetBytes = 2352 * 9;
    TReadMethodDriver d(Device);
    d.SetReadMethod(19);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(Read(d, 40, 2, out));
    EXPECT_FALSE(d.OffsetEstablished());
}

TEST_F(ReadDriver, UncorrectedAudioReadsStayScrambled) {
    Drive.ReadOffsetBytes = 0;
    TReadMethodDriver d(Device);
    d.SetReadMethod(18);  // READ CD as audio, 2352, no correction
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Read(d, 5, 1, out));
    auto raw = Drive.RawSector(5);
    CdScrambleSector(raw.data());
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.begin()));
    // Byte 1 of READ CD holds the expected sector type in bits 2 to 4. Type 1 (audio) shifted left
    // by 2 gives 0x04.
    EXPECT_EQ(Drive.Commands.back().Block[1], 0x04) << "expected sector type: audio";
}

TEST_F(ReadDriver, ReadsGoInGroupsOfSixteenSectors) {
    TReadMethodDriver d(Device);
    d.SetReadMethod(ReadMethodData);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Read(d, 3, 40, out));
    std::vector<int> counts;
    for (const auto& c : Drive.Commands) {
        ASSERT_EQ(c.Block[0], ScsiRead10);
        // READ(10) carries its transfer length big-endian in bytes 7 and 8.
        counts.push_back(static_cast<int>(LoadBE16(&c.Block[7])));
    }
    // Reading 40 sectors from sector 3 gives 16 + 16 + 8.
    EXPECT_EQ(counts, (std::vector<int>{16, 16, 8}));
    const auto img = PatternImage();
    EXPECT_TRUE(std::equal(out.begin(), out.end(), img.begin() + 3 * 2048));
    // A buffer too small for the sectors asked is refused before anything is sent.
    Drive.Commands.clear();
    // One byte short of two 2048-byte sectors.
    std::vector<std::uint8_t> small(2048 * 2 - 1);
    EXPECT_FALSE(d.ReadSectors(small, 0, 2));
    EXPECT_TRUE(Drive.Commands.empty());
    // A count of zero succeeds, even with the short buffer.
    EXPECT_TRUE(d.ReadSectors(small, 0, 0));
}

TEST_F(ReadDriver, FailedGroupIsTriedThreeTimesWithReadinessTestsBetween) {
    // Sector 20 lies inside the single 16-sector command for 10 to 25, so that whole group fails.
    Drive.BadSectors = {20};
    TReadMethodDriver d(Device);
    d.SetReadMethod(ReadMethodData);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(Read(d, 10, 16, out));
    std::string seq;
    for (const auto& c : Drive.Commands) seq += c.Block[0] == ScsiRead10 ? 'R' : c.Block[0] == ScsiTestUnitReady ? 'T' : '?';
    // After each failed attempt a readiness test, and before another attempt a second one.
    EXPECT_EQ(seq, "RTTRTTRT");
}

TEST_F(ReadDriver, NoMediumEndsTheReadAtOnce) {
    Drive.NoMedium = true;
    TReadMethodDriver d(Device);
    d.SetReadMethod(ReadMethodData);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(Read(d, 0, 1, out));
    // With no medium there is one read and one readiness test, with no retries.
    EXPECT_EQ(Drive.CountOf(ScsiRead10), 1);
    EXPECT_EQ(Drive.CountOf(ScsiTestUnitReady), 1);
}

TEST_F(ReadDriver, ReadinessTestWaitsWhileTheUnitBecomesReady) {
    // The fake answers "becoming ready" three times. With a limit of 5 the test succeeds after
    // three pauses.
    Drive.BecomingReady = 3;
    EXPECT_TRUE(Device.TestUnitReady(5).Ok());
    EXPECT_EQ(Pauses, 3);
    Drive.BecomingReady = 3;
    Pauses = 0;
    // With a limit of 1 it gives up while the unit still reports ASC 0x04, after a single pause.
    const TScsiResult r = Device.TestUnitReady(1);
    EXPECT_EQ(r.Status, TScsiStatus::CheckCondition);
    EXPECT_EQ(r.Sense.Asc, 0x04);
    EXPECT_EQ(Pauses, 1);
}

TEST_F(ReadDriver, BlockReadsSetTheBlockLengthTheyNeed) {
    TReadMethodDriver d(Device);
    d.SetReadMethod(7);  // READ(10), 2352 bytes
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Read(d, 8, 2, out));
    // READ(10) at 2352 bytes needs the drive's block length set with MODE SELECT(6) first.
    EXPECT_EQ(Drive.BlockLength, 2352);
    ASSERT_EQ(Drive.CountOf(ScsiModeSelect6), 1);
    // The second sector of the read, sector 9, comes back as the full raw sector.
    auto raw = Drive.RawSector(9);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.begin() + 2352));
    d.SetReadMethod(ReadMethodData);
    ASSERT_TRUE(Read(d, 8, 1, out));
    EXPECT_EQ(Drive.BlockLength, 2048);
    ASSERT_TRUE(Read(d, 9, 1, out));
    // The read of sector 9 at the same 2048 length sends no further MODE SELECT.
    EXPECT_EQ(Drive.CountOf(ScsiModeSelect6), 2) << "set once per change";
}
