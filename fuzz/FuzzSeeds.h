// The starting corpora of the fuzz targets, written by fuzz_seeds (for fuzz/run) and by
// the tests. CorpusFolder/<target>/ receives each target's seeds: text subtitle files,
// sub-picture units coded by our coder, VobSub pairs, the IFO files and navigation packs
// of a DVD-Video folder converted from DvdSource, and the Media files (small media files
// the caller made) for the conversion target. The names of the targets left without a
// seed (none when all went well).
#pragma once

#include <string>
#include <vector>

namespace orv::fuzz {

std::vector<std::string> WriteSeeds(const std::string& CorpusFolder, const std::string& DvdSource,
                                    const std::vector<std::string>& Media);

}  // namespace orv::fuzz
