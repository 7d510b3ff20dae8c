#include "hwe/Hwe_Engine.h"
#include "hwe/Hwe_PartFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>

#include <libburn/libburn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace burn;

namespace hwe {
namespace fs = std::filesystem;

namespace {

std::mutex LibraryMutex;
int LibraryUsers = 0;
// libburn's message queue is one for the process: a write's start and the messages it left are
// taken under this lock, so no other engine takes a refusal meant for that write.
std::mutex QueueMutex;
// libburn's code of "A drive operation is still going on": the drive refused the job.
constexpr int DriveStillBusyCode = 0x00020102;
// Callbacks this thread is inside of (an engine may be freed from its own callback).
thread_local int CallbackDepth = 0;

int32_t StatusOf(burn_drive* Drive) {
    switch (burn_disc_get_status(Drive)) {
    case BURN_DISC_BLANK: return 0;
    case BURN_DISC_APPENDABLE: return 1;
    case BURN_DISC_FULL: return 2;
    case BURN_DISC_EMPTY: return 3;
    default: return 4;
    }
}

// The entry of Folder named Name, found without regard to case ("" when missing).
fs::path FindNoCase(const fs::path& Folder, const std::string& Name) {
    std::error_code Ec;
    for (const auto& Entry : fs::directory_iterator(Folder, Ec)) {
        const std::string Got = Entry.path().filename().string();
        if (Got.size() == Name.size() && strncasecmp(Got.c_str(), Name.c_str(), Name.size()) == 0)
            return Entry.path();
    }
    return {};
}

const char* WriteTypeName(enum burn_write_types Type) {
    switch (Type) {
    case BURN_WRITE_SAO: return "SAO";
    case BURN_WRITE_TAO: return "TAO";
    case BURN_WRITE_RAW: return "RAW";
    case BURN_WRITE_PACKET: return "packet";
    default: return "unknown";
    }
}

}  // namespace

bool AcquireLibrary() {
    std::lock_guard Lock(LibraryMutex);
    static bool Initialized = false;
    if (!Initialized) {
        if (!burn_initialize())
            return false;
        Initialized = true;
        // Messages are fetched from the queue and passed on through the callback.
        burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("NEVER"),
                                 const_cast<char*>("libburn: "));
    }
    ++LibraryUsers;
    return true;
}

void ReleaseLibrary() {
    // libburn stays set up for the rest of the process: a write thread of libburn that was
    // cancelled may still be winding down after its drive reports idle, and taking the library
    // down under it crashes that thread.
    std::lock_guard Lock(LibraryMutex);
    if (LibraryUsers > 0)
        --LibraryUsers;
}

THweEngine::THweEngine(int32_t Handle) : handle_(Handle) {
    drives_ = ScanOpticalDrives();
    AssignLetters(drives_);
    poller_ = std::thread([this] { PollLoop(); });
}

THweEngine::~THweEngine() {
    Close();
    // A Close from the worker's own callback could not join it: the worker ends here.
    for (std::thread* T : {&worker_, &retired_}) {
        if (!T->joinable())
            continue;
        if (T->get_id() == std::this_thread::get_id())
            T->detach();
        else
            T->join();
    }
    if (poller_.joinable()) {
        if (poller_.get_id() == std::this_thread::get_id())
            poller_.detach();
        else
            poller_.join();
    }
    std::lock_guard Lock(mutex_);
    ReleaseDrive();
}

void THweEngine::Close() {
    {
        std::lock_guard Lock(mutex_);
        closed_ = true;  // no job starts any more
    }
    Abort();
    {
        std::lock_guard Lock(pollMutex_);
        quit_ = true;
    }
    pollWake_.notify_all();
    // A running job ends (aborted) and delivers its end, 9 with 16 or 17, before the
    // callback goes: a caller waiting for the end of a job is never left waiting. From
    // inside a callback of the worker itself the join is left to Reap.
    Reap();
    {
        std::lock_guard Lock(mutex_);
        callback_ = nullptr;
        user_ = nullptr;
    }
    {
        // Callbacks already under way end before Close returns (but the caller's own).
        std::unique_lock Lock(callMutex_);
        callDone_.wait(Lock, [&] { return inFlight_ <= CallbackDepth; });
    }
    Reap();
}

