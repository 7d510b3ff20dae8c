/*
 * Tests for TFileCluster, which treats a row of files as one byte stream. It builds the set from
 * one chosen file (VOB parts, numbered parts, title sets), lays out output parts with fixed
 * capacities and fills them in turn, and reads split films back as a single stream. OpenFromFile,
 * OpenTitleSet, AddFile and PrepareTitleSet fill the set before OpenRWStream or OpenReadStream is
 * called. CheckFiles tells whether the parts still match what was recorded when the set was
 * opened.
 */
#include "engine/files/U_FileFog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Each char keeps
// only the low 8 bits of a 32-bit draw.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Only base names are compared, so the expected lists do not depend on where the temporary folder
// lives.
std::vector<std::string> Names(const TFileCluster& c) {
    std::vector<std::string> v;
    for (int i = 0; i < c.Count(); ++i) v.push_back(fs::path(c.GetItem(i).FileName).filename().string());
    return v;
}

// Runs cmp on two files; true when they are identical.
bool CmpEqual(const std::string& a, const std::string& b) {
    // cmp -s prints nothing and answers only through its exit code. A run that does not exit
    // normally counts as different.
    test::TToolOptions Inherited;
    Inherited.Out = Inherited.Err = test::TToolStream::Inherit;
    const test::TToolRun R = test::RunProgram({"cmp", "-s", a, b}, Inherited);
    return R.Exited && R.ExitCode == 0;
}

}  // namespace

// Choosing part 1 takes the parts from 1 upward and leaves out menu part 0. Choosing part 0 gives
// part 0 alone.
TEST(FileSetNaming, VobPartsFollowTheChosenPart) {
    test::TempDir d;
    test::WriteFile(d.file("VTS_01_0.VOB"), "menu");
    test::WriteFile(d.file("VTS_01_1.VOB"), std::string(100, 'a'));
    test::WriteFile(d.file("VTS_01_2.VOB"), std::string(50, 'b'));
    test::WriteFile(d.file("VTS_01_3.VOB"), std::string(7, 'c'));
    TFileCluster c;
    c.OpenFromFile(d.file("VTS_01_1.VOB"));
    EXPECT_EQ(Names(c), (std::vector<std::string>{"VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_3.VOB"}));
    // Cluster_offset is the running sum of the earlier part sizes: 100 for part 2, then 100 + 50 =
    // 150 for part 3, and 157 in all.
    EXPECT_EQ(c.GetItem(1).Cluster_offset, 100);
    EXPECT_EQ(c.GetItem(2).Cluster_offset, 150);
    EXPECT_EQ(c.TotalSize(), 157);

    // Each OpenFromFile call replaces the whole set rather than adding to it.
    c.OpenFromFile(d.file("VTS_01_2.VOB"));
    EXPECT_EQ(Names(c), (std::vector<std::string>{"VTS_01_2.VOB", "VTS_01_3.VOB"}));
    c.OpenFromFile(d.file("VTS_01_0.VOB"));
    EXPECT_EQ(Names(c), (std::vector<std::string>{"VTS_01_0.VOB"}));
}

TEST(FileSetNaming, CopiedDiscWithLowerCaseNames) {
    test::TempDir d;
    test::WriteFile(d.file("vts_02_1.vob"), "1");
    test::WriteFile(d.file("vts_02_2.vob"), "2");
    test::WriteFile(d.file("vts_02_0.vob"), "0");
    TFileCluster c;
    c.OpenFromFile(d.file("vts_02_1.vob"));
    EXPECT_EQ(Names(c), (std::vector<std::string>{"vts_02_1.vob", "vts_02_2.vob"}));
    // As the expected lists show, false takes the title parts from 1 upward and true takes part 0.
    // The upper-case IFO name still finds the lower-case files.
    c.OpenTitleSet(d.file("VTS_02_0.IFO"), false);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"vts_02_1.vob", "vts_02_2.vob"}));
    c.OpenTitleSet(d.file("vts_02_0.ifo"), true);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"vts_02_0.vob"}));
}

