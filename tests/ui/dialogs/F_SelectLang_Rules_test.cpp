// Which entry of the sorted DVD language list the picker selects for a code.
#include <gtest/gtest.h>

#include "ui/dialogs/F_SelectLang.h"

namespace orv {
namespace {

TEST(SelectLangEntry, EveryEntryIsFoundByItsOwnCode) {
    TDvdLanguageList List;
    FillDvdLanguageList(List, true);
    for (std::size_t I = 0; I < List.size(); ++I) {
        const std::string Code(List[I].Language->Code2);
        if (Code.empty()) continue;
        const int Entry = DvdLanguageEntryOfCode(List, Code);
        ASSERT_GE(Entry, 0);
        // The entry found names the same language row the code does.
        EXPECT_EQ(List[static_cast<std::size_t>(Entry)].Language, DvdLanguageByCode(Code)) << List[I].Text;
    }
}

TEST(SelectLangEntry, EmptyOrUnknownCodeSelectsUnspecified) {
    TDvdLanguageList List;
    FillDvdLanguageList(List, true);
    for (const char* Code : {"", "zz", "q", "DE_", "xyz1"}) {
        const int Entry = DvdLanguageEntryOfCode(List, Code);
        ASSERT_GE(Entry, 0) << Code;
        EXPECT_EQ(List[static_cast<std::size_t>(Entry)].Language, &DvdLanguageTable[0]) << Code;
        EXPECT_EQ(List[static_cast<std::size_t>(Entry)].Text.rfind("Unspecified", 0), 0u) << Code;
    }
    EXPECT_EQ(List[static_cast<std::size_t>(DvdLanguageEntryOfCode(List, "DE"))].Language->Code2, "de");
    EXPECT_EQ(DvdLanguageEntryOfCode(TDvdLanguageList{}, "de"), -1);
}

}  // namespace
}  // namespace orv