bool THweEngine::Reap() {
    const auto Self = std::this_thread::get_id();
    // Taken out under the lock and joined outside it: a worker's callback may start a job.
    std::thread Worker, Retired;
    {
        std::lock_guard Lock(threadsMutex_);
        if (worker_.joinable() && worker_.get_id() != Self)
            Worker = std::move(worker_);
        if (retired_.joinable() && retired_.get_id() != Self)
            Retired = std::move(retired_);
    }
    if (Worker.joinable())
        Worker.join();
    if (Retired.joinable())
        Retired.join();
    if (poller_.joinable() && poller_.get_id() != Self)
        poller_.join();
    std::lock_guard Lock(threadsMutex_);
    return !worker_.joinable() && !retired_.joinable() && !poller_.joinable();
}

void THweEngine::RegisterCallback(THweCallback Callback, void* User) {
    std::lock_guard Lock(mutex_);
    if (closed_)
        return;
    callback_ = Callback;
    user_ = User;
}

void THweEngine::Emit(int32_t Code, intptr_t Value) {
    THweCallback Callback;
    void* User;
    {
        std::lock_guard Lock(mutex_);
        Callback = callback_;
        User = user_;
        if (!Callback)
            return;
        // Counted while the engine's lock is held, so Close either sees this call or the
        // call sees the cleared callback.
        std::lock_guard Count(callMutex_);
        ++inFlight_;
    }
    ++CallbackDepth;
    Callback(handle_, Code, Value, User);
    --CallbackDepth;
    {
        std::lock_guard Count(callMutex_);
        --inFlight_;
    }
    callDone_.notify_all();
}

void THweEngine::Message(const std::string& Text) {
    Emit(HweMessage, reinterpret_cast<intptr_t>(Text.c_str()));
}

std::vector<THweEngine::TLibraryMessage> THweEngine::TakeLibraryMessages() {
    std::vector<TLibraryMessage> Taken;
    int Code = 0, Errno = 0;
    char Text[BURN_MSGS_MESSAGE_LEN];
    char Severity[80];
    std::lock_guard Lock(QueueMutex);
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &Code, Text, &Errno, Severity) == 1) {
        const bool Fatal = std::strcmp(Severity, "FATAL") == 0 || std::strcmp(Severity, "ABORT") == 0;
        Taken.push_back({Code, std::string(Fatal ? "Critical error: " : "Error: ") + Text});
    }
    return Taken;
}

void THweEngine::DrainLibraryMessages() {
    for (const auto& M : TakeLibraryMessages())
        Message(M.Text);
}

void THweEngine::AddDrive(TDrive Drive) {
    {
        std::lock_guard Lock(mutex_);
        drives_.push_back(std::move(Drive));
        AssignLetters(drives_);
    }
    Emit(HweDevicesChanged, DriveCount());
}

int32_t THweEngine::DriveCount() {
    std::lock_guard Lock(mutex_);
    return static_cast<int32_t>(drives_.size());
}

std::string THweEngine::DriveName(int32_t Index) {
    std::lock_guard Lock(mutex_);
    return Index >= 0 && Index < static_cast<int32_t>(drives_.size()) ? drives_[Index].Name : std::string();
}

char THweEngine::DriveLetter(int32_t Index) {
    std::lock_guard Lock(mutex_);
    return Index >= 0 && Index < static_cast<int32_t>(drives_.size()) ? drives_[Index].Letter : 0;
}

int THweEngine::DriveIndexOf(char Letter) {
    std::lock_guard Lock(mutex_);
    const char Upper = (Letter >= 'a' && Letter <= 'z') ? static_cast<char>(Letter - 32) : Letter;
    for (size_t I = 0; I < drives_.size(); ++I)
        if (drives_[I].Letter != 0 && drives_[I].Letter == Upper)
            return static_cast<int>(I);
    return -1;
}

bool THweEngine::DriveAt(int Index, TDrive* Drive) {
    std::lock_guard Lock(mutex_);
    if (Index < 0 || Index >= static_cast<int>(drives_.size()))
        return false;
    *Drive = drives_[Index];
    return true;
}

int32_t THweEngine::SelectedIndex() {
    std::lock_guard Lock(mutex_);
    return selected_;
}

void THweEngine::ReleaseDrive(bool Eject) {
    if (drive_)
        burn_drive_release(drive_, Eject ? 1 : 0);
    if (info_)
        burn_drive_info_free(info_);
    drive_ = nullptr;
    info_ = nullptr;
}

