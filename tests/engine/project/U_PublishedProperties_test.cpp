/*
 * Checks the conversions that published properties go through: doubles to and from the 10-byte
 * extended form written as hex, colour and charset identifiers, Boolean and integer texts, the
 * ordered name tables of each property set, and reading and writing whole objects through a
 * TPropertyStore. TMapStore keeps values in one flat map keyed by slash-joined paths such as
 * "Item0/Font/Color". Its Child stores share that map and only lengthen the prefix, so written
 * trees can be inspected key by key and prepared trees fed back in.
 */
#include "engine/project/U_PublishedProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>

#include "engine/project/U_PublishedProperties_Styles.h"
#include "engine/project/U_VTHelper.h"
#include "engine/project/U_VTHelper_Properties.h"
#include "engine/subtitles/U_SttBase.h"

namespace orv {
namespace {

// --- 80-bit extended values ---

TEST(ExtendedFloat, KnownValues) {
    // Each case pairs a double with the hex text of its extended encoding. Both directions are
    // checked, and the result is compared bit for bit, so 0.0 and -0.0 are told apart.
    struct TCase {
        double Value;
        const char* Hex;
    };
    const TCase Cases[] = {
        {1.0, "0000000000000080FF3F"},
        {2.0, "00000000000000800040"},
        {-2.0, "000000000000008000C0"},
        {0.5, "0000000000000080FE3F"},
        {25.0, "00000000000000C80340"},
        {0.0, "00000000000000000000"},
        {-0.0, "00000000000000000080"},
        {4.0f / 3.0f, "0000000000ABAAAAFF3F"},
        {std::numeric_limits<double>::infinity(), "0000000000000080FF7F"},
        {std::numeric_limits<double>::denorm_min(), "0000000000000080CD3B"},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(ExtendedHex(C.Value), C.Hex) << C.Value;
        const auto Back = ParseExtendedHex(C.Hex);
        ASSERT_TRUE(Back);
        EXPECT_EQ(std::memcmp(&*Back, &C.Value, sizeof(double)), 0) << C.Hex;
    }
    // NaN payloads are not compared; only the result's being NaN is checked.
    EXPECT_TRUE(std::isnan(*ParseExtendedHex(ExtendedHex(std::numeric_limits<double>::quiet_NaN()))));
    EXPECT_TRUE(std::isnan(*ParseExtendedHex("00000000000000C0FF7F")));
    // Rejected texts: one digit short, a non-hex digit, and a leading sign.
    EXPECT_FALSE(ParseExtendedHex("0000000000000080FF3"));
    EXPECT_FALSE(ParseExtendedHex("0000000000000080FF3G"));
    EXPECT_FALSE(ParseExtendedHex("+000000000000080FF3F"));
}

// The processor's own extended format judges the conversion where the compiler keeps long
// double in it (x86); every double, subnormals included, goes there and back exactly.
TEST(ExtendedFloat, AgreesWithTheProcessorsFormat) {
    // A fixed seed keeps the 20000 random bit patterns the same on every run.
    std::mt19937_64 Random(11);
    // long double has a 64-bit significand only where it uses the x87 extended format, so only
    // there is a direct byte comparison possible.
    const bool X87 = std::numeric_limits<long double>::digits == 64;
    for (int i = 0; i < 20000; ++i) {
        double V;
        const std::uint64_t Bits = Random();
        std::memcpy(&V, &Bits, sizeof V);
        // NaNs are skipped because their payload bits need not survive the round trip.
        if (std::isnan(V)) continue;
        const auto Bytes = DoubleToExtended(V);
        if (X87) {
            const long double L = V;
            // Only the first 10 bytes of the long double are compared; any bytes after them are
            // padding.
            EXPECT_EQ(std::memcmp(Bytes.data(), &L, 10), 0) << V;
        }
        const double Back = ExtendedToDouble(Bytes);
        EXPECT_EQ(std::memcmp(&Back, &V, sizeof V), 0) << V;
    }
}

TEST(ExtendedFloat, ValuesBeyondADoubleBecomeInfiniteOrZero) {
    // 2^16000 and 2^-16000: representable in 80 bits, not in a double.
    std::array<std::uint8_t, 10> Huge{0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0};
    // The exponent is biased by 16383 and stored little-endian in bytes 8 and 9, after the eight
    // significand bytes.
    const std::uint32_t E = 16383 + 16000;
    Huge[8] = static_cast<std::uint8_t>(E);
    Huge[9] = static_cast<std::uint8_t>(E >> 8);
    EXPECT_EQ(ExtendedToDouble(Huge), std::numeric_limits<double>::infinity());
    // Tiny keeps Huge's significand and takes an exponent far below the smallest double, so it
    // converts to zero.
    std::array<std::uint8_t, 10> Tiny = Huge;
    const std::uint32_t T = 16383 - 16000;
    Tiny[8] = static_cast<std::uint8_t>(T);
    Tiny[9] = static_cast<std::uint8_t>(T >> 8);
    EXPECT_EQ(ExtendedToDouble(Tiny), 0.0);
}

// --- Identifiers and texts ---

TEST(PropertyValueForms, IdentifiersBothWays) {
    EXPECT_EQ(ColorIdent(0x00FFFF), "clYellow");
    // Colours are stored with red in the low byte, so 0x0000FF is clRed and 0xFF0000 is clBlue.
    EXPECT_EQ(ColorIdent(0x0000FF), "clRed");
    EXPECT_EQ(ColorIdent(0xFF0000), "clBlue");
    EXPECT_EQ(ColorIdent(0x80000008), "clWindowText");
    EXPECT_FALSE(ColorIdent(0x123456));
    // Identifier lookup ignores case in both directions, as "CLWHITE" and "oem_charset" show.
    EXPECT_EQ(IdentColor("CLWHITE"), 0xFFFFFFu);
    EXPECT_FALSE(IdentColor("clNotAColour"));
    EXPECT_EQ(CharsetIdent(DEFAULT_CHARSET), "DEFAULT_CHARSET");
    EXPECT_EQ(CharsetIdent(HANGEUL_CHARSET), "HANGEUL_CHARSET");
    EXPECT_FALSE(CharsetIdent(3));
    EXPECT_EQ(IdentCharset("oem_charset"), 255);
}

TEST(PropertyValueForms, BooleansAndNumbers) {
    for (const char* T : {"TRUE", "true", "Yes", "Y", "y"}) EXPECT_EQ(ParseBoolean(T), true) << T;
    for (const char* F : {"FALSE", "false", "NO", "n"}) EXPECT_EQ(ParseBoolean(F), false) << F;
    // Only whole words and the single letters Y and N are accepted; digits, "T" and a leading
    // space are rejected.
    for (const char* X : {"", "1", "0", "T", "maybe", " TRUE"}) EXPECT_FALSE(ParseBoolean(X)) << X;
    EXPECT_EQ(ParseInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ParseInt32("+7"), 7);
    // Rejected: empty text, signs alone or doubled, values past the 32-bit range, fractions,
    // spaces, hex and exponents.
    for (const char* X : {"", "-", "+", "+-1", "2147483648", "1.5", " 1", "0x10", "1e3"})
        EXPECT_FALSE(ParseInt32(X)) << X;
    EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(ParseInt64("9223372036854775808"));
}

// --- Tables ---

std::vector<std::string> Names(const TPropertyTable& Table) {
    std::vector<std::string> N;
    for (const auto& P : Table.Properties) N.push_back(P.Name);
    return N;
}

TEST(PropertyTables, NamesInDeclarationOrder) {
    EXPECT_EQ(Names(FontProperties()), (std::vector<std::string>{"Charset", "Color", "Height", "Name", "Orientation",
                                                                 "Pitch", "Size", "Style"}));
    EXPECT_EQ(Names(TypeSettingEntryProperties()),
              std::vector<std::string>(std::begin(TypeSettingPropertyNames), std::end(TypeSettingPropertyNames)));
    EXPECT_TRUE(TypeSettingListProperties().IsCollection());
    EXPECT_EQ(Names(MenuStorageProperties()),
              (std::vector<std::string>{"present", "auto_play", "loop_playback", "sequential_play", "title",
                                        "background", "entries_per_pages", "Items_Font", "Title_Font",
                                        "buttons_normal_color", "buttons_selected_color", "buttons_action_color"}));
    EXPECT_EQ(Names(VideoSegmentProperties()),
              (std::vector<std::string>{"friendly_name", "FileSet", "Streams", "Chapters", "External_Subts",
                                        "Default_Stt_file", "Default_Stt_Index"}));
    EXPECT_EQ(Names(AvFileClusterProperties()),
              (std::vector<std::string>{"Cluster", "start_Pts", "start_Dts", "Sync_Ok", "GroupID", "GroupIndex",
                                        "duration_from_file", "duration_from_user", "real_frame_rate",
                                        "real_frame_rate_base", "aspect_ratio", "frame_rate", "file_type"}));
    EXPECT_EQ(
        Names(SegmentStreamProperties()),
        (std::vector<std::string>{"discard", "stream_index", "file_index", "description", "stream_type", "language",
                                  "delay", "Pts_Offset", "Dts_Offset", "Relative_start_time", "Relative_end_time"}));
    EXPECT_EQ(Names(ExternalSubtStreamProperties()),
              (std::vector<std::string>{"source_id", "Style", "language", "Discard", "user_delay", "DefaultStream"}));
    EXPECT_EQ(Names(FileAtomProperties()), (std::vector<std::string>{"FileName", "FileSize", "Cluster_offset"}));
    EXPECT_EQ(Names(FileClusterProperties()), (std::vector<std::string>{"Path"}));
    EXPECT_EQ(Names(VideoSegmentsProperties()), (std::vector<std::string>{"Project_Name"}));
    EXPECT_EQ(Names(ExternalSubtCollectionProperties()), (std::vector<std::string>{"type_setting_list"}));
    // Find ignores case, and returns nullptr for an unknown name.
    ASSERT_NE(MenuStorageProperties().Find("ENTRIES_per_PAGES"), nullptr);
    EXPECT_EQ(MenuStorageProperties().Find("nothing"), nullptr);
}

// A store of "path" -> text, with number values kept apart, as a registry would hold them.
class TMapStore : public TPropertyStore {
public:
    TMapStore(std::map<std::string, std::string>& Values, std::string Prefix)
        : Values_(Values), Prefix_(std::move(Prefix)) {}
    std::optional<std::string> ReadText(std::string_view Name) override {
        const auto It = Values_.find(Prefix_ + std::string(Name));
        if (It == Values_.end()) return std::nullopt;
        return It->second;
    }
    void WriteText(std::string_view Name, std::string_view Text) override {
        Values_[Prefix_ + std::string(Name)] = std::string(Text);
    }
    void WriteInteger(std::string_view Name, std::int32_t Value) override {
        Values_[Prefix_ + std::string(Name)] = std::to_string(Value);
        // Numbers records every key written through WriteInteger, so number-valued keys can be
        // told apart from text ones.
        Numbers.push_back(Prefix_ + std::string(Name));
    }
    std::unique_ptr<TPropertyStore> Child(std::string_view Name, bool Create) override {
        const std::string P = Prefix_ + std::string(Name) + "/";
        bool Exists = false;
        // A child exists when any key starts with its prefix; rfind(P, 0) == 0 tests for a prefix
        // only.
        for (const auto& [K, V] : Values_) Exists = Exists || K.rfind(P, 0) == 0;
        if (!Exists && !Create) return nullptr;
        auto C = std::make_unique<TMapStore>(Values_, P);
        return C;
    }
    std::size_t EntryCount() override {
        std::size_t N = 0;
        // Counts every key under the prefix, nested ones included; with an empty prefix, every key
        // in the map counts.
        for (const auto& [K, V] : Values_) N += K.rfind(Prefix_, 0) == 0;
        return N;
    }
    std::vector<std::string> Numbers;

private:
    std::map<std::string, std::string>& Values_;
    std::string Prefix_;
};

TEST(PropertyTreeRules, WriteFormsOfEachKind) {
    std::map<std::string, std::string> V;
    TMapStore Store(V, "");
    TTypeSettingList List;
    TTypeSettingEntry& E = *List.Add();
    E.SetCodePage(4294967295u);  // an unsigned value of 2^31 or more is written as its negative
    E.FontRef().Color = 0x123456;
    WritePublished(List, TypeSettingListProperties(), Store);
    EXPECT_EQ(V["Count"], "1");
    // A newly added entry carries the name "Default".
    EXPECT_EQ(V["Item0/Name"], "Default");
    EXPECT_EQ(V["Item0/CodePage"], "-1");
    EXPECT_EQ(V["Item0/RTLReadingOrder"], "FALSE");
    EXPECT_EQ(V["Item0/CShadow"], "-2147483648");
    EXPECT_EQ(V["Item0/Align"], "STTA_BOTTOM_CENTER");
    EXPECT_EQ(V["Item0/Font/Charset"], "DEFAULT_CHARSET");
    // 0x123456 has no identifier, so it is written as the decimal 1193046.
    EXPECT_EQ(V["Item0/Font/Color"], "1193046");
    EXPECT_EQ(V["Item0/Font/Style/fsBold"], "TRUE");
    EXPECT_EQ(V["Item0/Font/Style/fsStrikeOut"], "FALSE");
}

TEST(PropertyTreeRules, ReadingFollowsTheWriters) {
    std::map<std::string, std::string> V = {
        {"Count", "2"},
        {"Item0/Name", "A"},
        // A stored flag read after its code page stays as stored.
        {"Item0/CodePage", "1256"},
        {"Item0/RTLReadingOrder", "N"},
        {"Item0/WrapStyle", "ws_no_wordwrap"},
        {"Item0/CText", "clRed"},      // an identifier is accepted for a colour word too
        {"Item0/LeftMargin", "many"},  // not a number: -1, stored in 16 bits
        {"Item0/Font/Style/fsItalic", "YES"},
        {"Item1/Name", "B"},
        {"Item1/CodePage", "1255"},
    };
    TMapStore Store(V, "");
    TTypeSettingList List;
    List.Add()->SetName("old");
    // "Stt_TypeSettings" is the root name that error messages start their paths with.
    ReadPublished(List, TypeSettingListProperties(), Store, "Stt_TypeSettings");
    // The stored count of 2 replaces the list's one existing "old" entry.
    ASSERT_EQ(List.Count(), 2);
    const TTypeSettingEntry& A = *List.GetItem(0);
    EXPECT_EQ(A.Name(), "A");
    EXPECT_FALSE(A.RTLReadingOrder());
    EXPECT_EQ(A.WrapStyle(), WS_NO_WORDWRAP);
    EXPECT_EQ(A.CText(), 0x0000FFu);
    EXPECT_EQ(A.LeftMargin(), 0xFFFF);
    EXPECT_EQ(A.Font().Style, fsBold | fsItalic);  // members not stored keep their value
    EXPECT_EQ(A.RightMargin(), 38);                // missing values keep theirs
    // Item1 stores no RTLReadingOrder, yet it reads as true, while Item0's stored N stays false.
    EXPECT_TRUE(List.GetItem(1)->RTLReadingOrder());
}

TEST(PropertyTreeRules, ErrorsNameTheValue) {
    struct TCase {
        std::map<std::string, std::string> Values;
        const char* Message;
    };
    // Each case must throw an EPropertyStoreError whose text contains the given part, with "S" as
    // the root of the path.
    const TCase Cases[] = {
        {{{"Count", "1"}, {"Item0/Align", "STTA_NOWHERE"}}, "S/Item0/Align: \"STTA_NOWHERE\" is not"},
        {{{"Count", "1"}, {"Item0/OpaqueBox", "1"}}, "S/Item0/OpaqueBox: \"1\" is not a Boolean value"},
        {{{"Count", "1"}, {"Item0/Font/Style/fsBold", "yes please"}}, "S/Item0/Font/Style/fsBold"},
        {{{"Count", "5"}, {"Item0/Name", "x"}}, "S/Count: the count \"5\" is larger than the number of entries (2)"},
    };
    for (const TCase& C : Cases) {
        auto V = C.Values;
        TMapStore Store(V, "");
        TTypeSettingList List;
        try {
            ReadPublished(List, TypeSettingListProperties(), Store, "S");
            // Reached only when nothing was thrown.
            ADD_FAILURE() << C.Message;
        } catch (const EPropertyStoreError& E) {
            EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
        }
    }
    std::map<std::string, std::string> V = {{"start", "12x"}};
    TMapStore Store(V, "");
    TChapter_collection Chapters(nullptr);
    Tchapter& C = Chapters.Add();
    // "12x" is not a number, so reading the chapter fails. Reading the collection with the single
    // chapter table is a logic_error instead.
    EXPECT_THROW(ReadPublished(C, ChapterProperties(), Store, ""), EPropertyStoreError);
    EXPECT_THROW(ReadPublished(Chapters, ChapterProperties(), Store, ""), std::logic_error);
}

TEST(PropertyTreeRules, CollectionWithoutCountStaysAsItIs) {
    std::map<std::string, std::string> V = {{"Item0/Name", "ignored"}};
    TMapStore Store(V, "");
    TTypeSettingList List;
    List.Add()->SetName("kept");
    // Without a Count key the list is left untouched, even though an item key is present.
    ReadPublished(List, TypeSettingListProperties(), Store, "");
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.GetItem(0)->Name(), "kept");
    // A count that is not a number empties the list.
    V["Count"] = "none";
    ReadPublished(List, TypeSettingListProperties(), Store, "");
    EXPECT_EQ(List.Count(), 0);
}

}  // namespace
}  // namespace orv