// In each row, the present files are written into a fresh folder, one of them is chosen, and the
// resulting set is compared. Parts join only while their numbers run on without a gap, as the 003
// to 005 row shows.
TEST(FileSetNaming, NumberedParts) {
    struct Case {
        std::vector<std::string> present;
        std::string chosen;
        std::vector<std::string> expected;
    } cases[] = {
        {{"movie.avi", "movie.avi.001", "movie.avi.002"}, "movie.avi",
         {"movie.avi", "movie.avi.001", "movie.avi.002"}},
        {{"movie.avi", "movie.002.avi"}, "movie.avi", {"movie.avi"}},
        {{"movie.001.avi", "movie.002.avi", "movie.003.avi", "movie.005.avi"}, "movie.001.avi",
         {"movie.001.avi", "movie.002.avi", "movie.003.avi"}},
        {{"film.cd9.mkv", "film.cd10.mkv"}, "film.cd9.mkv", {"film.cd9.mkv"}},
        {{"a.09.avi", "a.10.avi", "a.11.avi"}, "a.09.avi", {"a.09.avi", "a.10.avi", "a.11.avi"}},
        {{"movie.vob"}, "movie.vob", {"movie.vob"}},
        // Any part of a split film gives the whole film, from its first part.
        {{"movie.avi", "movie.avi.001", "movie.avi.002"}, "movie.avi.002",
         {"movie.avi", "movie.avi.001", "movie.avi.002"}},
        {{"movie.avi.001", "movie.avi.002", "movie.avi.003"}, "movie.avi.001",
         {"movie.avi.001", "movie.avi.002", "movie.avi.003"}},
        {{"movie.avi.001", "movie.avi.002", "movie.avi.003"}, "movie.avi.003",
         {"movie.avi.001", "movie.avi.002", "movie.avi.003"}},
        {{"movie.001.avi", "movie.002.avi", "movie.003.avi"}, "movie.003.avi",
         {"movie.001.avi", "movie.002.avi", "movie.003.avi"}},
        {{"movie.000.avi", "movie.001.avi"}, "movie.001.avi", {"movie.000.avi", "movie.001.avi"}},
        // A gap before the chosen part: it starts a set of its own.
        {{"movie.001.avi", "movie.003.avi", "movie.004.avi"}, "movie.003.avi", {"movie.003.avi", "movie.004.avi"}},
        // Rows that do not begin at part 0 or 1 are not split films looked back from.
        {{"a.09.avi", "a.10.avi", "a.11.avi"}, "a.10.avi", {"a.10.avi", "a.11.avi"}},
        {{"clip.264", "clip.265"}, "clip.264", {"clip.264"}},
        {{"clip.264", "clip.265"}, "clip.265", {"clip.265"}},
        {{"movie.avi.002", "movie.avi.003"}, "movie.avi.002", {"movie.avi.002"}},
    };
    // Each case gets its own folder, so files from one row cannot join another row's set.
    for (const auto& c : cases) {
        test::TempDir d;
        for (const auto& p : c.present) test::WriteFile(d.file(p), p);
        TFileCluster set;
        set.OpenFromFile(d.file(c.chosen));
        EXPECT_EQ(Names(set), c.expected) << c.chosen;
    }
}