bool THweEngine::Grab(int32_t Index, std::string* Failure) {
    std::lock_guard Lock(mutex_);
    if (Index < 0 || Index >= static_cast<int32_t>(drives_.size()))
        return false;
    ReleaseDrive();
    selected_ = Index;
    std::string Address = drives_[Index].Address;
    if (burn_drive_scan_and_grab(&info_, Address.data(), 1) == 1 && info_) {
        drive_ = info_[0].drive;
    } else {
        info_ = nullptr;
        *Failure = "Error: cannot open the drive " + Address;
    }
    return true;
}

void THweEngine::SelectWriter(int32_t Index) {
    if (busy_)
        return;
    replaceImage_ = false;
    std::string Failure;
    if (!Grab(Index, &Failure))
        return;
    DrainLibraryMessages();
    if (!Failure.empty())
        Message(Failure);
    ReportMedia();
}

void THweEngine::ReportMedia() {
    std::unique_lock Lock(pollMutex_);
    SendMedia(MediaStatus(), Lock);
}

void THweEngine::SendMedia(int32_t Status, std::unique_lock<std::mutex>& Lock) {
    lastStatus_ = Status;
    const uint64_t Mine = ++mediaReports_;
    Lock.unlock();
    Emit(Status == 3 || Status < 0 ? HweNoMedia : HweMediaChanged, Status);
    Lock.lock();
    // Reports sent from two threads at once may reach the receiver in either order, so when
    // another one went out while this one was on its way, the status the receiver saw last is
    // not known: the next poll reports the media again.
    if (mediaReports_ != Mine)
        lastStatus_ = UnknownStatus;
}

TFileSystem THweEngine::FileSystemHeld() {
    TFileSystem None;
    if (!drive_)
        return None;
    const int32_t Status = StatusOf(drive_);
    if (Status != 0 && Status != 1)
        return None;
    // Only a medium written in place (DVD+RW, DVD-RAM, formatted DVD-RW, BD-RE; a pseudo-drive
    // over a file) keeps what it held while libburn calls it blank.
    burn_multi_caps* Caps = nullptr;
    const bool Overwriteable = burn_disc_get_multi_caps(drive_, BURN_WRITE_NONE, &Caps, 0) > 0 && Caps &&
                               Caps->start_adr == 1;
    if (Caps)
        burn_disc_free_multi_caps(&Caps);
    if (!Overwriteable)
        return None;
    int Capacity = 0;
    if (burn_get_read_capacity(drive_, &Capacity, 0) <= 0 || Capacity <= 16)
        return None;
    burn_drive* Drive = drive_;
    return FindFileSystem([Drive, Capacity](int64_t Sector, int Count, std::string* Data) {
        Count = static_cast<int>(std::min<int64_t>(Count, Capacity - Sector));
        if (Count <= 0)
            return false;
        Data->assign(static_cast<size_t>(Count) * 2048, '\0');
        off_t Got = 0;
        // Quiet: a read error only means there is nothing to find.
        const int Rc = burn_read_data(Drive, Sector * 2048, Data->data(), static_cast<off_t>(Data->size()), &Got,
                                      2 | 8 | 16);
        Data->resize(Rc > 0 ? static_cast<size_t>(Got) : 0);
        return !Data->empty();
    });
}

TFileSystem THweEngine::MediumFileSystem() {
    std::lock_guard Lock(mutex_);
    return busy_ ? TFileSystem{} : FileSystemHeld();
}

int32_t THweEngine::MediaStatus() {
    std::lock_guard Lock(mutex_);
    if (!drive_)
        return -1;
    const int32_t Status = StatusOf(drive_);
    // libburn takes a rewritable medium for blank whatever it holds: one that holds a file
    // system is full, a user's data written over only when the user agrees.
    if ((Status == 0 || Status == 1) && !busy_ && FileSystemHeld().Found)
        return 2;
    // libburn takes any image file for a blank medium: one that holds data is full.
    if ((Status == 0 || Status == 1) && selected_ >= 0 && drives_[selected_].Pseudo)
        return ImageFileStatus(ImageFileOf(drives_[selected_]));
    return Status;
}

std::string THweEngine::ImageFile() {
    std::lock_guard Lock(mutex_);
    return selected_ >= 0 && drives_[selected_].Pseudo ? ImageFileOf(drives_[selected_]) : std::string();
}

int32_t THweEngine::MediaType() {
    std::lock_guard Lock(mutex_);
    if (!drive_)
        return -1;
    int Profile = 0;
    char Name[80] = {};
    if (burn_disc_get_profile(drive_, &Profile, Name) != 1)
        return 0;
    return Profile;
}

