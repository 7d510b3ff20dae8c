// Every text the sources hand to a text table is in that table: the literal arguments of the
// translating calls (Translate, T, Tr, TreeTr, Fmt, LogLine...) and the named text constants
// they are given are read from the sources and looked up in the table of their form, as the
// program holds it (and as "-co" writes it). A text added to the code but to no table fails
// here, whether or not a test reaches the code that shows it.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/gui/MainWindowTestSupport.h"
#include "ui/main_window/F_TrevantoMain_LangForms.h"
#include "ui/widgets/C_LangPack_Widgets.h"

namespace orv {
namespace lang_scan {

namespace fs = std::filesystem;

// A source with its comments blanked out; literals stay as they are.
std::string WithoutComments(const std::string& S) {
    std::string R = S;
    std::size_t I = 0;
    while (I < R.size()) {
        const char C = R[I];
        if (C == '/' && I + 1 < R.size() && R[I + 1] == '/') {
            while (I < R.size() && R[I] != '\n') R[I++] = ' ';
        } else if (C == '/' && I + 1 < R.size() && R[I + 1] == '*') {
            const std::size_t End = R.find("*/", I + 2);
            const std::size_t Stop = End == std::string::npos ? R.size() : End + 2;
            for (; I < Stop; ++I)
                if (R[I] != '\n') R[I] = ' ';
        } else if (C == '"' || C == '\'') {
            for (++I; I < R.size() && R[I] != C; ++I)
                if (R[I] == '\\') ++I;
            ++I;
        } else {
            ++I;
        }
    }
    return R;
}

// The end of the literal (or character) starting at I: the index after its closing quote.
std::size_t LiteralEnd(const std::string& S, std::size_t I) {
    const char Q = S[I];
    for (++I; I < S.size() && S[I] != Q; ++I)
        if (S[I] == '\\') ++I;
    return std::min(I + 1, S.size());
}

std::string Unescape(const std::string& Body) {
    std::string R;
    for (std::size_t I = 0; I < Body.size(); ++I) {
        if (Body[I] != '\\' || I + 1 == Body.size()) {
            R += Body[I];
            continue;
        }
        const char E = Body[++I];
        R += E == 'n' ? '\n' : E == 'r' ? '\r' : E == 't' ? '\t' : E;
    }
    return R;
}

bool IsWordChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

// The texts an expression stands for: each run of adjacent literals joined, and each
// identifier that names a text constant of the file.
std::vector<std::string> TextsOf(const std::string& Expr, const std::map<std::string, std::string>& Constants) {
    std::vector<std::string> R;
    std::size_t I = 0;
    while (I < Expr.size()) {
        if (Expr[I] == '"') {
            std::string Text;
            std::size_t J = I;
            while (J < Expr.size() && Expr[J] == '"') {
                const std::size_t End = LiteralEnd(Expr, J);
                Text += Unescape(Expr.substr(J + 1, End - J - 2));
                J = End;
                while (J < Expr.size() && std::isspace(static_cast<unsigned char>(Expr[J]))) ++J;
            }
            R.push_back(Text);
            I = J;
        } else if (Expr[I] == '\'') {
            I = LiteralEnd(Expr, I);
        } else if (IsWordChar(Expr[I])) {
            std::size_t J = I;
            while (J < Expr.size() && IsWordChar(Expr[J])) ++J;
            const bool Member = I > 0 && (Expr[I - 1] == '.' || Expr[I - 1] == '>');
            if (auto It = Constants.find(Expr.substr(I, J - I)); It != Constants.end() && !Member)
                R.push_back(It->second);
            I = J;
        } else {
            ++I;
        }
    }
    return R;
}

// The arguments of the call whose '(' is at Open, split at the top-level commas.
std::vector<std::string> Arguments(const std::string& S, std::size_t Open) {
    std::vector<std::string> Args(1);
    int Depth = 0;
    for (std::size_t I = Open + 1; I < S.size(); ++I) {
        const char C = S[I];
        if (C == '"' || C == '\'') {
            const std::size_t End = LiteralEnd(S, I);
            Args.back() += S.substr(I, End - I);
            I = End - 1;
            continue;
        }
        if (C == '(' || C == '{' || C == '[') ++Depth;
        if (C == ')' || C == '}' || C == ']') {
            if (Depth == 0) break;
            --Depth;
        }
        if (C == ',' && Depth == 0) {
            Args.emplace_back();
            continue;
        }
        Args.back() += C;
    }
    return Args;
}

// The text constants of a file: "const char* [const] Name = "..." ..." (constexpr or not).
std::map<std::string, std::string> TextConstants(const std::string& S) {
    std::map<std::string, std::string> R;
    std::size_t At = 0;
    while ((At = S.find("char*", At)) != std::string::npos) {
        At += 5;
        std::size_t I = At;
        auto Skip = [&] {
            while (I < S.size() && std::isspace(static_cast<unsigned char>(S[I]))) ++I;
        };
        Skip();
        if (S.compare(I, 5, "const") == 0 && !IsWordChar(S[I + 5])) {
            I += 5;
            Skip();
        }
        const std::size_t NameStart = I;
        while (I < S.size() && IsWordChar(S[I])) ++I;
        const std::string Name = S.substr(NameStart, I - NameStart);
        Skip();
        if (Name.empty() || I >= S.size() || S[I] != '=') continue;
        ++I;
        Skip();
        if (I >= S.size() || S[I] != '"') continue;
        // The declaration ends at the first ';' outside its literals.
        std::size_t End = I;
        while (End < S.size() && S[End] != ';') End = S[End] == '"' ? LiteralEnd(S, End) : End + 1;
        const std::vector<std::string> Texts = TextsOf(S.substr(I, End - I), {});
        if (Texts.size() == 1) R[Name] = Texts[0];
    }
    return R;
}

// One text handed to a table: where, and the text.
struct TFound {
    std::string File;
    int Line;
    std::string Call, Text;
};

// The calls that hand their argument to a table. Fmt, Tx, Tr and TreeTr may take the
// translator first: the first argument that holds a text is the one translated. CountText
// translates its three forms. LogFmt translates only in the conversion's files (elsewhere its
// callers translate first), Item only in the project tree's context menu.
std::vector<TFound> TranslatedTexts(const std::string& RelPath, const std::string& Source) {
    static const std::set<std::string> Names = {"Translate", "Translate_", "T",       "Tr",
                                                "Tx",        "TreeTr",     "Fmt",     "CountText",
                                                "LogLine",   "LogCheck",   "Warn",    "WarnWithStatus",
                                                "SetBurnStatus"};
    const bool ConvertFile = RelPath.find("F_TrevantoMain_Convert") != std::string::npos;
    // The project tree's context menu makes its entries through Item(caption, slot).
    const bool TreeFile = RelPath == "ui/project_tree/U_ProjectTree.cpp";
    const std::string S = WithoutComments(Source);
    const auto Constants = TextConstants(S);
    std::vector<TFound> R;
    std::size_t I = 0;
    while (I < S.size()) {
        if (S[I] == '"' || S[I] == '\'') {
            I = LiteralEnd(S, I);
            continue;
        }
        if (!IsWordChar(S[I]) || (I > 0 && IsWordChar(S[I - 1]))) {
            ++I;
            continue;
        }
        std::size_t J = I;
        while (J < S.size() && IsWordChar(S[J])) ++J;
        const std::string Name = S.substr(I, J - I);
        std::size_t Open = J;
        while (Open < S.size() && std::isspace(static_cast<unsigned char>(S[Open]))) ++Open;
        const bool Call = Open < S.size() && S[Open] == '(';
        if (!Call || !(Names.count(Name) || (ConvertFile && Name == "LogFmt") || (TreeFile && Name == "Item"))) {
            I = J;
            continue;
        }
        const int Line = static_cast<int>(std::count(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(I), '\n')) + 1;
        const std::vector<std::string> Args = Arguments(S, Open);
        std::vector<std::string> Texts;
        if (Name == "CountText") {
            for (std::size_t A = 2; A < Args.size(); ++A)
                for (auto& T : TextsOf(Args[A], Constants)) Texts.push_back(T);
        } else {
            for (const std::string& A : Args) {
                Texts = TextsOf(A, Constants);
                if (!Texts.empty()) break;
            }
        }
        for (auto& T : Texts) R.push_back({RelPath, Line, Name, T});
        I = J;
    }
    return R;
}

// The captions of the open-dialog filters a text holds, "Caption|*.x;*.y|..." or
// "Caption (*.x *.y);;...": the text before each pattern back to the previous separator, when
// it holds a letter and is no pattern itself. A caption is shown to the user, so it comes from
// a table (Tr("Caption") + "|*.x"); a literal that holds one is a text no table holds, whatever
// call it is handed to.
std::vector<std::string> FilterCaptions(const std::string& Text) {
    std::vector<std::string> R;
    for (std::size_t At = 1; At < Text.size(); ++At) {
        // Patterns start with "*" after "|" (the program's form) or "(" (Qt's form).
        if (Text[At] != '*' || (Text[At - 1] != '|' && Text[At - 1] != '(')) continue;
        const std::size_t End = At - 1;
        const std::size_t Sep = End == 0 ? std::string::npos : Text.find_last_of("|;)", End - 1);
        const std::size_t Start = Sep == std::string::npos ? 0 : Sep + 1;
        std::string Caption = Text.substr(Start, End - Start);
        while (!Caption.empty() && Caption.back() == ' ') Caption.pop_back();
        while (!Caption.empty() && Caption.front() == ' ') Caption.erase(0, 1);
        const bool Letter = std::any_of(Caption.begin(), Caption.end(),
                                        [](char C) { return std::isalpha(static_cast<unsigned char>(C)); });
        if (Letter && Caption.front() != '*') R.push_back(Caption);
    }
    return R;
}

// Every filter caption written as a literal in a source: where, and the caption.
std::vector<TFound> LiteralFilterCaptions(const std::string& RelPath, const std::string& Source) {
    const std::string S = WithoutComments(Source);
    std::vector<TFound> R;
    for (std::size_t I = 0; I < S.size();) {
        if (S[I] == '\'') {
            I = LiteralEnd(S, I);
            continue;
        }
        if (S[I] != '"') {
            ++I;
            continue;
        }
        const int Line = static_cast<int>(std::count(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(I), '\n')) + 1;
        std::size_t J = I;
        std::string Run;
        while (J < S.size() && S[J] == '"') {
            const std::size_t End = LiteralEnd(S, J);
            Run += S.substr(J, End - J);
            J = End;
            while (J < S.size() && std::isspace(static_cast<unsigned char>(S[J]))) ++J;
        }
        for (const std::string& Text : TextsOf(Run, {}))
            for (std::string& Caption : FilterCaptions(Text)) R.push_back({RelPath, Line, "filter", Caption});
        I = J;
    }
    return R;
}

// The table a source's texts go to, by the table's own name: the options dialog's, the style
// editor's, the media check's, the update question's, else the main window's.
std::string TableOf(const std::string& RelPath) {
    static const std::pair<const char*, const char*> Tables[] = {
        {"ui/options/", "Ts_Options"},
        {"ui/style_editor/F_TypeSettings", "sse_ts"},
        {"ui/dialogs/F_CheckMedia", "TsBurn"},
        {"ui/dialogs/F_AskForUpdatecheck", "TsUpdate"},
    };
    for (const auto& [Prefix, Table] : Tables)
        if (RelPath.rfind(Prefix, 0) == 0) return Table;
    return "Ts";
}

// Table name -> its English lines (upper case, as the table compares them).
std::map<std::string, std::set<std::string>> ProgramTables() {
    test::TWindowFixture F;
    auto W = F.Make();
    EXPECT_TRUE(W->Startup());
    std::map<std::string, std::set<std::string>> R;
    std::vector<QWidget*> Forms{W.get()};
    auto Made = MakeReferenceForms(*W);
    for (auto& Fm : Made) Forms.push_back(Fm.get());
    for (QWidget* Form : Forms)
        for (TTextStorageObject* Ts : Form->findChildren<TTextStorageObject*>()) {
            auto& Lines = R[Ts->objectName().toStdString()];
            for (const std::string& L : Ts->Storage().Items()) Lines.insert(QString::fromStdString(L).toUpper().toStdString());
        }
    return R;
}

std::vector<std::string> ScannedSources() {
    std::vector<std::string> R;
    for (const char* Folder : {"ui", "components", "app"})
        for (const auto& E : fs::recursive_directory_iterator(fs::path(ORV_SOURCE_DIR) / Folder)) {
            const std::string Ext = E.path().extension().string();
            if (E.is_regular_file() && (Ext == ".cpp" || Ext == ".h"))
                R.push_back(fs::relative(E.path(), ORV_SOURCE_DIR).string());
        }
    std::sort(R.begin(), R.end());
    return R;
}

std::string ReadSource(const std::string& RelPath) {
    std::ifstream In(fs::path(ORV_SOURCE_DIR) / RelPath, std::ios::binary);
    std::stringstream Ss;
    Ss << In.rdbuf();
    return Ss.str();
}

// The scanner itself: ternaries, joined literals, named constants, the translator first,
// CountText's three forms, comments and declarations.
TEST(MainWindowLangCoverage, TheScanFindsEveryFormOfATranslatedText) {
    const std::string Src = R"src(
constexpr const char* TxtA = "Constant %s"
                             " joined";
const char* const TextB = "Other; with a semicolon";
std::string T(const std::string& English) const { return Tr(Translate_, English); }
void F() {
    // Translate("in a comment")
    X(Translate(Busy ? "Yes it is" : "No \"it\" is not"));
    Y(Fmt(Tr, "Count %d", {N, "not this"}), CountText(Tr, N, "none", "%d one", "%d many", {N}));
    Warn(TxtA, {Name});
    Z(Tr(TextB) + "not translated");
    W_.Translate("a" "b");
    LogFmt(EVT_INFO, "Only in the conversion's files", X);
}
)src";
    std::vector<std::string> Texts;
    for (const TFound& F : TranslatedTexts("ui/x.cpp", Src)) Texts.push_back(F.Text);
    EXPECT_EQ(Texts, (std::vector<std::string>{"Yes it is", "No \"it\" is not", "Count %d", "none", "%d one", "%d many",
                                               "Constant %s joined", "Other; with a semicolon", "ab"}));
    EXPECT_EQ(TranslatedTexts("ui/main_window/F_TrevantoMain_Convert.cpp", Src).back().Text,
              "Only in the conversion's files");
}

// A dialog filter's caption written into a literal never reaches a table: the scan finds it in
// both forms the program writes filters in, and leaves the patterns between translated captions.
TEST(MainWindowLangCoverage, TheScanFindsFilterCaptionsWrittenAsLiterals) {
    const std::string Src = R"src(
constexpr const char* ProjectFilter = "Orvandel project|*.Orvdoc;*.orvdoc;*.ORVDOC|All files|*";
void F() {
    // "Commented (*.x)"
    QFileDialog::getOpenFileName(P, QString(), QString(), "Pictures (*.jpg *.png);;"
                                                          "All files (*)");
    Prompts.SaveFile(Title, Tr("Orvandel project") + "|*.Orvdoc;*.orvdoc|" + Tr("All files") + "|*", F);
    Q(Tr("Pictures") + " (*.jpg *.jpeg *.png *.bmp);;" + Tr("All files") + " (*)");
    R += "|*.*|";
}
)src";
    std::vector<std::pair<int, std::string>> Found;
    for (const TFound& F : LiteralFilterCaptions("ui/x.cpp", Src)) Found.emplace_back(F.Line, F.Text);
    EXPECT_EQ(Found, (std::vector<std::pair<int, std::string>>{
                         {2, "Orvandel project"}, {2, "All files"}, {5, "Pictures"}, {5, "All files"}}));
}

