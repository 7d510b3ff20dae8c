// The C library's allocator keeps one memory arena per thread that allocates, up to
// eight per processor; a conversion's many threads (decoder, encoder, scaler and our
// own) then leave freed pictures spread over as many arenas. Called first thing in a
// program's main, this limits them to a few, which keeps the peak lower at no cost in
// speed measured.
#pragma once

namespace orv {

void LimitMallocArenas();

}  // namespace orv