int32_t THweEngine::LayerStatus() {
    const int32_t Profile = MediaType();
    if (Profile < 0)
        return -1;
    return (Profile == 0x15 || Profile == 0x16 || Profile == 0x2B) ? 2 : 1;
}

int64_t THweEngine::FreeBytes() { return busy_ ? 0 : AvailableBytes(); }

int64_t THweEngine::AvailableBytes() {
    std::lock_guard Lock(mutex_);
    if (!drive_)
        return 0;
    const int Status = StatusOf(drive_);
    if (Status != 0 && Status != 1)
        return 0;
    return burn_disc_available_space(drive_, nullptr);
}

bool THweEngine::IsWriter() {
    std::lock_guard Lock(mutex_);
    if (!info_)
        return false;
    if (selected_ >= 0 && drives_[selected_].Pseudo)
        return true;
    return info_[0].write_dvdr || info_[0].write_dvdram;
}

std::string THweEngine::SupportedMedia() {
    std::lock_guard Lock(mutex_);
    if (!info_)
        return {};
    if (selected_ >= 0 && drives_[selected_].Pseudo)
        return "Image file";
    std::string Text;
    auto Add = [&](bool Has, const char* Name) {
        if (Has)
            Text += (Text.empty() ? "" : ", ") + std::string(Name);
    };
    Add(info_[0].write_dvdr, "DVD-R, DVD+R, DVD-RW, DVD+RW");
    Add(info_[0].write_dvdram, "DVD-RAM");
    Add(info_[0].write_cdr, "CD-R");
    Add(info_[0].write_cdrw, "CD-RW");
    return Text;
}

std::string THweEngine::VolumeName() {
    std::lock_guard Lock(mutex_);
    if (!drive_ || busy_ || StatusOf(drive_) == 3)
        return {};
    // The volume identifier of the primary volume descriptor (sector 16, bytes 40 to 71).
    char Sector[2048] = {};
    off_t Got = 0;
    if (burn_read_data(drive_, 16 * 2048, Sector, sizeof Sector, &Got, 8 | 16) <= 0 || Got != 2048 ||
        Sector[0] != 1 || std::memcmp(Sector + 1, "CD001", 5) != 0)
        return {};
    std::string Name(Sector + 40, 32);
    while (!Name.empty() && (Name.back() == ' ' || Name.back() == '\0'))
        Name.pop_back();
    return Name;
}

void THweEngine::Speeds(std::vector<float>* Factors, std::vector<uint32_t>* Values) {
    std::lock_guard Lock(mutex_);
    if (!drive_ || busy_)
        return;
    burn_speed_descriptor* List = nullptr;
    if (burn_drive_get_speedlist(drive_, &List) != 1 || !List)
        return;
    int Profile = 0;
    char Name[80] = {};
    burn_disc_get_profile(drive_, &Profile, Name);
    // kB/s of speed 1x: CD 176.4, DVD 1385, BD 4495.5.
    const double OneX = Profile >= 0x40 && Profile < 0x50 ? 4495.5 : (Profile >= 0x10 ? 1385.0 : 176.4);
    for (burn_speed_descriptor* S = List; S; S = S->next) {
        if (S->source != 2 || S->write_speed <= 0)
            continue;
        bool Known = false;
        for (uint32_t V : *Values)
            Known = Known || V == static_cast<uint32_t>(S->write_speed);
        if (Known)
            continue;
        Factors->push_back(static_cast<float>(S->write_speed / OneX));
        Values->push_back(static_cast<uint32_t>(S->write_speed));
    }
    burn_drive_free_speedlist(&List);
}

bool THweEngine::Tray(TTrayOp Op) {
    if (busy_)
        return false;
    TDrive Drive;
    {
        std::lock_guard Lock(mutex_);
        if (selected_ < 0)
            return false;
        Drive = drives_[selected_];
        if (Drive.Pseudo)
            return false;
        // The drive is let go while the tray moves, then taken again.
        if (Op == TTrayOp::Eject || Op == TTrayOp::Close)
            ReleaseDrive();
    }
    const bool Ok = TrayControl(Drive, Op);
    if (Op == TTrayOp::Eject || Op == TTrayOp::Close)
        SelectWriter(SelectedIndex());
    return Ok;
}

