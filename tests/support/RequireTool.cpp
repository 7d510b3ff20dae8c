/*
 * Decides from the CI variable whether a missing tool fails or skips a test, and words its
 * message.
 */
#include "tests/support/RequireTool.h"

#include <cstdlib>
#include <strings.h>

namespace orv::test {

bool MissingToolsFail() {
    const char* Ci = std::getenv("CI");
    return Ci && (::strcasecmp(Ci, "true") == 0 || std::string(Ci) == "1");
}

std::string NotInstalled(const std::string& Name) { return Name + " is not installed"; }

}  // namespace orv::test
