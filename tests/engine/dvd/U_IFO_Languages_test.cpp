/*
 * Tests the fixed DVD language table and the lookups built on it: by locale ID, by two- or
 * three-letter code, by display name, two-to-three and three-to-two code conversion, and the
 * language of a POSIX locale string or of the environment. Each lookup walks the table in row
 * order and returns the first matching row, so the alphabetical order of the rows decides ties
 * between rows that share a code, name or LCID. The helpers below turn a returned pointer back
 * into a row index and find the expected row by its code pair, so each case states its expected
 * row by codes rather than by position. Most lookups fall back to row 0, "Unspecified", instead of
 * returning nullptr; DvdLanguageByName is the exception.
 */
#include "engine/dvd/U_IFO_Languages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <strings.h>

using namespace orv;

namespace {

// Index of a row found by pointer difference; valid only for pointers into DvdLanguageTable, which
// is why callers assert non-null first.
std::size_t Row(const TDvdLanguage* L) { return static_cast<std::size_t>(L - DvdLanguageTable.data()); }

// Counts code points, not bytes: every byte except a UTF-8 continuation byte (top bits 10) starts
// a character, so "Español" counts 7 although it holds 8 bytes.
std::size_t Utf8Length(std::string_view S) {
    std::size_t N = 0;
    for (char C : S)
        if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) ++N;
    return N;
}

// Index of the row with that two- and three-letter code.
std::size_t RowOf(std::string_view Code2, std::string_view Code3) {
    for (std::size_t I = 0; I < DvdLanguageTable.size(); ++I)
        if (DvdLanguageTable[I].Code2 == Code2 && DvdLanguageTable[I].Code3 == Code3) return I;
    // A missing row is reported as a failure here, because the fallback 0 is also the Unspecified
    // row and could otherwise make a check pass.
    ADD_FAILURE() << "no row " << Code2 << "/" << Code3;
    return 0;
}

}  // namespace

TEST(DvdLanguageTable, ShapeOfTheRows) {
    // 165 rows including row 0; the unsorted pick list must hold the same number.
    ASSERT_EQ(DvdLanguageTable.size(), 165u);
    const TDvdLanguage& U = DvdLanguageTable[0];
    EXPECT_EQ(U.LCID, 0u);
    EXPECT_EQ(U.Name, "Unspecified");
    EXPECT_TRUE(U.Code2.empty());
    EXPECT_TRUE(U.Code3.empty());

    // Rows with LCID 1 all share that value, so DvdLanguageByLCID(1) returns the first of them
    // alphabetically, aa/aar.
    int NoLocale = 0;
    for (std::size_t I = 1; I < DvdLanguageTable.size(); ++I) {
        const TDvdLanguage& L = DvdLanguageTable[I];
        SCOPED_TRACE(L.Name);
        if (L.LCID == 1) ++NoLocale;
        ASSERT_EQ(L.Code2.size(), 2u);
        ASSERT_EQ(L.Code3.size(), 3u);
        for (char C : std::string(L.Code2) + std::string(L.Code3)) EXPECT_TRUE(C >= 'a' && C <= 'z');
        // Non-decreasing rather than strictly increasing, since de and fr each have two rows that
        // differ only in the three-letter code.
        EXPECT_GE(L.Code2, DvdLanguageTable[I - 1].Code2);  // alphabetical by two-letter code
        // 16 characters is the longest name allowed; the Latvian row checked just below reaches it
        // exactly.
        EXPECT_LE(Utf8Length(L.Name), 16u);
    }
    EXPECT_EQ(NoLocale, 69);
    EXPECT_EQ(Utf8Length(DvdLanguageTable[RowOf("lv", "lav")].Name), 16u);
    // The sr/srp row carries 0x041A, yet DvdLanguageByLCID(0x041A) yields hr/hrv because that row
    // comes first alphabetically.
    EXPECT_EQ(DvdLanguageTable[RowOf("sr", "srp")].LCID, 0x041Au);  // Croatian's locale
    EXPECT_EQ(DvdLanguageTable[RowOf("es", "spa")].Name, "Español");
    // Bibliographic form before terminology form.
    EXPECT_LT(RowOf("de", "deu"), RowOf("de", "ger"));
    // Since fre precedes fra, LanguageCode2To3("fr") below yields "fre".
    EXPECT_LT(RowOf("fr", "fre"), RowOf("fr", "fra"));
}

