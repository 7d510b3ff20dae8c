// Files copied off a disc through the fake drive: a DVD-Video folder (made by ffmpeg
// and dvdauthor) with two extra files, put into an ISO image by genisoimage; the
// directory tree is taken from isoinfo's listing, and every copy is compared with
// the original file and with isoinfo's own extraction.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "engine/disc/U_ReadDriver.h"
#include "tests/engine/disc/ReadDriverFake.h"
#include "tests/support/LogCollector.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;
namespace fs = std::filesystem;

namespace {

// Built once for all tests. A non-empty SkipReason means a tool was missing or failed. Dir keeps
// the temporary files, including disc.iso, alive for the later isoinfo runs.
struct TImage {
    std::unique_ptr<TempDir> Dir;
    std::string SkipReason;
    std::vector<std::uint8_t> Bytes;
    TDisc Disc;
    std::map<std::string, std::string> IsoPaths;  // file name -> path inside the image
    std::map<std::string, std::string> Sources;   // file name -> file on disk
};

// Runs a tool with VIDEO_FORMAT=PAL. On a failed start or a non-zero exit, SkipReason gets the
// program name and the first 400 characters of stderr. Out is written only on success.
bool Run(const std::vector<std::string>& Args, TImage& I, std::string* Out = nullptr) {
    TToolOptions o;
    o.Env = {"VIDEO_FORMAT=PAL"};
    TToolRun r = RunProgram(Args, o);
    if (!r.Started || r.ExitCode != 0) {
        I.SkipReason = Args[0] + " failed: " + r.Err.substr(0, 400);
        return false;
    }
    if (Out) *Out = r.Out;
    return true;
}

// The directory tree from "isoinfo -l": folders by path, files with extent and size.
TDisc TreeFromListing(const std::string& Listing, std::map<std::string, std::string>& Paths) {
    // Keys are full paths with a trailing slash, starting with "/", so current + name + "/" finds
    // a child folder.
    TDisc disc;
    std::map<std::string, TDiscFolder*> folders = {{"/", &disc.Root}};
    std::istringstream in(Listing);
    std::string line, current;
    const std::regex head("^Directory listing of (.*)$");
    // The captures are the type letter (the first character of the mode), the size after three
    // numbers, the extent in the bracket, and the name.
    const std::regex entry(R"(^(\S)\S*\s+\d+\s+\d+\s+\d+\s+(\d+) .*\[\s*(\d+)\s+\d+\]\s+(\S+)\s*$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, head)) {
            current = m[1];
            continue;
        }
        if (!std::regex_match(line, m, entry)) continue;
        std::string name = m[4];
        if (name == "." || name == "..") continue;
        // The ";1"-style version is dropped from the tree's name, but Paths keeps the name as
        // listed, for isoinfo -x.
        if (auto semi = name.find(';'); semi != std::string::npos) name.erase(semi);
        // at() throws if a listing names a folder that was not registered from its parent.
        TDiscFolder* parent = folders.at(current);
        if (m[1] == "d") {
            // push_back can move the parent's folders. The loop after this re-registers every
            // child of parent after each entry, so the map's pointers stay current.
            parent->Folders.push_back(TDiscFolder{name, {}, {}});
        } else {
            // The extent from the bracket becomes the start sector, and the size column becomes
            // the byte size.
            parent->Files.push_back(TDiscEntry{name, std::stoll(m[3]), std::stoll(m[2]), {}});
            Paths[name] = current + std::string(m[4]);
        }
        // Folder pointers stay valid: every listing of a parent comes before its children's.
        for (auto& f : parent->Folders) folders[current + f.Name + "/"] = &f;
    }
    return disc;
}

