/*
 * Caps the C library's malloc arenas at two through mallopt, where M_ARENA_MAX exists.
 */
#include "platform/MallocArenas.h"

#include <malloc.h>

namespace orv {

namespace {
constexpr int ArenasAtMost = 2;
}

void LimitMallocArenas() {
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, ArenasAtMost);
#endif
}

}  // namespace orv