TEST(DvdLanguageByLCID, FirstRowOrUnspecified) {
    // 0x0809 and 0xFFFFFFFF match no row and 0x0000 matches row 0 itself; all three expect the
    // Unspecified row.
    struct { std::uint32_t LCID; std::string_view Code2, Code3; } Cases[] = {
        {0x0409, "en", "eng"}, {0x0001, "aa", "aar"}, {0x0407, "de", "deu"},
        {0x041A, "hr", "hrv"}, {0x040D, "he", "heb"}, {0x0809, "", ""},
        {0x0000, "", ""},      {0xFFFFFFFF, "", ""},
    };
    for (auto& C : Cases) {
        const TDvdLanguage* L = DvdLanguageByLCID(C.LCID);
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(Row(L), C.Code2.empty() ? 0u : RowOf(C.Code2, C.Code3)) << std::hex << C.LCID;
    }
}

TEST(DvdLanguageByCode, TwoLetterOrFirstThreeLetters) {
    // Matching is case-insensitive; two characters are compared with Code2, three or more with
    // Code3 using the first three ("English" gives eng, "french" gives fre). "iw" finds its own
    // row, while "heb" finds he/heb, the first row with that three-letter code. Short, empty,
    // unknown or NUL-filled text gives row 0.
    struct { std::string_view Text, Code2, Code3; } Cases[] = {
        {"EN", "en", "eng"},      {"de", "de", "deu"},      {"ger", "de", "ger"},
        {"DEU", "de", "deu"},     {"English", "en", "eng"}, {"french", "fr", "fre"},
        {"iw", "iw", "heb"},      {"heb", "he", "heb"},     {"e", "", ""},
        {"", "", ""},             {"qq", "", ""},           {"xyz", "", ""},
        {std::string_view("\0\0", 2), "", ""},              {std::string_view("\0\0\0", 3), "", ""},
    };
    for (auto& C : Cases) {
        const TDvdLanguage* L = DvdLanguageByCode(C.Text);
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(Row(L), C.Code2.empty() ? 0u : RowOf(C.Code2, C.Code3)) << C.Text;
    }
}

TEST(DvdLanguageByName, MatchesNameAtStartOfText) {
    // The whole table name must start the text, case-insensitively, so "Malay (ms)" does not reach
    // Malayalam. A trailing "(xx)" picks among rows sharing the name; an unknown code falls back
    // to the first such row.
    struct { std::string_view Text, Code2, Code3; } Cases[] = {
        {"Latvian, Lettish (lv)", "lv", "lav"},
        {"German (de)", "de", "deu"},
        {"GERMAN", "de", "deu"},
        {"Malay (ms)", "ms", "may"},
        {"Malayalam (ml)", "ml", "mal"},
        {"Unspecified ()", "", ""},
        {"Yiddish", "ji", "yid"},  // first row of the name
        // A pick-list entry keeps the code it shows.
        {"Yiddish (yi)", "yi", "yid"},
        {"Hebrew (iw)", "iw", "heb"},
        {"Hebrew (xx)", "he", "heb"},
    };
    for (auto& C : Cases) {
        const TDvdLanguage* L = DvdLanguageByName(C.Text);
        ASSERT_NE(L, nullptr) << C.Text;
        EXPECT_EQ(Row(L), C.Code2.empty() ? 0u : RowOf(C.Code2, C.Code3)) << C.Text;
    }
    // "Latvian" and "Ger" are only prefixes of full names, so they fail like unknown text, and
    // failure here is nullptr.
    for (std::string_view Unknown : {"Klingon", "", "Latvian", "Ger"})
        EXPECT_EQ(DvdLanguageByName(Unknown), nullptr) << Unknown;
}

TEST(FillDvdLanguageList, UnsortedHoldsEveryRowInTableOrder) {
    // The stale entry shows that filling clears the list first.
    TDvdLanguageList List{{"stale", nullptr}};
    FillDvdLanguageList(List, false);
    ASSERT_EQ(List.size(), 165u);
    // Entry text is the name followed by the two-letter code in parentheses, which stay empty for
    // Unspecified.
    EXPECT_EQ(List[0].Text, "Unspecified ()");
    int German = 0;
    for (std::size_t I = 0; I < List.size(); ++I) {
        EXPECT_EQ(Row(List[I].Language), I);
        if (List[I].Text == "German (de)") ++German;
    }
    // Both German rows produce identical text in the unsorted list.
    EXPECT_EQ(German, 2);
    EXPECT_EQ(List[RowOf("lv", "lav")].Text, "Latvian, Lettish (lv)");
}