// Each failing step returns early with SkipReason already set. Sources are keyed by bare file
// name, so the file names on the disc are expected to be distinct.
TImage MakeImage() {
    TImage I;
    for (const char* tool : {"ffmpeg", "dvdauthor", "genisoimage", "isoinfo"})
        if (!ProgramOnPath(tool)) {
            I.SkipReason = std::string(tool) + " is not installed";
            return I;
        }
    I.Dir = std::make_unique<TempDir>();
    const std::string mpg = I.Dir->file("title.mpg"), root = I.Dir->file("disc");
    if (!Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=1",
              "-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000", "-target", "pal-dvd", "-b:v", "1M", "-threads", "1", mpg},
             I) ||
        !Run({"dvdauthor", "-o", root, "-t", mpg}, I) || !Run({"dvdauthor", "-o", root, "-T"}, I))
        return I;
    // Two files whose sizes end inside a sector, one of them below a folder.
    std::string notes(40000, '\0'), odd(5000, '\0');
    // NOTES.BIN is 40000 bytes: 19 full sectors plus 1088. ODD.TXT is 5000 bytes: 2 sectors plus
    // 904.
    for (size_t i = 0; i < notes.size(); ++i) notes[i] = static_cast<char>(i * 31 + i / 977);
    for (size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<char>('a' + i % 26);
    WriteFile(root + "/EXTRA/NOTES.BIN", notes);
    WriteFile(root + "/ODD.TXT", odd);
    const std::string iso = I.Dir->file("disc.iso");
    std::string listing;
    if (!Run({"genisoimage", "-quiet", "-dvd-video", "-udf", "-o", iso, root}, I) ||
        !Run({"isoinfo", "-l", "-i", iso}, I, &listing))
        return I;
    I.Disc = TreeFromListing(listing, I.IsoPaths);
    const std::string bytes = ReadFile(iso);
    I.Bytes.assign(bytes.begin(), bytes.end());
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) I.Sources[e.path().filename().string()] = e.path().string();
    return I;
}

// Made on first use and shared for the rest of the run. Each SetUp copies its Bytes into a new
// drive, so Commands, BadSectors and BlockLength start fresh in every test.
const TImage& Image() {
    static const TImage I = MakeImage();
    return I;
}

class DiscExtract : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Image().SkipReason.empty()) ORV_MISSING((::testing::Message() << Image().SkipReason).GetString());
        Drive = std::make_unique<TFakeDrive>(Image().Bytes);
        Device = std::make_unique<TScsiDevice>(*Drive);
        Device->Pause = [](int) {};
    }
    // Throws instead of returning null, so a missing name fails the test at once.
    const TDiscEntry& Entry(const std::string& Name) {
        const TDiscEntry* e = FindDiscEntry(Image().Disc, Name);
        if (!e) throw std::runtime_error("no entry " + Name);
        return *e;
    }
    std::string Extract(const TDiscEntry& E, TExtractReport* Report = nullptr, TLoggingObject* Log = nullptr) {
        TMemoryStream s;
        ExtractDiscFile(E, *Device, s, {}, Log, Report);
        return std::string(s.Data().begin(), s.Data().end());
    }

    std::unique_ptr<TFakeDrive> Drive;
    std::unique_ptr<TScsiDevice> Device;
};

struct TLogHolder : TLoggingObject {};

}  // namespace

TEST_F(DiscExtract, EveryFileComesOffTheDiscWithItsExactSizeAndBytes) {
    // At least seven files must have been copied into the folder, two of them the extra files
    // written above.
    ASSERT_GE(Image().Sources.size(), 7u);
    for (const auto& [name, source] : Image().Sources) {
        SCOPED_TRACE(name);
        const TDiscEntry* e = FindDiscEntry(Image().Disc, name);
        ASSERT_NE(e, nullptr);
        TMemoryStream s;
        TExtractReport rep;
        const std::int64_t n = ExtractDiscFile(*e, *Device, s, {}, nullptr, &rep);
        const std::string want = ReadFile(source);
        EXPECT_EQ(n, static_cast<std::int64_t>(want.size()));
        EXPECT_EQ(rep.Written, n);
        EXPECT_EQ(rep.ZeroFilledSectors, 0);
        EXPECT_FALSE(rep.Stopped);
        EXPECT_TRUE(std::string(s.Data().begin(), s.Data().end()) == want);
        // isoinfo's own copy of the file agrees.
        TToolRun r = RunProgram({"isoinfo", "-i", Image().Dir->file("disc.iso"), "-x", Image().IsoPaths.at(name)});
        ASSERT_EQ(r.ExitCode, 0);
        EXPECT_TRUE(r.Out == want);
    }
    // Only data reads of at most 16 sectors (32768 bytes) were sent.
    for (const auto& c : Drive->Commands) {
        // The extractor sent nothing but READ(10): no TEST UNIT READY, no MODE SELECT and no READ
        // CD.
        ASSERT_EQ(c.Block[0], ScsiRead10);
        EXPECT_LE(LoadBE16(&c.Block[7]), 16u);
    }
}

