#include "platform/RegStore_Text.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/base/U_CodePageText.h"

namespace orv {

namespace {

constexpr std::string_view Header = "REGEDIT4";
constexpr std::string_view Header5 = "Windows Registry Editor Version 5.00";

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

std::string_view Trim(std::string_view S) {
    while (!S.empty() && (IsBlank(S.front()) || S.front() == '\r')) S.remove_prefix(1);
    while (!S.empty() && (IsBlank(S.back()) || S.back() == '\r')) S.remove_suffix(1);
    return S;
}

bool StartsNoCase(std::string_view S, std::string_view Prefix) {
    if (S.size() < Prefix.size()) return false;
    for (size_t I = 0; I < Prefix.size(); ++I) {
        char A = S[I], B = Prefix[I];
        if (A >= 'A' && A <= 'Z') A = static_cast<char>(A - 'A' + 'a');
        if (A != B) return false;
    }
    return true;
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// 1 to 8 hexadecimal digits.
std::optional<std::uint32_t> ParseHex32(std::string_view S) {
    if (S.empty() || S.size() > 8) return std::nullopt;
    std::uint32_t V = 0;
    for (char C : S) {
        const int D = HexDigit(C);
        if (D < 0) return std::nullopt;
        V = (V << 4) | static_cast<std::uint32_t>(D);
    }
    return V;
}

// A quoted text starting at S[0] == '"': '\\' and '\"' stand for '\' and '"'; any other
// backslash is taken as it stands. *Rest gets what follows the closing quote.
std::optional<std::string> ParseQuoted(std::string_view S, std::string_view* Rest) {
    std::string Out;
    for (size_t I = 1; I < S.size(); ++I) {
        const char C = S[I];
        if (C == '"') {
            *Rest = S.substr(I + 1);
            return Out;
        }
        if (C == '\\' && I + 1 < S.size() && (S[I + 1] == '\\' || S[I + 1] == '"')) {
            Out += S[++I];
            continue;
        }
        Out += C;
    }
    return std::nullopt;
}

// "01,02,..." (blanks allowed, a trailing comma allowed, nothing for no bytes).
std::optional<std::string> ParseHexBytes(std::string_view S) {
    std::string Out;
    S = Trim(S);
    if (S.empty()) return Out;
    size_t Start = 0;
    while (Start <= S.size()) {
        size_t End = S.find(',', Start);
        if (End == std::string_view::npos) End = S.size();
        const std::string_view Item = Trim(S.substr(Start, End - Start));
        if (Item.empty()) {
            if (End != S.size()) return std::nullopt;  // ",," inside the list
            break;                                      // a trailing comma
        }
        if (Item.size() > 2) return std::nullopt;
        const auto V = ParseHex32(Item);
        if (!V) return std::nullopt;
        Out += static_cast<char>(*V);
        Start = End + 1;
    }
    return Out;
}

struct TParsedValue {
    std::string Name;
    TRegValue Value;
    // The line ends where its value must end (a closing quote, a dword's eighth digit), so a
    // file that stops right after it has lost nothing of it.
    bool Closed = false;
};

// One value line; the reason in *Why when it is not understood.
std::optional<TParsedValue> ParseValueLine(std::string_view Line, std::string* Why) {
    TParsedValue P;
    std::string_view Rest;
    if (Line.front() == '@') {
        Rest = Line.substr(1);
    } else {
        auto Name = ParseQuoted(Line, &Rest);
        if (!Name) {
            *Why = "the value name has no closing quote";
            return std::nullopt;
        }
        P.Name = std::move(*Name);
    }
    Rest = Trim(Rest);
    if (Rest.empty() || Rest.front() != '=') {
        *Why = "no '=' after the value name";
        return std::nullopt;
    }
    Rest = Trim(Rest.substr(1));
    if (Rest.empty()) {
        *Why = "no value after '='";
        return std::nullopt;
    }
    if (Rest.front() == '"') {
        std::string_view After;
        auto Text = ParseQuoted(Rest, &After);
        if (!Text) {
            *Why = "the text has no closing quote";
            return std::nullopt;
        }
        if (!Trim(After).empty()) {
            *Why = "something follows the closing quote";
            return std::nullopt;
        }
        P.Value = TRegValue::String(*Text);
        P.Closed = true;
        return P;
    }
    if (StartsNoCase(Rest, "dword:")) {
        const std::string_view Digits = Trim(Rest.substr(6));
        const auto V = ParseHex32(Digits);
        if (!V) {
            *Why = "a dword needs 1 to 8 hexadecimal digits";
            return std::nullopt;
        }
        P.Value = TRegValue::Dword(*V);
        P.Closed = Digits.size() == 8;
        return P;
    }
    if (StartsNoCase(Rest, "hex")) {
        std::string_view T = Rest.substr(3);
        std::uint32_t Type = REG_BINARY;
        if (!T.empty() && T.front() == '(') {
            const size_t Close = T.find(')');
            const auto N = Close == std::string_view::npos ? std::nullopt : ParseHex32(T.substr(1, Close - 1));
            if (!N) {
                *Why = "the type in hex(...) is not a hexadecimal number";
                return std::nullopt;
            }
            Type = *N;
            T = T.substr(Close + 1);
        }
        if (T.empty() || T.front() != ':') {
            *Why = "no ':' after hex";
            return std::nullopt;
        }
        auto Bytes = ParseHexBytes(T.substr(1));
        if (!Bytes) {
            *Why = "the bytes are not two-digit hexadecimal numbers separated by commas";
            return std::nullopt;
        }
        P.Value.Type = Type;
        P.Value.Data = std::move(*Bytes);
        return P;
    }
    if (Rest == "-") {
        *Why = "a line that removes a value has no meaning in a stored file";
        return std::nullopt;
    }
    *Why = "the value is neither a quoted text, dword: nor hex:";
    return std::nullopt;
}

// The full key path of a "[...]" line, or the reason it is not one.
std::optional<std::string> ParseKeyLine(std::string_view Line, std::string* Why) {
    const size_t Close = Line.rfind(']');
    if (Close == std::string_view::npos) {
        *Why = "the key line has no closing ']'";
        return std::nullopt;
    }
    if (!Trim(Line.substr(Close + 1)).empty()) {
        *Why = "something follows the key line's ']'";
        return std::nullopt;
    }
    const std::string_view Path = Line.substr(1, Close - 1);
    if (!Path.empty() && Path.front() == '-') {
        *Why = "a line that removes a key has no meaning in a stored file";
        return std::nullopt;
    }
    if (Path.empty()) {
        *Why = "the key line names no key";
        return std::nullopt;
    }
    if (auto P = KeyPathProblem(Path)) {
        *Why = *P;
        return std::nullopt;
    }
    return std::string(Path);
}

// The value name a line that is not understood begins with, as far as it can be read: a
// quoted name up to its closing quote (or, without one, up to the first '='), else the text
// before the first '='; "" when the line names no value.
std::string LenientValueName(std::string_view Line) {
    if (Line.empty() || Line.front() == '@' || Line.front() == '[' || Line.front() == ';') return {};
    bool Quoted = false;
    if (Line.front() == '"') {
        std::string_view Rest;
        if (auto Name = ParseQuoted(Line, &Rest)) return *Name;
        Line.remove_prefix(1);
        Quoted = true;
    }
    const size_t Eq = Line.find('=');
    if (Eq == std::string_view::npos && !Quoted) return {};
    std::string_view Name = Trim(Line.substr(0, Eq));
    if (!Name.empty() && Name.back() == '"') Name.remove_suffix(1);
    return std::string(Trim(Name));
}

// A line ends in "\" after a ',' or ':' of a byte list: the list goes on in the next line.
bool Continues(std::string_view Line) {
    Line = Trim(Line);
    return Line.size() >= 2 && Line.back() == '\\' && (Line[Line.size() - 2] == ',' || Line[Line.size() - 2] == ':');
}

std::string Quote(std::string_view S) {
    std::string Out = "\"";
    for (char C : S) {
        if (C == '\\' || C == '"') Out += '\\';
        Out += C;
    }
    Out += '"';
    return Out;
}

// A REG_SZ value that the quoted form holds exactly: one terminating zero and no other,
// valid UTF-8, no control character (a line break would end the line).
bool QuotedForm(const TRegValue& V) {
    if (V.Type != REG_SZ || V.Data.empty() || V.Data.back() != '\0') return false;
    const std::string_view Text(V.Data.data(), V.Data.size() - 1);
    for (char C : Text)
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F) return false;
    return IsValidUtf8(Text);
}

}  // namespace

TRegHive ParseRegText(std::string_view Text, const std::string& File) {
    TRegHive H;
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    std::string KeyText;  // the path of the last key line as written, for the problems below it
    auto Problem = [&](int Line, std::string Reason, std::string Name = {}) {
        H.Problems.push_back({File, Line, std::move(Reason), KeyText, std::move(Name)});
    };

    bool First = true;
    TRegKey* Key = nullptr;  // where values go; a kept key line takes its lines as kept lines
    bool KeyKept = false;
    size_t Pos = 0;
    int LineNo = 0;
    // The last logical line: whether it ends where it must (see the end), and its problems.
    bool LastWhole = true;
    size_t LastProblems = 0;
    while (Pos < Text.size()) {
        // One logical line: physical lines joined while a byte list goes on.
        const int StartLine = LineNo + 1;
        std::string Raw, Joined;
        for (;;) {
            size_t End = Text.find('\n', Pos);
            if (End == std::string_view::npos) End = Text.size();
            const std::string_view Phys = Text.substr(Pos, End - Pos);
            Pos = End + 1;
            ++LineNo;
            if (!Raw.empty() || LineNo > StartLine) Raw += '\n';
            Raw += Phys;
            if (Continues(Phys) && Pos < Text.size()) {
                const std::string_view T = Trim(Phys);
                Joined += T.substr(0, T.size() - 1);
                continue;
            }
            Joined += Trim(Phys);
            break;
        }
        const std::string_view Line = Trim(Joined);
        LastProblems = H.Problems.size();
        // Blanks, a comment and a value that ends where it must are whole; any other line may
        // be the start of a longer one.
        LastWhole = Line.empty() || Line.front() == ';';
        if (Line.empty()) continue;

        if (First) {
            First = false;
            if (Line == Header || Line == Header5) continue;
            Problem(StartLine, "the file does not begin with REGEDIT4");
            H.Problems.back().WholeFile = true;
        }
        auto Keep = [&](bool Report, std::string Reason) {
            if (Report) Problem(StartLine, std::move(Reason), LenientValueName(Line));
            TRegEntry E;
            E.Kept = Raw;
            if (Key) Key->Entries.push_back(std::move(E));
            else H.Leading.push_back(Raw);
        };

        if (Line.front() == ';') {
            Keep(false, {});
            continue;
        }
        std::string Why;
        if (Line.front() == '[') {
            if (auto Path = ParseKeyLine(Line, &Why)) {
                KeyText = *Path;
                Key = &H.AddKey(*Path, nullptr, false);
                KeyKept = false;
            } else {
                // What the line names, as far as it can be read, for the lines below it.
                const size_t Close = Line.rfind(']');
                KeyText = Line.substr(1, Close == std::string_view::npos ? Close : Close - 1);
                Problem(StartLine, Why);
                H.Problems.back().KeyLine = true;
                TRegKey K;
                K.KeptHeader = Raw;
                H.Keys.push_back(std::move(K));
                Key = &H.Keys.back();
                KeyKept = true;
            }
            continue;
        }
        if (Line.front() == '"' || Line.front() == '@') {
            auto V = ParseValueLine(Line, &Why);
            if (V) LastWhole = V->Closed;
            if (!Key) {
                Keep(true, "a value before the first key line");
                continue;
            }
            if (KeyKept) {
                Keep(false, {});
                continue;
            }
            if (V) {
                if (auto P = ValueNameProblem(V->Name)) {
                    Keep(true, *P);
                } else {
                    // Both lines are read: no value is lost, so the problem names none.
                    if (TRegHive::FindValue(*Key, V->Name))
                        Problem(StartLine, "a value named twice; the later one is used");
                    TRegHive::SetValue(*Key, V->Name, V->Value);
                }
            } else {
                Keep(true, Why);
            }
            continue;
        }
        if (Line == Header || Line == Header5) {
            Keep(true, "a second REGEDIT4 line");
            continue;
        }
        Keep(!KeyKept, "not a key line, a value or a comment");
    }
    // Every line the writer writes ends with its line end. A file that stops without one was
    // cut short, and what followed is lost, unless its last line ends where it must: a value in
    // quotes, a dword of all eight digits, a comment (editors save a last line so). A key line,
    // the REGEDIT4 line, a byte list or a shorter dword may be the start of a longer line.
    if (!Text.empty() && Text.back() != '\n' && !LastWhole) {
        if (LastProblems < H.Problems.size()) {
            TRegProblem& P = H.Problems[LastProblems];
            P.Reason += "; the file ends within this line: it was cut short";
            P.WholeFile = true;
        } else {
            Problem(LineNo, "the file ends within a line: it was cut short");
            H.Problems.back().WholeFile = true;
        }
    }
    // The writer never writes a zero byte (a text holding one is written as hex(1):): a file
    // with one is not text, or not the file that was written (a tail of zeros after a crash).
    if (const size_t Zero = Text.find('\0'); Zero != std::string_view::npos) {
        const int ZeroLine = 1 + static_cast<int>(std::count(Text.begin(), Text.begin() + Zero, '\n'));
        KeyText.clear();
        Problem(ZeroLine, "the file is not text: it holds a zero byte");
        H.Problems.back().WholeFile = true;
    }
    return H;
}

std::string FormatRegValueLine(std::string_view Name, const TRegValue& V) {
    std::string L = Name.empty() ? std::string("@") : Quote(Name);
    L += '=';
    if (QuotedForm(V)) return L + Quote(std::string_view(V.Data.data(), V.Data.size() - 1));
    char Buf[32];
    if (V.Type == REG_DWORD && V.Data.size() == 4) {
        std::snprintf(Buf, sizeof Buf, "dword:%08x", *V.Number());
        return L + Buf;
    }
    if (V.Type == REG_BINARY) {
        L += "hex:";
    } else {
        std::snprintf(Buf, sizeof Buf, "hex(%x):", V.Type);
        L += Buf;
    }
    for (size_t I = 0; I < V.Data.size(); ++I) {
        std::snprintf(Buf, sizeof Buf, I ? ",%02x" : "%02x", static_cast<unsigned char>(V.Data[I]));
        L += Buf;
    }
    return L;
}

std::string FormatRegText(const TRegHive& H) {
    std::string Out(Header);
    Out += "\n\n";
    if (!H.Leading.empty()) {
        for (const std::string& L : H.Leading) Out += L + "\n";
        Out += "\n";
    }
    for (const TRegKey& K : H.Keys) {
        Out += K.KeptHeader.empty() ? "[" + K.Path + "]" : K.KeptHeader;
        Out += "\n";
        for (const TRegEntry& E : K.Entries)
            Out += (E.Kept.empty() ? FormatRegValueLine(E.Name, E.Value) : E.Kept) + "\n";
        Out += "\n";
    }
    return Out;
}

}  // namespace orv
