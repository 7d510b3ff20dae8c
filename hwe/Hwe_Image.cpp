#include "hwe/Hwe_Image.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hwe {
namespace fs = std::filesystem;

TImageBuilder::~TImageBuilder() {
    Stop();
    if (!dir_.empty()) {
        std::error_code Ec;
        fs::remove_all(dir_, Ec);
    }
}

void TImageBuilder::Stop() {
    stopped_ = true;
    const pid_t Pid = child_.load();
    if (Pid > 0)
        ::kill(Pid, SIGTERM);
}

bool TImageBuilder::Build(TImageKind Kind, const std::string& Folder, const std::string& Label,
                          std::string* Error) {
    const char* Tmp = std::getenv("TMPDIR");
    std::string Pattern = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/kvu_hwe.XXXXXX";
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back('\0');
    if (!::mkdtemp(Buf.data())) {
        *Error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
    dir_ = Buf.data();
    image_ = dir_ + "/image.iso";
    const std::string LogPath = dir_ + "/genisoimage.log";

    std::vector<std::string> Args = {"genisoimage", "-quiet"};
    if (Kind == TImageKind::DvdVideo)
        Args.insert(Args.end(), {"-dvd-video", "-udf"});
    else
        Args.insert(Args.end(), {"-J", "-R", "-joliet-long"});
    if (!Label.empty()) {
        // A volume identifier holds 32 bytes at most (genisoimage refuses a longer one); a
        // UTF-8 character is never cut in two.
        std::string Volume = Label;
        if (Volume.size() > 32) {
            size_t Cut = 32;
            while (Cut > 0 && (static_cast<unsigned char>(Volume[Cut]) & 0xC0) == 0x80)
                --Cut;
            Volume.resize(Cut);
        }
        Args.insert(Args.end(), {"-V", Volume});
    }
    Args.insert(Args.end(), {"-o", image_, "--", Folder});
    std::vector<char*> Argv;
    for (auto& A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t Pid = 0;
    const int Rc = stopped_ ? ECANCELED : posix_spawnp(&Pid, "genisoimage", &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Rc != 0) {
        *Error = Rc == ECANCELED ? "stopped" : std::string("cannot start genisoimage: ") + std::strerror(Rc);
        return false;
    }
    child_ = Pid;
    if (stopped_)
        ::kill(Pid, SIGTERM);
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    child_ = 0;
    if (stopped_) {
        *Error = "stopped";
        return false;
    }
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        std::ifstream Log(LogPath);
        std::string Line, Last;
        while (std::getline(Log, Line))
            if (!Line.empty())
                Last = Line;
        *Error = "genisoimage failed" + (Last.empty() ? std::string() : ": " + Last);
        return false;
    }
    return true;
}

}  // namespace hwe
