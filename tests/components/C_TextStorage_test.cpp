// String tables: English texts looked up without regard to case, the translated line
// returned, English kept where no translation stands.
#include <gtest/gtest.h>

#include "components/C_TextStorage.h"

namespace orv {
namespace {

TEST(TextStorage, TranslatesByTheEnglishLine) {
    TTextStorage Ts({"File copying completed", "Convert", "Save", "convert", "Caf\xC3\xA9"});
    EXPECT_EQ(Ts.Translate("Convert"), "Convert");
    ASSERT_TRUE(Ts.SetItem(0, "Copie des fichiers termin\xC3\xA9" "e"));
    ASSERT_TRUE(Ts.SetItem(1, "Convertir"));
    ASSERT_TRUE(Ts.SetItem(3, "second"));
    ASSERT_TRUE(Ts.SetItem(4, "Kaffee"));

    EXPECT_EQ(Ts.Translate("file copying completed"), "Copie des fichiers termin\xC3\xA9" "e");
    EXPECT_EQ(Ts.Translate("CONVERT"), "Convertir");  // the first of two equal lines
    EXPECT_EQ(Ts.Translate("Save"), "Save");           // not translated: English
    EXPECT_EQ(Ts.Translate("Not in the table"), "Not in the table");
    EXPECT_EQ(Ts.Translate("CAF\xC3\x89"), "Kaffee");
    EXPECT_FALSE(Ts.SetItem(5, "beyond"));
}

TEST(TextStorage, KeysStayEnglishWhenItemsAreReplaced) {
    TTextStorage Ts({"One", "Two", "Three"});
    Ts.SetItems({"Eins", "Zwei"});  // fewer lines than keys
    EXPECT_EQ(Ts.Translate("two"), "Zwei");
    EXPECT_EQ(Ts.Translate("Three"), "Three");
    EXPECT_EQ(Ts.Translate("Eins"), "Eins");  // translations are no keys

    // While designing, the given lines become the keys as well.
    TTextStorage D;
    D.SetDesigning(true);
    D.SetItems({"Open"});
    D.SetDesigning(false);
    D.SetItem(0, "Ouvrir");
    EXPECT_EQ(D.Translate("open"), "Ouvrir");
}

}  // namespace
}  // namespace orv
