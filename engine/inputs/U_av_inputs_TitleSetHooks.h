// What a title set asks of the demuxer of a DVD source: the colours of its title, and
// whether its pictures are film shown by their repeat-field flags.
#pragma once

#include <array>
#include <cstdint>

#include "engine/inputs/U_av_inputs_Rules.h"

namespace orv {

// Implemented by a demuxer that reads a DVD title set: the 16 colours of the source's
// longest title (blue bits 0-7, green 8-15, red 16-23).
class TSourcePaletteProvider {
public:
    virtual ~TSourcePaletteProvider() = default;
    // False when the source holds no palette.
    virtual bool SourcePalette(std::array<std::uint32_t, 16>& Colors) const = 0;
};

// Implemented by a demuxer that can tell film coded at its own rate and shown at a
// higher one by the pictures' repeat-field flags (soft pulldown). Such a source's
// pictures carry times only now and then; the others begin where the fields of the
// picture before them end.
class TSoftPulldownProvider {
public:
    virtual ~TSoftPulldownProvider() = default;
    // The rate the film's pictures are coded at (0/1 when it is not film). NTSC film is
    // declared at it; PAL film keeps 25 pictures a second as its stream's rate (so that
    // a PAL disc stays PAL), and is coded at this rate again.
    virtual TRational32 FilmRate() const = 0;
};

}  // namespace orv
