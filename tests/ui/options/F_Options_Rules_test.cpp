// The options dialog's conversions: target size, write speed, quality, languages, writers.
#include <gtest/gtest.h>

#include "ui/options/F_Options_Rules.h"

using namespace orv;

struct TSizeShown {
    std::int32_t Value;
    int Entry;
    const char* Text;
};

class TargetSizeShown : public ::testing::TestWithParam<TSizeShown> {};

// TargetSizeToForm gives entry 0 for 4400 and entry 1 for 8100, with no text; any other value gets
// entry -1 and its size, clamped to 330 to 8500, as text: 100 shows as 330 MB, 9999 as 8500 MB, -7
// as 330 MB. 8200 matches no entry.
TEST_P(TargetSizeShown, ClampsAndPicksEntries) {
    const TTargetSizeShown S = TargetSizeToForm(GetParam().Value);
    EXPECT_EQ(S.Entry, GetParam().Entry);
    EXPECT_EQ(S.Text, GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Values, TargetSizeShown,
                         ::testing::Values(TSizeShown{4400, 0, ""}, TSizeShown{8100, 1, ""},
                                           TSizeShown{5000, -1, "5000 MB"}, TSizeShown{100, -1, "330 MB"},
                                           TSizeShown{9999, -1, "8500 MB"}, TSizeShown{-7, -1, "330 MB"},
                                           TSizeShown{8200, -1, "8200 MB"}));

struct TSizeTyped {
    const char* Text;
    std::int64_t Digits;  // the number before the clamp
    std::int32_t Value;
};

class TargetSizeTyped : public ::testing::TestWithParam<TSizeTyped> {};

// TargetSizeDigits skips what comes before the first digit, passes over blanks between digits ("12
// 34" gives 1234) and stops at any other character ("x12y3" gives 12); text without a digit gives
// 4400, and the minus of "-5000" is not read. TargetSizeFromText then clamps to 330 to 8500, so 12
// becomes 330.
TEST_P(TargetSizeTyped, ReadsDigitsFromTheStartThenClamps) {
    EXPECT_EQ(TargetSizeDigits(GetParam().Text), GetParam().Digits);
    EXPECT_EQ(TargetSizeFromText(GetParam().Text), GetParam().Value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TargetSizeTyped,
    ::testing::Values(TSizeTyped{"4700 MB", 4700, 4700}, TSizeTyped{"  700", 700, 700},
                      TSizeTyped{"12 34", 1234, 1234}, TSizeTyped{"x12y3", 12, 330}, TSizeTyped{"abc", 4400, 4400},
                      TSizeTyped{"", 4400, 4400}, TSizeTyped{"100", 100, 330}, TSizeTyped{"9999", 9999, 8500},
                      TSizeTyped{"-5000", 5000, 5000},
                      // Far more digits than any integer holds: no overflow, the top of the range.
                      TSizeTyped{"99999999999999999999999999", 1000000000, 8500}));

TEST(TargetSizeTyped, EntriesStandForTheirSizes) {
    // The DVD-9 label reads as 8100, not the 8200 in its text, and the custom label, having no
    // digit, falls back to 4400.
    EXPECT_EQ(TargetSizeFromText("DVD-9 (8200 MB)"), 8100);
    EXPECT_EQ(TargetSizeFromText("DVD-5 (4400 MB)"), 4400);
    EXPECT_EQ(TargetSizeFromText("Custom (enter value in MB)"), 4400);
}

struct TSpeedCase {
    const char* Stored;
    int Entry;
};

class SpeedEntry : public ::testing::TestWithParam<TSpeedCase> {};

// An x before or after the number, in either case, is accepted, as "x8", "X16" and "8X" show; a
// speed not in the list, a bare x or an x on both sides selects entry 0, the one for Max.
TEST_P(SpeedEntry, SelectsTheListEntry) {
    EXPECT_EQ(SpeedEntryOf(GetParam().Stored), GetParam().Entry);
    // Each entry maps back to the list's own text at that index, so "x8" is written out again in
    // the list's form.
    EXPECT_EQ(SpeedOfEntry(GetParam().Entry), std::string(SpeedEntries[static_cast<size_t>(GetParam().Entry)]));
}

INSTANTIATE_TEST_SUITE_P(Texts, SpeedEntry,
                         ::testing::Values(TSpeedCase{"2.4x", 7}, TSpeedCase{"Max", 0}, TSpeedCase{"", 0},
                                           TSpeedCase{"16x", 1}, TSpeedCase{"1x", 9},
                                           // The burning engine's form of a speed.
                                           TSpeedCase{"x8", 4}, TSpeedCase{"x2.4", 7}, TSpeedCase{"X16", 1},
                                           TSpeedCase{"8X", 4},
                                           // Not in the list.
                                           TSpeedCase{"5x", 0}, TSpeedCase{"x", 0}, TSpeedCase{"fast", 0},
                                           TSpeedCase{"x8x", 0}));

TEST(SpeedEntry, NoSelectionReadsMax) {
    // An entry of -1, as with no selection, and an entry of 10 both read as Max.
    EXPECT_EQ(SpeedOfEntry(-1), "Max");
    EXPECT_EQ(SpeedOfEntry(10), "Max");
}

TEST(Quality, EntriesAndQuantisers) {
    // Qmin 1 and 3 have entries 0 and 2; 5 falls to entry 1, which stands for qmin 2, and entry -1
    // also reads as 2.
    EXPECT_EQ(QualityEntryOfQmin(1), 0);
    EXPECT_EQ(QualityEntryOfQmin(3), 2);
    EXPECT_EQ(QualityEntryOfQmin(5), 1);
    EXPECT_EQ(QminOfQualityEntry(QualityEntryOfQmin(5)), 2);
    EXPECT_EQ(QminOfQualityEntry(0), 1);
    EXPECT_EQ(QminOfQualityEntry(2), 3);
    EXPECT_EQ(QminOfQualityEntry(-1), 2);
}

TEST(Languages, CodeSelectsItsEntryAndUnknownSelectsUnspecified) {
    // Checked for the unsorted and the sorted fill alike: an unknown, empty or longer code selects
    // the entry pointing at DvdLanguageTable[0], whose code reads back as empty.
    for (bool Sorted : {false, true}) {
        TDvdLanguageList List;
        FillDvdLanguageList(List, Sorted);
        const int De = LanguageEntryOfCode(List, "de");
        ASSERT_GE(De, 0);
        EXPECT_EQ(CodeOfLanguageEntry(List, De), "de");
        for (const char* Unknown : {"zz", "", "deu-x"}) {
            const int E = LanguageEntryOfCode(List, Unknown);
            ASSERT_GE(E, 0);
            EXPECT_EQ(List[static_cast<size_t>(E)].Language, &DvdLanguageTable[0]) << Unknown << " sorted " << Sorted;
            EXPECT_EQ(CodeOfLanguageEntry(List, E), "");
        }
    }
    // An empty list gives no entry, -1, and an empty code.
    EXPECT_EQ(LanguageEntryOfCode({}, "de"), -1);
    EXPECT_EQ(CodeOfLanguageEntry({}, 0), "");
}

TEST(Writers, LetterMatchingAndEmptyList) {
    // Letters match regardless of case; an unknown letter or 0 selects the first writer, and entry
    // -1 reads as its letter D. With no writers the entry is -1 and the letter 0.
    const TEngineLines Writers = {{"D: First", 'D'}, {"F: Second", 'F'}};
    EXPECT_EQ(WriterEntryOfLetter(Writers, 'f'), 1);
    EXPECT_EQ(WriterEntryOfLetter(Writers, 'F'), 1);
    EXPECT_EQ(WriterEntryOfLetter(Writers, 'Q'), 0);
    EXPECT_EQ(WriterEntryOfLetter(Writers, 0), 0);
    EXPECT_EQ(WriterLetterOfEntry(Writers, 1), 'F');
    EXPECT_EQ(WriterLetterOfEntry(Writers, -1), 'D');
    EXPECT_EQ(WriterEntryOfLetter({}, 'D'), -1);
    EXPECT_EQ(WriterLetterOfEntry({}, 0), 0);
}

TEST(ChapterSpinners, MillisecondsAndSeconds) {
    // Milliseconds become whole seconds with the remainder dropped (900999 gives 900); negatives
    // give 0 and INT64_MAX is capped at MaxChapterSpinSeconds. The other way, 90.5 seconds give
    // 90000, the fraction dropped.
    EXPECT_EQ(ChapterMsToSpin(300000), 300);
    EXPECT_EQ(ChapterMsToSpin(900999), 900);
    EXPECT_EQ(ChapterMsToSpin(-5), 0);
    EXPECT_EQ(ChapterMsToSpin(INT64_MAX), MaxChapterSpinSeconds);
    EXPECT_EQ(ChapterSpinToMs(90), 90000);
    EXPECT_EQ(ChapterSpinToMs(90.5), 90000);
}