TEST_F(DiscExtract, EntriesAreFoundWithoutRegardToCaseRootFirst) {
    EXPECT_EQ(FindDiscEntry(Image().Disc, "vts_01_1.vob"), FindDiscEntry(Image().Disc, "VTS_01_1.VOB"));
    ASSERT_NE(FindDiscEntry(Image().Disc, "notes.bin"), nullptr);
    EXPECT_EQ(FindDiscEntry(Image().Disc, "VTS_01_2.VOB"), nullptr);
    EXPECT_EQ(FindDiscEntry(Image().Disc, "VIDEO_TS"), nullptr) << "folders are not files";
    // The same name at several depths: the root's, then the first folder's, searched deep first.
    TDisc d;
    // A/A1/X.BIN is at 10, B/X.BIN at 20 and B/Y.BIN at 30. A deep-first search reaches A1 before
    // B, so 10 is found. The root file at 40 added below wins over both.
    d.Root.Folders = {TDiscFolder{"A", {}, {TDiscFolder{"A1", {TDiscEntry{"X.BIN", 10, 1, {}}}, {}}}},
                      TDiscFolder{"B", {TDiscEntry{"X.BIN", 20, 1, {}}, TDiscEntry{"Y.BIN", 30, 1, {}}}, {}}};
    EXPECT_EQ(FindDiscEntry(d, "x.bin")->StartSector, 10);
    d.Root.Files.push_back(TDiscEntry{"x.BIN", 40, 1, {}});
    EXPECT_EQ(FindDiscEntry(d, "X.bin")->StartSector, 40);
    EXPECT_EQ(FindDiscEntry(d, "Y.BIN")->StartSector, 30);
}

TEST_F(DiscExtract, UnreadableSectorsBecomeZerosAloneAndAreReported) {
    const TDiscEntry& vob = Entry("VTS_01_1.VOB");
    const std::string want = ReadFile(Image().Sources.at("VTS_01_1.VOB"));
    // Sectors 5 and 6 are adjacent and expect one plural warning. Sector 40 stands alone and
    // expects the singular form. All three count as zero-filled.
    const std::int64_t bad[] = {vob.StartSector + 5, vob.StartSector + 6, vob.StartSector + 40};
    Drive->BadSectors = {static_cast<std::int32_t>(bad[0]), static_cast<std::int32_t>(bad[1]),
                         static_cast<std::int32_t>(bad[2])};
    TLogHolder holder;
    TLogCollector log(holder);
    TExtractReport rep;
    const std::string got = Extract(vob, &rep, &holder);
    ASSERT_EQ(got.size(), want.size()) << "the copy keeps the file's size";
    EXPECT_EQ(rep.ZeroFilledSectors, 3);
    // Only whole 2048-byte sectors are compared, and a partial last sector is not checked.
    for (std::int64_t s = 0; s < static_cast<std::int64_t>(want.size() / 2048); ++s) {
        const bool isBad = std::find(std::begin(bad), std::end(bad), vob.StartSector + s) != std::end(bad);
        const std::string part = got.substr(static_cast<size_t>(s) * 2048, 2048);
        if (isBad)
            EXPECT_EQ(part, std::string(2048, '\0')) << s;
        else
            EXPECT_TRUE(part == want.substr(static_cast<size_t>(s) * 2048, 2048)) << "sector " << s << " was readable";
    }
    EXPECT_TRUE(log.Contains(EVT_WARNING, "VTS_01_1.VOB: sectors " + std::to_string(bad[0]) + " to " +
                                              std::to_string(bad[1]) + " could not be read and were written as zeros"))
        << log.All();
    EXPECT_TRUE(log.Contains(EVT_WARNING, "VTS_01_1.VOB: sector " + std::to_string(bad[2]) +
                                              " could not be read and was written as zeros"))
        << log.All();
}

