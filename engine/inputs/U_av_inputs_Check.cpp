/*
 * Judges an input file from stat and access alone, never opening it, and gives each problem a
 * message for the user.
 */
#include "engine/inputs/U_av_inputs_Check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

E_InputProblem CheckInputFile(const std::string& FileName) {
    struct stat st {};
    // An empty name is reported as missing rather than handed to stat.
    if (FileName.empty()) return ipMissing;
    // Only a permission failure on the path counts as not readable; any other stat failure is
    // reported as a missing file.
    if (::stat(FileName.c_str(), &st) != 0) return errno == EACCES ? ipNotReadable : ipMissing;
    if (S_ISDIR(st.st_mode)) return ipFolder;
    // Tested after the folder case, so this catches FIFOs, devices and sockets.
    if (!S_ISREG(st.st_mode)) return ipNotRegular;
    // A regular file can still lack read permission for this process.
    if (::access(FileName.c_str(), R_OK) != 0) return ipNotReadable;
    return ipNone;
}

const char* InputProblemText(E_InputProblem Problem) {
    switch (Problem) {
        case ipNone: return "no problem";
        case ipMissing: return "no such file";
        case ipFolder: return "it is a folder, not a file";
        case ipNotRegular: return "not a regular file (a pipe, device or socket)";
        case ipNotReadable: return "the file cannot be read";
        case ipNoFormat: return "no format recognised (not a video file, or an unsupported one)";
        case ipDoesNotOpen: return "the file is damaged or unsupported";
        case ipNoVideo: return "it has no video";
        case ipNoSound: return "its sound has a sample rate no sound can have (below 1 kHz or above 768 kHz)";
    }
    // Reached only for a value outside the enumeration.
    return "unknown problem";
}

}  // namespace orv