void THweEngine::Start(TJob Job, std::string First, std::string Second, bool Fast, bool Format) {
    {
        std::lock_guard Lock(mutex_);
        if (closed_)
            return;
    }
    bool Expected = false;
    if (!busy_.compare_exchange_strong(Expected, true)) {
        Message("Error: the writer is busy");
        return;
    }
    std::string Failure;
    std::thread Ended;  // the last job's worker, joined once the lock is let go
    {
        // Only the caller that took busy_ gets here; Reap takes the threads out under this lock.
        std::lock_guard Threads(threadsMutex_);
        {
            std::lock_guard Lock(mutex_);
            if (closed_) {
                busy_ = false;
                return;
            }
        }
        if (worker_.joinable()) {
            // Started from the callback that reported the end of the last job, on its worker: that
            // worker ends once the callback returns and is joined later.
            if (worker_.get_id() == std::this_thread::get_id()) {
                Ended = std::move(retired_);
                retired_ = std::move(worker_);
            } else {
                Ended = std::move(worker_);
            }
        }
        abort_ = false;
        try {
            worker_ = std::thread([this, Job, First = std::move(First), Second = std::move(Second), Fast, Format] {
                Run(Job, First, Second, Fast, Format);
            });
        } catch (const std::exception& E) {
            Failure = E.what();
        }
    }
    // Its job has ended (busy_ was free): at most its last callback is still under way.
    if (Ended.joinable())
        Ended.join();
    if (!Failure.empty()) {
        busy_ = false;
        Message("Error: cannot start the work: " + Failure);
        Emit(HweFinished, HweResInitFailed);
        Emit(HweFinished, HweResFailed);
    }
}

void THweEngine::Abort() {
    if (!busy_)
        return;
    abort_ = true;
    std::lock_guard Lock(builderMutex_);
    if (builder_)
        builder_->Stop();
}

void THweEngine::Run(TJob Job, const std::string& First, const std::string& Second, bool Fast, bool Format) {
    int32_t Result = HweResFailed;
    if (Job == TJob::Blank) {
        Result = BlankMedia(Fast, Format);
    } else {
        Emit(HweWriteStarted, 0);
        TImageBuilder Builder;
        std::string Image = First;
        std::error_code Ec;
        if (Job == TJob::DvdVideo) {
            const fs::path VideoTs = FindNoCase(First, "VIDEO_TS");
            if (VideoTs.empty() || fs::is_empty(VideoTs, Ec))
                Result = HweResNoFiles;
            else if (FindNoCase(VideoTs, "VIDEO_TS.IFO").empty())
                Result = HweResIfoMissing;
            else
                Result = 0;
        } else if (Job == TJob::Data) {
            Result = (!fs::is_directory(First, Ec) || fs::is_empty(First, Ec)) ? HweResNoFiles : 0;
        } else {
            struct stat St {};
            Result = (::stat(First.c_str(), &St) == 0 && S_ISREG(St.st_mode) && St.st_size > 0) ? 0 : HweResNoAccess;
        }
        if (Result == 0)
            Result = CheckTarget(Job, First);
        if (Result == 0 && Job != TJob::Iso) {
            Emit(HweCaching, 0);
            {
                std::lock_guard Lock(builderMutex_);
                builder_ = &Builder;
            }
            std::string Error;
            std::uint64_t Bytes = 0;
            bool Built = !abort_ && Builder.Measure(Job == TJob::DvdVideo ? TImageKind::DvdVideo : TImageKind::Data,
                                                    First, Second, &Bytes, &Error);
            // A medium without room for the image is refused before the image is built.
            if (Built && !abort_) {
                const int64_t Free = AvailableBytes();
                if (static_cast<int64_t>(Bytes) > Free) {
                    Message("Error: the medium is too small for the image: " + Megabytes(Bytes) + " needed, " +
                            Megabytes(static_cast<std::uint64_t>(std::max<int64_t>(Free, 0))) + " free, " +
                            Megabytes(Bytes - static_cast<std::uint64_t>(std::max<int64_t>(Free, 0))) + " missing");
                    Result = HweResTooBig;
                } else {
                    Built = Builder.Write(&Error);
                }
            }
            {
                std::lock_guard Lock(builderMutex_);
                builder_ = nullptr;
            }
            if (abort_) {
                Result = HweResFailed;
            } else if (Result == 0 && !Built) {
                Message("Error: " + Error);
                Result = HweResImageFailed;
            }
            Image = Builder.ImagePath();
        }
        if (Result == 0)
            Result = abort_ ? HweResFailed : WriteImage(Image);
    }
    // After a good write the drive is let go with its tray opened, unless the caller asked
    // to keep the disc in (an image-file drive lets go of its file). Otherwise the drive is
    // taken again so that what it reports describes the media as it is now (an image-file
    // drive that let go of its file while it was replaced takes it again in any case).
    std::string Failure;
    const bool Eject = Job != TJob::Blank && Result == HweResOk && !DontAutoEject;
    if (Eject) {
        {
            std::lock_guard Lock(mutex_);
            ReleaseDrive(true);
        }
        Message("Info: The disc is ejected");
        ReportMedia();
    } else {
        bool Released = false;
        {
            std::lock_guard Lock(mutex_);
            Released = !drive_ && selected_ >= 0 && drives_[selected_].Pseudo;
        }
        if (Result == HweResOk || Result == HweResFailed || Released)
            Grab(SelectedIndex(), &Failure);
    }
    DrainLibraryMessages();
    if (!Failure.empty())
        Message(Failure);
    replaceImage_ = false;
    busy_ = false;
    Emit(HweFinished, Result);
    // Every job ends with 16 or 17: a failure with its own result is followed by 16, so a
    // caller that waits for the end of the job is never left waiting.
    if (Result != HweResOk && Result != HweResFailed)
        Emit(HweFinished, HweResFailed);
}

