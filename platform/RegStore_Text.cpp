#include "platform/RegStore_Text.h"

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
        return P;
    }
    if (StartsNoCase(Rest, "dword:")) {
        const auto V = ParseHex32(Trim(Rest.substr(6)));
        if (!V) {
            *Why = "a dword needs 1 to 8 hexadecimal digits";
            return std::nullopt;
        }
        P.Value = TRegValue::Dword(*V);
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
    auto Problem = [&](int Line, std::string Reason) { H.Problems.push_back({File, Line, std::move(Reason)}); };

    bool First = true;
    TRegKey* Key = nullptr;  // where values go; a kept key line takes its lines as kept lines
    bool KeyKept = false;
    size_t Pos = 0;
    int LineNo = 0;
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
        if (Line.empty()) continue;

        if (First) {
            First = false;
            if (Line == Header || Line == Header5) continue;
            Problem(StartLine, "the file does not begin with REGEDIT4");
        }
        auto Keep = [&](bool Report, std::string Reason) {
            if (Report) Problem(StartLine, std::move(Reason));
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
                Key = &H.AddKey(*Path, nullptr, false);
                KeyKept = false;
            } else {
                Problem(StartLine, Why);
                TRegKey K;
                K.KeptHeader = Raw;
                H.Keys.push_back(std::move(K));
                Key = &H.Keys.back();
                KeyKept = true;
            }
            continue;
        }
        if (Line.front() == '"' || Line.front() == '@') {
            if (!Key) {
                Keep(true, "a value before the first key line");
                continue;
            }
            if (KeyKept) {
                Keep(false, {});
                continue;
            }
            if (auto V = ParseValueLine(Line, &Why)) {
                if (auto P = ValueNameProblem(V->Name)) {
                    Keep(true, *P);
                } else {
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
    // Every line the writer writes ends with its line end: a file that stops within a line was
    // cut short, and what followed is lost.
    if (!Text.empty() && Text.back() != '\n' && (H.Problems.empty() || H.Problems.back().Line != LineNo))
        Problem(LineNo, "the file ends within a line: it was cut short");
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