// With no VIDEO_TS.VOB the set is empty. With it, true gives that one file and false gives none,
// since there are no VIDEO_TS title parts.
TEST(FileSetNaming, TitleSetOfAnExistingDisc) {
    test::TempDir d;
    TFileCluster c;
    c.OpenTitleSet(d.file("VIDEO_TS.IFO"), true);
    EXPECT_EQ(c.Count(), 0);
    test::WriteFile(d.file("VIDEO_TS.VOB"), "m");
    c.OpenTitleSet(d.file("VIDEO_TS.IFO"), true);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"VIDEO_TS.VOB"}));
    c.OpenTitleSet(d.file("VIDEO_TS.IFO"), false);
    EXPECT_EQ(c.Count(), 0);
    for (int k = 1; k <= 9; ++k) test::WriteFile(d.file("VTS_03_" + std::to_string(k) + ".VOB"), "x");
    auto set = TFileCluster::CreateForTitleSet(d.file("VTS_03_0.IFO"), false);
    EXPECT_EQ(set->Count(), 9);
    // Path is the folder of the IFO that was given, even though the IFO file itself was never
    // written.
    EXPECT_EQ(set->Path(), d.str());
}

TEST(FileSetOutput, PrepareTitleSetNamesNinePartsAtTheRealLimit) {
    // The limit is a whole number of 2048-byte sectors: 524272 × 2048 = 1073709056.
    EXPECT_EQ(VobPartLimit, 1073709056);
    EXPECT_EQ(VobPartLimit % 2048, 0);
    test::TempDir d;
    TFileCluster c;
    c.SetPath(d.path().string());
    // This makes nine empty parts named 1 to 9. Part k starts at k times the limit, so the third
    // part starts at 2147418112.
    c.PrepareTitleSet(3);
    ASSERT_EQ(c.Count(), 9);
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(c.GetItem(k).FileName, d.file("VTS_03_" + std::to_string(k + 1) + ".VOB"));
        EXPECT_EQ(c.GetItem(k).FileSize(), 0);
        EXPECT_EQ(c.GetItem(k).Capacity, VobPartLimit);
        EXPECT_EQ(c.GetItem(k).Cluster_offset, k * VobPartLimit);
    }
}

// A leftover file larger than the limit keeps its size, but its capacity stays at the limit, so
// the next part still starts at VobPartLimit.
TEST(FileSetOutput, LeftoverLargerPartDoesNotWidenThePart) {
    test::TempDir d;
    {
        TWFileStream f(d.file("VTS_01_1.VOB"), fmCreate);
        f.SetSize(VobPartLimit + 4096);  // sparse: costs no disk space
    }
    TFileCluster c;
    c.SetPath(d.str());
    c.PrepareTitleSet(1);
    EXPECT_EQ(c.GetItem(0).FileSize(), VobPartLimit + 4096);
    EXPECT_EQ(c.GetItem(0).Capacity, VobPartLimit);
    EXPECT_EQ(c.GetItem(1).Cluster_offset, VobPartLimit);
    // DeleteFiles removes the leftover file, after which the set's total size is 0.
    EXPECT_TRUE(c.DeleteFiles());
    EXPECT_FALSE(fs::exists(d.file("VTS_01_1.VOB")));
    EXPECT_EQ(c.TotalSize(), 0);
}

// With a limit of 4096, writing 4106 bytes fills part 1 completely, puts 10 bytes in part 2, and
// never creates part 3.
TEST(FileSetOutput, WritingAcrossThePartLimitFillsEachPartExactly) {
    test::TempDir d;
    const std::int64_t limit = 4096;
    TFileCluster c;
    for (int k = 1; k <= 3; ++k) c.AddFile(d.file("out/VTS_01_" + std::to_string(k) + ".VOB"), limit);
    const std::string data = RandomBytes(limit + 10, 1);
    {
        auto w = c.OpenRWStream();
        // Stream() gives the live writer while it exists and nullptr once it is destroyed.
        EXPECT_EQ(c.Stream(), w.get());
        EXPECT_EQ(w->Write(data.data(), static_cast<std::int64_t>(data.size())), limit + 10);
        EXPECT_EQ(w->GetSize(), limit + 10);
    }
    EXPECT_EQ(c.Stream(), nullptr);
    EXPECT_EQ(test::ReadFile(d.file("out/VTS_01_1.VOB")), data.substr(0, limit));
    EXPECT_EQ(test::ReadFile(d.file("out/VTS_01_2.VOB")), data.substr(limit));
    EXPECT_FALSE(fs::exists(d.file("out/VTS_01_3.VOB")));  // a part that gets no data is never made
    EXPECT_EQ(c.GetItem(1).FileSize(), 10);
}