int32_t THweEngine::CheckTarget(TJob Job, const std::string& Source) {
    TDrive Drive;
    TFileSystem Held;
    {
        std::lock_guard Lock(mutex_);
        if (!drive_ || selected_ < 0)
            return HweResNotReady;
        Drive = drives_[selected_];
        Held = FileSystemHeld();
    }
    std::error_code Ec;
    const std::string Target = Drive.Pseudo ? ImageFileOf(Drive) : std::string();
    // An image file is never one of the job's own files: not the image being burned, nothing
    // inside the folder being burned.
    if (Drive.Pseudo && (Job == TJob::Iso ? fs::equivalent(Source, Target, Ec) : PathInside(Target, Source))) {
        Message("Error: the image file " + Target +
                (Job == TJob::Iso ? " is the image being burned" : " lies inside the folder being burned") +
                ": nothing is written to it");
        return HweResNotReady;
    }
    // A rewritable medium (or an image file) that holds a file system is written over only
    // when the user agrees, like an image file that holds data.
    if (Held.Found && !replaceImage_) {
        Message("Error: the medium holds the file system \"" + Held.Volume + "\" (" + Megabytes(Held.Bytes) +
                "): it is written over only when the user agrees");
        return HweResNotReady;
    }
    if (!Drive.Pseudo)
        return 0;
    switch (ImageFileStatus(Target)) {
    case 0: return 0;
    case 2:
        if (replaceImage_)
            return 0;
        Message("Error: the image file " + Target + " holds data: it is replaced only when the user agrees");
        return HweResNotReady;
    default:
        Message("Error: " + Target + " is not a regular file: no image is written there");
        return HweResNotReady;
    }
}

int32_t THweEngine::WriteImage(const std::string& Path) {
    TDrive Drive;
    burn_drive* Target = nullptr;
    {
        std::lock_guard Lock(mutex_);
        if (!drive_ || selected_ < 0)
            return HweResNotReady;
        const int Status = StatusOf(drive_);
        if (Status != 0 && Status != 1)
            return HweResNotReady;
        Drive = drives_[selected_];
        Target = drive_;
    }
    if (Drive.Pseudo)
        return WriteImageFile(Path, ImageFileOf(Drive));
    return BurnTo(Target, Path);
}

