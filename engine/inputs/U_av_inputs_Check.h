// Why an input cannot be used, in words for the user. The files of an input are looked
// at with stat before anything opens them: opening a FIFO blocks until someone writes
// into it, and a folder or a device is no media file.
#pragma once

#include <string>

namespace orv {

enum E_InputProblem {
    ipNone,
    ipMissing,      // no such file
    ipFolder,       // the name is a folder
    ipNotRegular,   // a FIFO, a device, a socket
    ipNotReadable,  // no permission, or a part changed since the set was made
    ipNoFormat,     // no demuxer recognises the content
    ipDoesNotOpen,  // the format was recognised but the file does not open as it
    ipNoVideo,      // opened, but without a video stream
    ipNoSound,      // it has sound, but none at a sample rate sound can have
};

// The problem of one named file (stat and access only, never open); ipNone for a
// readable regular file.
E_InputProblem CheckInputFile(const std::string& FileName);
// A plain text for a message: "no such file", "it is a folder", ...
const char* InputProblemText(E_InputProblem Problem);

}  // namespace orv
