// The title's default subtitle handed to its title set, so the disc starts the title with
// that sub-picture stream shown.
#pragma once

#include <vector>

namespace orv {

class TAbstractSubtitleFile;
class TAv_input_file;
class TVideoSegmentstorage;
class Tav_titleset;

// Marks the title set's stream that is the title's default subtitle: an internal subtitle
// stream of Input (the title's n-th subtitle stream), or stream source_id of an external
// file, whose reader is Readers[file index] (nullptr for a file the title set did not take).
// A title without a default, or whose default names nothing that exists, marks nothing.
void ApplyDefaultSubtitle(const TVideoSegmentstorage& Title, Tav_titleset& Titleset, const TAv_input_file* Input,
                          const std::vector<TAbstractSubtitleFile*>& Readers);

}  // namespace orv