// The image goes into a new file beside the target, renamed onto it once it was written well:
// other hard links of an earlier file keep their content, a symbolic link in the target's place
// is replaced rather than written through, and a failed or aborted write removes the new file
// and leaves the target as it was.
int32_t THweEngine::WriteImageFile(const std::string& Path, const std::string& Target) {
    // A burn of this target that was killed outright (or cut by a power loss) left its part file.
    for (const std::string& Stale : RemoveStalePartFiles(Target))
        Message("Info: Removed the part file " + Stale + " that an earlier burn of " + Target + " left behind");
    TPartFile Part;
    std::string Why;
    if (!Part.Create(Target, &Why)) {
        Message("Error: cannot make a new file beside " + Target + ": " + Why);
        return HweResNoAccess;
    }
    const std::string& Temp = Part.Path();
    burn_drive_info* Info = nullptr;
    std::string Address = "stdio:" + Temp;
    if (burn_drive_scan_and_grab(&Info, Address.data(), 1) != 1 || !Info) {
        DrainLibraryMessages();
        Message("Error: cannot open the drive " + Address);
        return HweResInitFailed;
    }
    {
        // The target's drive lets go of it while it is replaced.
        std::lock_guard Lock(mutex_);
        ReleaseDrive();
    }
    int32_t Result = BurnTo(Info[0].drive, Path);
    burn_drive_release(Info[0].drive, 0);
    burn_drive_info_free(Info);
    if (Result == HweResOk && ::rename(Temp.c_str(), Target.c_str()) != 0) {
        Message("Error: the image could not be put in place as " + Target + ": " + std::strerror(errno));
        Result = HweResFailed;
    }
    // A part file that did not become the target goes with Part.
    if (Result == HweResOk)
        Part.Keep();
    return Result;
}

