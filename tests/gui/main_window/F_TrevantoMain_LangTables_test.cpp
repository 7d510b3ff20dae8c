// The text tables of the window and its dialogs in every language file we ship: read through
// the window's own language switch, each table holds exactly the lines its file stores (a text
// with a line break inside stays one line), line for line beside the program's English with
// the same format fields; and the reference file "-co" writes reads back as the program holds
// its tables.
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "components/C_LangFile.h"
#include "tests/gui/LangTestSupport.h"
#include "tests/gui/MainWindowTestSupport.h"
#include "ui/main_window/F_TrevantoMain_LangForms.h"
#include "ui/main_window/F_TrevantoMain_WireLang.h"
#include "ui/widgets/C_LangPack_Widgets.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TWindowFixture;

// "Form.Table" -> the table's lines as the program holds them now.
using TTables = std::map<std::string, std::vector<std::string>>;

// The tables of the window and of the given forms, each under its form's name and its own.
TTables TextTables(TFrm_TrevantoMain& W, const std::vector<std::unique_ptr<QWidget>>& Forms) {
    TTables R;
    auto Add = [&R](QWidget& Form) {
        for (TTextStorageObject* Ts : Form.findChildren<TTextStorageObject*>()) {
            const QObject* Owner = Ts->parent();
            while (Owner && !TQtLangComponent::IsForm(Owner)) Owner = Owner->parent();
            if (Owner != &Form) continue;  // another form's table
            R[Form.objectName().toStdString() + "." + Ts->objectName().toStdString()] = Ts->Storage().Items();
        }
    };
    Add(W);
    for (const auto& F : Forms) Add(*F);
    return R;
}

// The format fields of a text in order ("%s", "%.2f", "%%"...).
std::vector<std::string> Fields(const std::string& Text) {
    static const QRegularExpression Field("%[-+ #0]*[0-9]*(\\.[0-9]+)?[sdiuxXf%]");
    std::vector<std::string> R;
    for (auto M = Field.globalMatch(QString::fromStdString(Text)); M.hasNext();)
        R.push_back(M.next().captured().toStdString());
    return R;
}

// The items part of the group of a table in a language file (nullptr when there is none).
const TLangPart* ItemsOf(const TLangFileData& D, const std::string& Table) {
    for (const TLangGroup& G : D.Groups)
        if (G.Name == Table && G.Parts.size() == 3) return &G.Parts[2];
    return nullptr;
}

// The program's own tables: a window without language files and its dialogs as made.
TTables OwnTables() {
    TWindowFixture F;
    auto W = F.Make();
    EXPECT_TRUE(W->Startup());
    EXPECT_TRUE(W->Lang().List().Languages().empty());
    return TextTables(*W, MakeReferenceForms(*W));
}

// Every language file we ship, with its language code (from its name).
std::vector<std::pair<std::string, std::uint32_t>> ShippedLanguages() {
    std::vector<std::pair<std::string, std::uint32_t>> R;
    for (const auto& E : fs::directory_iterator(test::LanguageSources)) {
        const std::string N = E.path().filename().string();
        if (N.size() != 16 || N.rfind("TRV_", 0) != 0 || E.path().extension() != ".SPK") continue;
        if (!std::all_of(N.begin() + 4, N.begin() + 12, [](char C) { return std::isxdigit(static_cast<unsigned char>(C)); }))
            continue;  // the reference file
        R.emplace_back(N, static_cast<std::uint32_t>(std::stoul(N.substr(4, 8), nullptr, 16)));
    }
    std::sort(R.begin(), R.end());
    return R;
}

