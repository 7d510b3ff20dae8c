// The control file: its first non-empty line names the latest version, in one of three forms.
#include <stdexcept>

#include "components/C_NetUpdater.h"
#include "components/C_VersionInfo.h"
#include "engine/base/U_DateTime.h"

namespace orv {

namespace {

std::string TrimBlanksTabs(const std::string& S) {
    const auto B = S.find_first_not_of(" \t\r");
    if (B == std::string::npos) return "";
    const auto E = S.find_last_not_of(" \t\r");
    return S.substr(B, E - B + 1);
}

// The packed version written in hexadecimal; 0 when it is no hexadecimal number of 32 bits.
std::uint32_t HexOr0(const std::string& S) {
    if (S.empty()) return 0;
    std::uint64_t V = 0;
    for (char C : S) {
        int D;
        if (C >= '0' && C <= '9') D = C - '0';
        else if (C >= 'a' && C <= 'f') D = C - 'a' + 10;
        else if (C >= 'A' && C <= 'F') D = C - 'A' + 10;
        else return 0;
        V = V * 16 + static_cast<std::uint64_t>(D);
        if (V > 0xFFFFFFFFull) return 0;
    }
    return static_cast<std::uint32_t>(V);
}

// Characters From..From+Len-1 (1-based) as a number; 0 when they are no number.
int Field(const std::string& S, std::size_t From, std::size_t Len) {
    if (From > S.size()) return 0;
    const std::string F = S.substr(From - 1, Len);
    if (F.empty()) return 0;
    int V = 0;
    for (char C : F) {
        if (C < '0' || C > '9') return 0;
        V = V * 10 + (C - '0');
    }
    return V;
}

// "YYYY/MM/DD HH:NN:SS" by columns; 0 for a date or time that does not exist.
TDateTime FixedColumnDate(const std::string& S) {
    try {
        const int Y = Field(S, 1, 4), M = Field(S, 6, 2), D = Field(S, 9, 2);
        const int H = Field(S, 12, 2), N = Field(S, 15, 2), Sec = Field(S, 18, 2);
        if (Y < 1) return 0;
        return EncodeDate(Y, M, D) + EncodeTime(H, N, Sec, 0);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

}  // namespace

std::vector<std::string> SplitControlLines(const std::string& Body) {
    std::vector<std::string> Lines;
    std::size_t P = 0;
    while (P <= Body.size()) {
        std::size_t E = Body.find('\n', P);
        if (E == std::string::npos) E = Body.size();
        std::string L = Body.substr(P, E - P);
        if (!L.empty() && L.back() == '\r') L.pop_back();
        if (!(E == Body.size() && L.empty())) Lines.push_back(L);
        P = E + 1;
    }
    return Lines;
}

TControlInfo ParseControlFile(const std::vector<std::string>& Lines) {
    TControlInfo R;
    for (const auto& Raw : Lines) {
        const std::string L = TrimBlanksTabs(Raw);
        if (L.empty()) continue;
        if (const auto Eq = L.find('='); Eq != std::string::npos) {
            R.Version = PackedVersionToStr(HexOr0(TrimBlanksTabs(L.substr(0, Eq))));
            R.Date = 0;
            R.HasDate = true;
        } else if (const auto Tab = L.find('\t'); Tab != std::string::npos) {
            R.Version = TrimBlanksTabs(L.substr(0, Tab));
            R.Date = FixedColumnDate(TrimBlanksTabs(L.substr(Tab + 1)).substr(0, 20));
            R.HasDate = true;
        } else {
            R.Version = L;
        }
        break;
    }
    return R;
}

}  // namespace orv