int32_t THweEngine::BurnTo(burn::burn_drive* Drive, const std::string& Path) {
    std::unique_lock Lock(mutex_);
    struct stat St {};
    if (::stat(Path.c_str(), &St) != 0)
        return HweResNoAccess;
    const off_t Free = burn_disc_available_space(Drive, nullptr);
    if (St.st_size > Free) {
        Lock.unlock();
        const auto Needed = static_cast<std::uint64_t>(St.st_size), Has = static_cast<std::uint64_t>(std::max<off_t>(Free, 0));
        Message("Error: the medium is too small for the image: " + Megabytes(Needed) + " needed, " + Megabytes(Has) +
                " free, " + Megabytes(Needed - Has) + " missing");
        return HweResTooBig;
    }

    burn_source* Source = burn_file_source_new(Path.c_str(), nullptr);
    if (!Source)
        return HweResNoAccess;
    burn_disc* Disc = burn_disc_create();
    burn_session* Session = burn_session_create();
    burn_track* Track = burn_track_create();
    burn_track_define_data(Track, 0, 0, 1, BURN_MODE1);
    burn_track_set_source(Track, Source);
    burn_source_free(Source);
    burn_session_add_track(Session, Track, BURN_POS_END);
    burn_disc_add_session(Disc, Session, BURN_POS_END);
    burn_write_opts* Opts = burn_write_opts_new(Drive);
    burn_write_opts_set_perform_opc(Opts, 0);
    burn_write_opts_set_multi(Opts, 0);
    burn_write_opts_set_underrun_proof(Opts, 1);
    char Reasons[BURN_REASONS_LEN] = {};
    int32_t Result = 0;
    // The write type asked for (SAO, or TAO unless SAO is preferred) is checked against
    // drive and media first; when they refuse it, libburn's own choice is taken.
    const bool Sao = PreferDvdRSao;
    std::string Mode;
    burn_write_opts_set_write_type(Opts, Sao ? BURN_WRITE_SAO : BURN_WRITE_TAO,
                                   Sao ? BURN_BLOCK_SAO : BURN_BLOCK_MODE1);
    enum burn_write_types Chosen = burn_write_opts_auto_write_type(Opts, Disc, Reasons, 1);
    if (Chosen == BURN_WRITE_NONE) {
        const std::string Refused = Reasons;
        Reasons[0] = '\0';
        Chosen = burn_write_opts_auto_write_type(Opts, Disc, Reasons, 0);
        if (Chosen != BURN_WRITE_NONE)
            Mode = std::string("Warning: The media does not take ") + (Sao ? "SAO" : "TAO") + " writing (" + Refused +
                   "); writing in " + WriteTypeName(Chosen) + " mode";
    } else {
        Mode = std::string("Info: Writing in ") + WriteTypeName(Chosen) + " mode";
    }
    std::vector<TLibraryMessage> Refusals, Others;
    if (Chosen == BURN_WRITE_NONE) {
        Result = HweResInitFailed;
    } else {
        burn_drive_set_speed(Drive, 0, writeSpeed_);
        // libburn refuses a write, with a message and nothing else, while a job of its own on
        // the same drive has not quite ended (a cancelled write winding down after its drive
        // reported idle): that write never begins and is tried again shortly.
        for (int Try = 0;; ++Try) {
            Refusals.clear();
            {
                std::lock_guard Queue(QueueMutex);
                burn_disc_write(Opts, Disc);
            }
            for (auto& M : TakeLibraryMessages())
                (M.Code == DriveStillBusyCode ? Refusals : Others).push_back(std::move(M));
            if (Refusals.empty() || abort_ || Try >= 50)
                break;
            Lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Lock.lock();
        }
        Lock.unlock();
        burn_progress Progress {};
        while (burn_drive_get_status(Drive, nullptr) == BURN_DRIVE_SPAWNING)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bool Cancelled = false;
        burn_drive_status State;
        // The end is reported only once the drive is idle.
        while ((State = burn_drive_get_status(Drive, &Progress)) != BURN_DRIVE_IDLE) {
            if (abort_ && !Cancelled) {
                burn_drive_cancel(Drive);
                Cancelled = true;
            }
            if (State == BURN_DRIVE_WRITING && Progress.sectors > 0)
                Emit(HweWriting, static_cast<intptr_t>(int64_t(Progress.sector) * 65535 / Progress.sectors));
            else if (State == BURN_DRIVE_CLOSING_TRACK || State == BURN_DRIVE_CLOSING_SESSION)
                Emit(HweFinalizing, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Lock.lock();
        // A write that was refused never began: libburn still says it went well.
        Result = Refusals.empty() && burn_drive_wrote_well(Drive) && !abort_ ? HweResOk : HweResFailed;
    }
    burn_write_opts_free(Opts);
    burn_disc_free(Disc);
    burn_session_free(Session);
    burn_track_free(Track);
    Lock.unlock();
    if (Result == HweResOk) {
        Emit(HweWriting, 65535);
        Emit(HweFinalizing, 65535);
    }
    if (Result == HweResInitFailed)
        Message(std::string("Error: no write mode fits the media: ") + Reasons);
    else if (!Mode.empty())
        Message(Mode);
    for (const auto& M : Others)
        Message(M.Text);
    if (!Refusals.empty()) {
        for (const auto& M : Refusals)
            Message(M.Text);
        Message("Error: the drive did not take the write: nothing was written");
    }
    DrainLibraryMessages();
    return Result;
}

int32_t THweEngine::BlankMedia(bool Fast, bool Format) {
    std::unique_lock Lock(mutex_);
    if (!drive_)
        return HweResNotReady;
    burn_drive* Drive = drive_;
    const int32_t Failure = Format ? HweResFormatFailed : HweResEraseFailed;
    if (!Format && !burn_disc_erasable(Drive)) {
        Lock.unlock();
        Message("Error: the media cannot be erased");
        return HweResEraseFailed;
    }
    // Reported with the engine's lock let go: the callback may ask the engine at once.
    Lock.unlock();
    Emit(Format ? HweFormatting : HweErasing, 0);
    Lock.lock();
    {
        std::lock_guard Queue(QueueMutex);
        if (Format)
            burn_disc_format(Drive, 0, 0);
        else
            burn_disc_erase(Drive, Fast ? 1 : 0);
    }
    // A job the drive refused (a job of libburn's own still on it) never began: it failed.
    bool Refused = false;
    std::vector<TLibraryMessage> Messages = TakeLibraryMessages();
    for (const auto& M : Messages)
        Refused = Refused || M.Code == DriveStillBusyCode;
    Lock.unlock();
    for (const auto& M : Messages)
        Message(M.Text);
    burn_progress Progress {};
    while (burn_drive_get_status(Drive, &Progress) != BURN_DRIVE_IDLE) {
        if (Format && Progress.sectors > 0)
            Emit(HweFormatting, static_cast<intptr_t>(int64_t(Progress.sector) * 65535 / Progress.sectors));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const bool Good = !Refused && burn_drive_wrote_well(Drive);
    DrainLibraryMessages();
    return Good ? HweResOk : Failure;
}

void THweEngine::SetPolling(bool On) {
    polling_ = On;
    pollWake_.notify_all();
}

void THweEngine::PollLoop() {
    std::unique_lock Lock(pollMutex_);
    while (!quit_) {
        pollWake_.wait_for(Lock, std::chrono::seconds(1));
        if (quit_ || !polling_ || busy_)
            continue;
        // Read under the poll lock: a status read before another thread's report and compared
        // after it would report the media as it was before.
        const int32_t Status = MediaStatus();
        if (Status != lastStatus_)
            SendMedia(Status, Lock);
    }
}

}  // namespace hwe