TEST(MainWindowLangTables, EveryShippedLanguageReadsEveryTableAsItsFileHoldsIt) {
    const TTables Own = OwnTables();
    ASSERT_TRUE(Own.count("Frm_TrevantoMain.Ts"));
    ASSERT_TRUE(Own.count("Frm_CheckMedia.TsBurn"));
    const auto Languages = ShippedLanguages();
    ASSERT_GE(Languages.size(), 2u);
    for (const auto& [File, Code] : Languages) {
        SCOPED_TRACE(File);
        const TLangFileData D = ReadLanguageFile(test::LanguageResources + File);
        TWindowFixture F;
        F.ProgramDataFolder = F.Dir.file("program");
        fs::create_directories(F.ProgramDataFolder + "/lang");
        for (const auto& L : Languages)
            fs::copy_file(test::LanguageResources + L.first, F.ProgramDataFolder + "/lang/" + L.first);
        auto W = F.Make();
        W->Lang().List().UserLanguage = [] { return std::uint16_t{test::English}; };
        ASSERT_TRUE(W->Startup());
        ASSERT_TRUE(W->Lang().List().SelectLanguageByCode(Code));
        ASSERT_TRUE(W->Lang().List().LastApplied()) << W->Lang().List().LastError();
        auto Forms = MakeReferenceForms(*W);
        for (auto& Form : Forms) W->Lang().Localize(Form.get());
        const TTables Held = TextTables(*W, Forms);

        int WithLineBreak = 0;
        for (const auto& [Table, English] : Own) {
            SCOPED_TRACE(Table);
            ASSERT_TRUE(Held.count(Table));
            const std::vector<std::string>& Lines = Held.at(Table);
            ASSERT_EQ(Lines.size(), English.size());
            // Our files translate every table whole: the lines held, joined as a language file
            // stores them, are the file's record byte for byte.
            const TLangPart* Items = ItemsOf(D, Table);
            ASSERT_NE(Items, nullptr);
            EXPECT_TRUE(Items->Translated());
            EXPECT_EQ(JoinLangLines(Lines), Items->Text);
            if (D.Header.LanguageId == test::English) {
                EXPECT_EQ(Lines, English);
            }
            for (std::size_t I = 0; I < Lines.size(); ++I) {
                EXPECT_EQ(Fields(Lines[I]), Fields(English[I])) << I << ": " << English[I] << " | " << Lines[I];
                EXPECT_EQ(std::count(Lines[I].begin(), Lines[I].end(), '\n'),
                          std::count(English[I].begin(), English[I].end(), '\n'))
                    << I << ": " << English[I] << " | " << Lines[I];
                if (Lines[I].find('\n') != std::string::npos) ++WithLineBreak;
            }
        }
        // The burn form's "holds data" text is one of them.
        EXPECT_GE(WithLineBreak, 1);
    }
}

// "-co" writes the reference file; read back, each table's lines are the program's own, and
// every list of lines it holds splits back into the lines it was joined from.
TEST(MainWindowLangTables, TheReferenceFileReadsBackAsTheProgramHoldsItsTables) {
    const TTables Own = OwnTables();
    TWindowFixture F;
    const std::string Program = F.Dir.file("program");
    fs::create_directories(Program + "/lang");
    auto W = F.Make({"-co"});
    ASSERT_TRUE(W->Startup());
    const TLangFileData Ref = ReadLanguageFile(Program + "/lang/TRV_ORIGINAL.SPK");
    int WithLineBreak = 0;
    for (const auto& [Table, English] : Own) {
        SCOPED_TRACE(Table);
        const TLangPart* Items = ItemsOf(Ref, Table);
        ASSERT_NE(Items, nullptr);
        EXPECT_EQ(SplitLangLines(Items->Text), English);
        for (const std::string& L : English) WithLineBreak += L.find('\n') != std::string::npos;
    }
    EXPECT_GE(WithLineBreak, 1);
    for (const TLangGroup& G : Ref.Groups) {
        if (G.Parts.size() == 3 && G.Parts[2].Type != 0) {
            EXPECT_EQ(JoinLangLines(SplitLangLines(G.Parts[2].Text)), G.Parts[2].Text) << G.Name;
        }
    }
}

}  // namespace
}  // namespace orv
