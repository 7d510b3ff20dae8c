// The title's streams handed to its title set. Each stream of the title goes to the input's
// stream of the same number (its stream_index), never to the n-th stream of its kind: the
// input leaves some streams out, so counting by kind would give one track another's
// language, choice or offset.
#pragma once

namespace orv {

class TAV_Input_Stream;
class TAv_input_file;
class Tav_titleset;
class TVideoSegmentstorage;

// The title set's stream of Input whose demuxer stream is number StreamIndex; nullptr when
// there is none.
TAV_Input_Stream* TitlesetStreamOf(Tav_titleset& Titleset, const TAv_input_file& Input, int StreamIndex);

// For each stream of the title: its title-set stream takes the stream's delay and discard,
// Input its first presentation and decoding times, and an audio stream's demuxer stream its
// language (none when the title names none, so the disc names none either).
void ApplyTitleStreams(const TVideoSegmentstorage& Title, Tav_titleset& Titleset, TAv_input_file& Input);

}  // namespace orv