// Two parts of 100 bytes take 200 of the 250 bytes. Write reports the short count rather than
// throwing.
TEST(FileSetOutput, FullSetReturnsShortCount) {
    test::TempDir d;
    TFileCluster c;
    c.AddFile(d.file("a"), 100);
    c.AddFile(d.file("b"), 100);
    auto w = c.OpenRWStream();
    std::string data(250, 'z');
    EXPECT_EQ(w->Write(data.data(), 250), 200);
}

// After the writer closes, the part holds only the 3 bytes written, none of its 4997 stale bytes.
TEST(FileSetOutput, RewrittenPartLosesItsStaleTail) {
    test::TempDir d;
    test::WriteFile(d.file("VTS_01_1.VOB"), std::string(5000, 'o'));
    TFileCluster c;
    c.AddFile(d.file("VTS_01_1.VOB"), 8192);
    {
        auto w = c.OpenRWStream();
        w->SetPosition(0);
        w->WriteBuffer("new", 3);
    }
    EXPECT_EQ(test::ReadFile(d.file("VTS_01_1.VOB")), "new");
}

// Sixteen bytes fill both 8-byte parts. Writing at position 6 puts x and y at the end of p1 and z
// at the start of p2, and every later byte is kept.
TEST(FileSetOutput, SeekBackAndPatchKeepsLaterData) {
    test::TempDir d;
    TFileCluster c;
    c.AddFile(d.file("p1"), 8);
    c.AddFile(d.file("p2"), 8);
    auto w = c.OpenRWStream();
    w->WriteBuffer("0123456789ABCDEF", 16);
    w->Seek(6, soBeginning);
    w->WriteBuffer("xyz", 3);  // crosses the part boundary
    w->Seek(0, soEnd);
    // A zero-length write at the end must leave both parts unchanged.
    w->WriteBuffer("!", 0);
    w.reset();
    EXPECT_EQ(test::ReadFile(d.file("p1")), "012345xy");
    EXPECT_EQ(test::ReadFile(d.file("p2")), "z9ABCDEF");
}

TEST(FileSetOutput, FailedWriteRaisesInsteadOfSkippingData) {
    // /dev/full refuses every write, so the failure must come out as an exception and not as a
    // short count.
    ORV_REQUIRE(fs::exists("/dev/full"), "no /dev/full");
    TFileCluster c;
    c.AddFile("/dev/full", 1 << 20);
    auto w = c.OpenRWStream();
    std::string data(8192, 'd');
    EXPECT_THROW(w->Write(data.data(), 8192), std::runtime_error);
}

TEST(FileSetOutput, PartsAreNeverWrittenThroughALink) {
    test::TempDir d;
    test::WriteFile(d.file("outside.vob"), "precious");
    // A first part that links to a file elsewhere refuses the stream.
    fs::create_symlink(d.file("outside.vob"), d.file("p1"));
    {
        TFileCluster c;
        c.AddFile(d.file("p1"), 8);
        EXPECT_THROW(c.OpenRWStream(), std::runtime_error);
    }
    // A later part that links nowhere stops the writing there, creating nothing.
    fs::remove(d.file("p1"));
    // p2 is a link that points nowhere. The write fills p1's 8 bytes, then throws at p2 without
    // creating the file the link names.
    fs::create_symlink(d.file("made-elsewhere.vob"), d.file("p2"));
    TFileCluster c;
    c.AddFile(d.file("p1"), 8);
    c.AddFile(d.file("p2"), 8);
    auto w = c.OpenRWStream();
    EXPECT_THROW(w->Write("0123456789ABCDEF", 16), std::runtime_error);
    w.reset();
    EXPECT_EQ(test::ReadFile(d.file("p1")), "01234567");
    EXPECT_EQ(test::ReadFile(d.file("outside.vob")), "precious");
    EXPECT_FALSE(fs::exists(d.file("made-elsewhere.vob")));
}

