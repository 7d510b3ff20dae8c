// The tests that read our output with libdvdread and libdvdnav are compiled only when
// their headers are there; a build without them must not pass unnoticed.
#include <gtest/gtest.h>

#include "tests/support/RequireTool.h"

TEST(OutsideCheckers, LibdvdreadAndLibdvdnavAreCompiledIn) {
#if !__has_include(<dvdread/ifo_read.h>) || !__has_include(<dvdread/nav_read.h>)
    ORV_MISSING("libdvdread's headers are missing: the tests that read our DVDs with it were left out");
#endif
#if !__has_include(<dvdnav/dvdnav.h>)
    ORV_MISSING("libdvdnav's headers are missing: the tests that play our DVDs with it were left out");
#endif
    SUCCEED();
}