TEST(MainWindowLangCoverage, NoSourceWritesADialogFilterCaptionAsALiteral) {
    std::set<std::string> Found;
    for (const std::string& Path : ScannedSources())
        for (const TFound& F : LiteralFilterCaptions(Path, ReadSource(Path)))
            Found.insert(F.File + ":" + std::to_string(F.Line) + ": \"" + F.Text + "\"");
    std::string List;
    for (const auto& F : Found) List += F + "\n";
    EXPECT_TRUE(Found.empty()) << "filter captions outside every table:\n" << List;
}

TEST(MainWindowLangCoverage, EveryTextTheSourcesTranslateIsInTheTableOfItsForm) {
    const auto Tables = ProgramTables();
    for (const char* T : {"Ts", "Ts_Options", "sse_ts", "TsBurn", "TsUpdate"}) ASSERT_TRUE(Tables.count(T)) << T;
    std::size_t Found = 0;
    std::set<std::string> Missing;
    for (const std::string& Path : ScannedSources()) {
        const std::string Table = TableOf(Path);
        for (const TFound& F : TranslatedTexts(Path, ReadSource(Path))) {
            ++Found;
            if (Tables.at(Table).count(QString::fromStdString(F.Text).toUpper().toStdString())) continue;
            std::ostringstream M;
            M << F.File << ":" << F.Line << ": " << F.Call << "(\"" << F.Text << "\") is in no line of \"" << Table
              << "\"";
            Missing.insert(M.str());
        }
    }
    // The sources hand some three hundred texts to their tables: the scan sees them.
    EXPECT_GT(Found, 250u);
    std::string List;
    for (const auto& M : Missing) List += M + "\n";
    EXPECT_TRUE(Missing.empty()) << Missing.size() << " texts in no table:\n" << List;
}

}  // namespace lang_scan
}  // namespace orv
