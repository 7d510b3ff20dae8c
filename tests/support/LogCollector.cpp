/*
 * Replaces the object's OnLog with a handler that formats each message and appends it to Lines;
 * Contains and All only read that list.
 */
#include "tests/support/LogCollector.h"

namespace orv::test {

TLogCollector::TLogCollector(TLoggingObject& Object) {
    // The handler captures this, so the collector must outlive every log call the object makes.
    Object.OnLog = [this](TObject*, TSeverity Severity, const std::string& Fmt, const TFmtArgs& Args) {
        Lines.push_back(TLogLine{Severity, Format(Fmt, Args)});
    };
}

bool TLogCollector::Contains(TSeverity Severity, const std::string& Part) const {
    for (const auto& L : Lines)
        if (L.Severity == Severity && L.Text.find(Part) != std::string::npos) return true;
    return false;
}

std::string TLogCollector::All() const {
    std::string S;
    for (const auto& L : Lines) S += L.Text + "\n";
    return S;
}

}  // namespace orv::test