TEST_F(DiscExtract, ExcludedRangesAreZerosAndNeverRead) {
    TDiscEntry vob = Entry("VTS_01_1.VOB");
    const std::string want = ReadFile(Image().Sources.at("VTS_01_1.VOB"));
    const int Sectors = static_cast<int>(want.size() / 2048);
    ASSERT_GT(Sectors, 20);
    // The second range starts at the file's last sector and reaches past its end.
    vob.Excluded = {TSectorRange{vob.StartSector + 14, 4}, TSectorRange{vob.StartSector + Sectors - 1, 10}};
    TExtractReport rep;
    const std::string got = Extract(vob, &rep);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(rep.ExcludedSectors, 5) << "only sectors of the file count";
    EXPECT_EQ(rep.ZeroFilledSectors, 0);
    for (int s = 0; s < Sectors; ++s) {
        const bool excluded = (s >= 14 && s < 18) || s == Sectors - 1;
        const std::string part = got.substr(static_cast<size_t>(s) * 2048, 2048);
        EXPECT_TRUE(excluded ? part == std::string(2048, '\0') : part == want.substr(static_cast<size_t>(s) * 2048, 2048))
            << s;
    }
    for (const auto& c : Drive->Commands) {
        // Read [from, from+n) must not overlap any [First, First+Count) range.
        const std::int64_t from = LoadBE32(&c.Block[2]), n = LoadBE16(&c.Block[7]);
        for (const auto& r : vob.Excluded) EXPECT_TRUE(from + n <= r.First || from >= r.First + r.Count) << from;
    }
}

TEST_F(DiscExtract, ProgressAndAShortStreamStopTheCopy) {
    const TDiscEntry& notes = Entry("NOTES.BIN");  // 40000 bytes: chunks of 32768 and 7232
    std::vector<std::int64_t> calls;
    TMemoryStream s;
    // Progress reports running totals: 32768 after 16 sectors, then 40000.
    EXPECT_EQ(ExtractDiscFile(notes, *Device, s, [&](std::int64_t W, bool&) { calls.push_back(W); }), 40000);
    EXPECT_EQ(calls, (std::vector<std::int64_t>{32768, 40000}));

    const TDiscEntry& vob = Entry("VTS_01_1.VOB");
    TMemoryStream s2;
    TExtractReport rep;
    // With W = 32768, GoOn stays true. With W = 65536, it turns false, so the copy ends at exactly
    // two chunks.
    EXPECT_EQ(ExtractDiscFile(vob, *Device, s2, [](std::int64_t W, bool& GoOn) { GoOn = W < 65536; }, nullptr, &rep),
              65536);
    EXPECT_TRUE(rep.Stopped);

    // A stream that takes 50000 bytes in all.
    class TFull : public TMemoryStream {
    public:
        // The write accepts at most 50000 bytes in total, returning a short count and then 0. The
        // extractor returns the 50000 written and marks Stopped.
        std::int64_t Write(const void* B, std::int64_t C) override {
            const std::int64_t n = std::min<std::int64_t>(C, 50000 - GetSize());
            return n > 0 ? TMemoryStream::Write(B, n) : 0;
        }
    } full;
    TExtractReport rep2;
    EXPECT_EQ(ExtractDiscFile(vob, *Device, full, {}, nullptr, &rep2), 50000);
    EXPECT_TRUE(rep2.Stopped);

    // A zero-length entry yields an empty copy without sending any command.
    TDiscEntry empty{"EMPTY", 100, 0, {}};
    Drive->Commands.clear();
    EXPECT_EQ(Extract(empty), "");
    EXPECT_TRUE(Drive->Commands.empty());
}