TEST(FillDvdLanguageList, SortedIsDistinctOrderedAndMapsBack) {
    TDvdLanguageList List{{"stale", nullptr}};
    FillDvdLanguageList(List, true);
    // 143 is 165 minus the 22 entries whose text repeats an earlier row.
    ASSERT_EQ(List.size(), 143u);
    EXPECT_EQ(List.front().Text, "Abkhazian (ab)");
    EXPECT_EQ(List.back().Text, "Zhuang (za)");
    std::set<std::string> Seen;
    for (std::size_t I = 0; I < List.size(); ++I) {
        const auto& E = List[I];
        SCOPED_TRACE(E.Text);
        EXPECT_TRUE(Seen.insert(E.Text).second);
        if (I > 0) {
            // Strictly ascending under a case-insensitive compare, so entries differing only in
            // case would also fail.
            EXPECT_LT(strcasecmp(List[I - 1].Text.c_str(), E.Text.c_str()), 0);
        }
        // The first of two equal rows wins, and every entry leads back to its row.
        EXPECT_EQ(E.Language, DvdLanguageByName(E.Text));
        if (E.Text == "German (de)") {
            // Of the two German rows the deu one, earlier in the table, is kept.
            EXPECT_EQ(Row(E.Language), RowOf("de", "deu"));
        }
    }
}

TEST(LanguageCode2To3, FirstRowOfTheTwoLetterCode) {
    // On success Out receives Code3 of the first row with that two-letter code; input is
    // case-insensitive and only its first two characters count, so "en-US" gives eng. On failure
    // Out keeps "old".
    struct { std::string_view In; std::optional<std::string_view> Out; } Cases[] = {
        {"de", "deu"}, {"fr", "fre"}, {"cs", "cze"}, {"nl", "nld"}, {"iw", "heb"},
        {"DE", "deu"}, {"en-US", "eng"}, {"d", std::nullopt}, {"", std::nullopt},
        {"qq", std::nullopt}, {std::string_view("\0\0", 2), std::nullopt},
    };
    for (auto& C : Cases) {
        std::string Out = "old";
        EXPECT_EQ(LanguageCode2To3(C.In, Out), C.Out.has_value()) << C.In;
        EXPECT_EQ(Out, C.Out.value_or("old")) << C.In;
    }
}

TEST(LanguageCode3To2, FirstRowOfTheThreeLetterCode) {
    // The reverse direction: the first three characters are used, so "english" works, while two
    // letters fail and leave Out unchanged.
    struct { std::string_view In; std::optional<std::string_view> Out; } Cases[] = {
        {"ger", "de"}, {"deu", "de"}, {"ENG", "en"}, {"english", "en"}, {"heb", "he"},
        {"en", std::nullopt}, {"xyz", std::nullopt}, {"", std::nullopt},
    };
    for (auto& C : Cases) {
        std::string Out = "old";
        EXPECT_EQ(LanguageCode3To2(C.In, Out), C.Out.has_value()) << C.In;
        EXPECT_EQ(Out, C.Out.value_or("old")) << C.In;
    }
}

TEST(DefaultDvdLanguage, LanguageOfTheUserLocale) {
    // Only the language before '_', '.' or '@' is used; "sr_RS@latin" gives sr/scc, the first sr
    // row. C, POSIX, empty and one-letter languages map to Unspecified.
    struct { std::string_view Locale, Code2, Code3; } Cases[] = {
        {"de_DE.UTF-8", "de", "deu"}, {"en_GB", "en", "eng"}, {"fr.UTF-8@euro", "fr", "fre"},
        {"sr_RS@latin", "sr", "scc"}, {"C", "", ""}, {"POSIX", "", ""}, {"C.UTF-8", "", ""},
        {"", "", ""}, {"x_Y", "", ""},
    };
    for (auto& C : Cases)
        EXPECT_EQ(Row(DvdLanguageOfLocale(C.Locale)), C.Code2.empty() ? 0u : RowOf(C.Code2, C.Code3))
            << C.Locale;

    // LC_ALL wins over LANG.
    const char* OldAll = std::getenv("LC_ALL");
    // The getenv result is copied before setenv, which may invalidate that pointer, so LC_ALL can
    // be restored for later tests.
    const std::optional<std::string> Saved = OldAll ? std::optional<std::string>(OldAll) : std::nullopt;
    setenv("LC_ALL", "it_IT.UTF-8", 1);
    EXPECT_EQ(Row(DefaultDvdLanguage()), RowOf("it", "ita"));
    if (Saved)
        setenv("LC_ALL", Saved->c_str(), 1);
    else
        unsetenv("LC_ALL");
}
