/*
 * Runs genisoimage twice through posix_spawnp. Measure makes the temporary folder once, builds the
 * option list kept in args_, and runs it with -print-size to learn the image's sector count and
 * check the folder's free room. Write appends -o and the folder to that same list. Run redirects
 * the three standard streams, waits, and turns a failed exit into an error text taken from the
 * log. Stop, from another thread, sets stopped_ and signals child_. Run checks stopped_ both
 * before spawning and after storing the pid, so a stop that falls between the two still ends the
 * child.
 */
#include "hwe/Hwe_Image.h"

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hwe {
namespace fs = std::filesystem;

// Signals any running genisoimage before the folder holding the image and log is removed; an error
// of the removal is swallowed through Ec.
TImageBuilder::~TImageBuilder() {
    Stop();
    if (!dir_.empty()) {
        std::error_code Ec;
        fs::remove_all(dir_, Ec);
    }
}

// Sets the flag before reading child_, while Run stores child_ before checking the flag, so one of
// the two always sees the other. stopped_ is never reset, so after a stop every later Run ends
// with "stopped".
void TImageBuilder::Stop() {
    stopped_ = true;
    const pid_t Pid = child_.load();
    if (Pid > 0)
        ::kill(Pid, SIGTERM);
}

namespace {

// The last line genisoimage wrote to its log that is not empty.
std::string LastLogLine(const std::string& LogPath) {
    std::ifstream Log(LogPath);
    std::string Line, Last;
    while (std::getline(Log, Line))
        if (!Line.empty())
            Last = Line;
    return Last;
}

}  // namespace

// The 1 MiB - 1 added before the shift rounds up: 1 byte and 1048576 bytes both give "1 MB",
// 1048577 gives "2 MB", 0 gives "0 MB".
std::string Megabytes(std::uint64_t Bytes) { return std::to_string((Bytes + (1 << 20) - 1) >> 20) + " MB"; }

// Args is held by value for the whole call, so the char pointers taken from A.data() stay valid
// until the spawn has used them.
int TImageBuilder::Run(std::vector<std::string> Args, const std::string& Output, const std::string& LogPath,
                       std::string* Error) {
    std::vector<char*> Argv;
    for (auto& A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // In the child, stdin comes from /dev/null, stdout is truncated into Output (the size file for
    // Measure, /dev/null for Write), and stderr goes into the log that LastLogLine reads on
    // failure.
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&Actions, 2, LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A program that ignores SIGPIPE for itself hands that on across exec: the tool gets the
    // default back.
    posix_spawnattr_t Attr;
    posix_spawnattr_init(&Attr);
    sigset_t Defaults;
    sigemptyset(&Defaults);
    sigaddset(&Defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&Attr, &Defaults);
    posix_spawnattr_setflags(&Attr, POSIX_SPAWN_SETSIGDEF);
    pid_t Pid = 0;
    // A stop that came earlier starts no process; ECANCELED marks that case, so the error reads
    // "stopped" rather than a start failure.
    const int Rc = stopped_ ? ECANCELED : posix_spawnp(&Pid, "genisoimage", &Actions, &Attr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
    if (Rc != 0) {
        *Error = Rc == ECANCELED ? "stopped" : std::string("cannot start genisoimage: ") + std::strerror(Rc);
        return -1;
    }
    // The pid is published before stopped_ is checked again, so a Stop that ran just before this
    // line is still honoured here.
    child_ = Pid;
    if (stopped_)
        ::kill(Pid, SIGTERM);
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    // Cleared once the child is reaped, so a later Stop does not signal a pid that may belong to
    // another process by then.
    child_ = 0;
    // After a stop the result is "stopped" whatever the child's exit status was.
    if (stopped_) {
        *Error = "stopped";
        return -1;
    }
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        const std::string Last = LastLogLine(LogPath);
        *Error = "genisoimage failed" + (Last.empty() ? std::string() : ": " + Last);
        return -1;
    }
    return 0;
}

bool TImageBuilder::Measure(TImageKind Kind, const std::string& Folder, const std::string& Label,
                            std::uint64_t* Bytes, std::string* Error) {
    const char* Tmp = std::getenv("TMPDIR");
    // The folder is made once per builder; a second Measure reuses it and overwrites the files
    // inside.
    if (dir_.empty()) {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
        // NUL-terminated buffer.
        std::string Pattern = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/kvu_hwe.XXXXXX";
        std::vector<char> Buf(Pattern.begin(), Pattern.end());
        Buf.push_back('\0');
        if (!::mkdtemp(Buf.data())) {
            *Error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
            return false;
        }
        dir_ = Buf.data();
    }
    image_ = dir_ + "/image.iso";
    log_ = dir_ + "/genisoimage.log";
    folder_ = Folder;

    // args_ outlives Measure, so Write builds the image with exactly the options that were
    // measured.
    args_ = {"genisoimage", "-quiet"};
    if (Kind == TImageKind::DvdVideo)
        args_.insert(args_.end(), {"-dvd-video", "-udf"});
    else
        args_.insert(args_.end(), {"-J", "-R", "-joliet-long"});
    if (!Label.empty()) {
        // A volume identifier holds 32 bytes at most (genisoimage refuses a longer one); a
        // UTF-8 character is never cut in two.
        std::string Volume = Label;
        // Byte 32 is the first byte to drop. Cut steps back while that byte is a continuation byte
        // (10xxxxxx), so the cut lands at the start of a character. Example: 31 ASCII bytes, then
        // a two-byte character at bytes 31 and 32; byte 32 is a continuation, so Cut becomes 31
        // and the label keeps 31 bytes.
        if (Volume.size() > 32) {
            size_t Cut = 32;
            while (Cut > 0 && (static_cast<unsigned char>(Volume[Cut]) & 0xC0) == 0x80)
                --Cut;
            Volume.resize(Cut);
        }
        args_.insert(args_.end(), {"-V", Volume});
    }

    // genisoimage prints the size in 2048-byte sectors without writing anything.
    std::vector<std::string> SizeArgs = args_;
    // "--" ends the options, so a folder whose name starts with "-" is taken as a path.
    SizeArgs.insert(SizeArgs.end(), {"-print-size", "--", Folder});
    const std::string SizePath = dir_ + "/size.txt";
    if (Run(SizeArgs, SizePath, log_, Error) != 0)
        return false;
    std::uint64_t Sectors = 0;
    {
        std::ifstream In(SizePath);
        if (!(In >> Sectors) || Sectors == 0) {
            *Error = "genisoimage did not tell the size of the image";
            return false;
        }
    }
    // Example: 2295104 sectors give 4700372992 bytes.
    const std::uint64_t Needed = Sectors * 2048;
    struct statvfs Fs {};
    // When statvfs fails, the room check is skipped and the measurement still succeeds.
    if (::statvfs(dir_.c_str(), &Fs) == 0) {
        // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
        const std::uint64_t Free = static_cast<std::uint64_t>(Fs.f_bavail) * Fs.f_frsize;
        if (Free < Needed) {
            *Error = "not enough room for the disc image in " + std::string(Tmp && *Tmp ? Tmp : "/tmp") + ": " +
                     Megabytes(Needed) + " needed, " + Megabytes(Free) + " free, " + Megabytes(Needed - Free) +
                     " missing (TMPDIR chooses the folder)";
            return false;
        }
    }
    *Bytes = Needed;
    return true;
}

bool TImageBuilder::Write(std::string* Error) {
    // args_ is empty only until a Measure has built it.
    if (args_.empty()) {
        *Error = "the image was not measured";
        return false;
    }
    std::vector<std::string> Args = args_;
    Args.insert(Args.end(), {"-o", image_, "--", folder_});
    // The image goes to the path given with -o, so genisoimage's stdout is thrown away.
    return Run(Args, "/dev/null", log_, Error) == 0;
}

}  // namespace hwe
