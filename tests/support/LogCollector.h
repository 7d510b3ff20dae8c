// Collects the formatted texts a logging object reports, for tests that check its log.
#pragma once

#include <string>
#include <vector>

#include "engine/base/U_LogConsts.h"

namespace orv::test {

struct TLogLine {
    TSeverity Severity;
    std::string Text;
};

class TLogCollector {
public:
    explicit TLogCollector(TLoggingObject& Object);
    std::vector<TLogLine> Lines;
    bool Contains(TSeverity Severity, const std::string& Part) const;
    std::string All() const;
};

}  // namespace orv::test