// The parts split at 100000 and 223457 (100000 + 123457). Joining them through the read stream
// must give back the original byte for byte.
TEST(FileSetInput, SplitFilmReadsBackByteForByte) {
    test::TempDir d;
    const std::string whole = RandomBytes(300000, 7);
    test::WriteFile(d.file("whole.avi"), whole);
    test::WriteFile(d.file("parts/film.avi"), whole.substr(0, 100000));
    test::WriteFile(d.file("parts/film.avi.001"), whole.substr(100000, 123457));
    test::WriteFile(d.file("parts/film.avi.002"), whole.substr(223457));
    TFileCluster c;
    c.OpenFromFile(d.file("parts/film.avi"));
    ASSERT_EQ(c.Count(), 3);
    auto r = c.OpenReadStream();
    EXPECT_EQ(r->GetSize(), 300000);
    {
        TWFileStream out(d.file("joined.avi"), fmCreate);
        std::vector<char> buf(32768);
        std::int64_t n;
        while ((n = r->Read(buf.data(), static_cast<std::int64_t>(buf.size()))) > 0) out.WriteBuffer(buf.data(), n);
    }
    EXPECT_TRUE(CmpEqual(d.file("whole.avi"), d.file("joined.avi")));

    // Random access lands in the right part at the right offset.
    for (std::int64_t pos : {0LL, 99999LL, 100000LL, 150000LL, 223456LL, 299990LL}) {
        EXPECT_EQ(r->Seek(pos, soBeginning), pos);
        char buf[20];
        std::int64_t n = r->Read(buf, 20);
        ASSERT_EQ(n, std::min<std::int64_t>(20, 300000 - pos)) << pos;
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), whole.substr(static_cast<size_t>(pos), static_cast<size_t>(n)));
    }
    EXPECT_EQ(r->Seek(0, soEnd), 300000);
    char b;
    // A read at the end returns 0, which ends the copy loop above.
    EXPECT_EQ(r->Read(&b, 1), 0);
}

// CheckFiles empties the name when every part matches. Otherwise it sets the name to the file that
// changed, and a one-byte growth counts as a change.
TEST(FileSetInput, ChangedPartFailsToOpenAndNamesIt) {
    test::TempDir d;
    test::WriteFile(d.file("x.avi"), "aaaa");
    test::WriteFile(d.file("x.avi.001"), "bbbb");
    TFileCluster c;
    c.OpenFromFile(d.file("x.avi"));
    std::string name = "unchanged";
    EXPECT_TRUE(c.CheckFiles(name));
    EXPECT_EQ(name, "");
    test::WriteFile(d.file("x.avi.001"), "bbbbb");  // grew by one byte
    EXPECT_FALSE(c.CheckFiles(name));
    EXPECT_EQ(name, d.file("x.avi.001"));
    try {
        // OpenReadStream runs the same check and throws with the file's name. It leaves no part's
        // stream open.
        c.OpenReadStream();
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "File \"" + d.file("x.avi.001") + "\" missing or modified");
    }
    EXPECT_EQ(c.GetItem(0).Stream, nullptr);  // nothing stays open
    fs::remove(d.file("x.avi"));
    // A removed first part is reported just as a changed part is.
    EXPECT_FALSE(c.CheckFiles(name));
    EXPECT_EQ(name, d.file("x.avi"));

    // A set with no parts passes the check and clears the name.
    TFileCluster empty;
    EXPECT_TRUE(empty.CheckFiles(name));
    EXPECT_EQ(name, "");
}
