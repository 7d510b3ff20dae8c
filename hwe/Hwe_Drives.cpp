/*
 * Finds the optical drives by listing /dev/sr<digits> entries, sorting them by number and naming
 * each from its sysfs vendor and model, and builds "stdio:" pseudo-drives over image files. Other
 * helpers map such an address back to its file, class the file as a medium with lstat, test path
 * containment after canonicalising, hand out letters in vector order, and move the tray or read
 * drive status by opening the device with O_NONBLOCK for one ioctl call.
 */
#include "hwe/Hwe_Drives.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hwe {
namespace fs = std::filesystem;

namespace {

// Only the first line counts; a missing file gives "" because getline fails on an unopened stream.
std::string ReadSysText(const fs::path& Path) {
    std::ifstream In(Path);
    std::string Text;
    std::getline(In, Text);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\n' || Text.back() == '\t'))
        Text.pop_back();
    return Text;
}

}  // namespace

std::vector<TDrive> ScanOpticalDrives() {
    std::vector<std::pair<int, std::string>> Found;
    std::error_code Ec;
    for (const auto& Entry : fs::directory_iterator("/dev", Ec)) {
        const std::string Name = Entry.path().filename().string();
        // "sr0" and "sr12" pass; "sr" and "sr0a" are skipped.
        if (Name.size() < 3 || Name.compare(0, 2, "sr") != 0 ||
            !std::all_of(Name.begin() + 2, Name.end(), [](char C) { return C >= '0' && C <= '9'; }))
            continue;
        Found.emplace_back(std::atoi(Name.c_str() + 2), Name);
    }
    // Pairs sort by number first, so sr10 comes after sr2, not between sr1 and sr2 as a name sort
    // would put it.
    std::sort(Found.begin(), Found.end());
    std::vector<TDrive> Drives;
    for (const auto& [Number, Name] : Found) {
        TDrive D;
        D.Address = "/dev/" + Name;
        const fs::path Sys = fs::path("/sys/block") / Name / "device";
        std::string Label = ReadSysText(Sys / "vendor");
        const std::string Model = ReadSysText(Sys / "model");
        // Vendor "ACME" and model "DVD" give "ACME DVD"; when both are empty, the device path is
        // the name.
        if (!Model.empty())
            Label += (Label.empty() ? "" : " ") + Model;
        D.Name = Label.empty() ? D.Address : Label;
        Drives.push_back(std::move(D));
    }
    return Drives;
}

TDrive PseudoDrive(const std::string& Path) {
    TDrive D;
    D.Pseudo = true;
    // rfind at position 0 is a prefix test; substr(6) drops the six characters of "stdio:".
    D.Address = Path.rfind("stdio:", 0) == 0 ? Path : "stdio:" + Path;
    D.Name = "Image file " + D.Address.substr(6);
    return D;
}

std::string ImageFileOf(const TDrive& Drive) {
    return Drive.Address.rfind("stdio:", 0) == 0 ? Drive.Address.substr(6) : Drive.Address;
}

int ImageFileStatus(const std::string& Path) {
    struct stat St {};
    if (::lstat(Path.c_str(), &St) != 0)
        return 0;
    // lstat does not follow the link, so a link counts as holding data whatever it points to.
    if (S_ISLNK(St.st_mode))
        return 2;
    if (!S_ISREG(St.st_mode))
        return 4;
    return St.st_size > 0 ? 2 : 0;
}

bool PathInside(const std::string& Path, const std::string& Folder) {
    std::error_code Ec;
    const fs::path P = fs::weakly_canonical(fs::absolute(Path, Ec), Ec);
    if (Ec)
        return false;
    const fs::path F = fs::weakly_canonical(fs::absolute(Folder, Ec), Ec);
    if (Ec || F.empty())
        return false;
    // Compared part by part, so "/a/bc" is not inside "/a/b", as a string prefix test would claim.
    auto Pi = P.begin();
    for (const auto& Part : F) {
        if (Part.empty())
            continue;  // the trailing "/" of a folder name
        if (Pi == P.end() || *Pi != Part)
            return false;
        ++Pi;
    }
    return true;
}

void AssignLetters(std::vector<TDrive>& Drives) {
    char Letter = 'D';
    // D to Z gives 23 letters; after 'Z' the counter becomes '[', so the 24th drive and later ones
    // get 0.
    for (auto& D : Drives)
        D.Letter = Letter <= 'Z' ? Letter++ : 0;
}

bool TrayControl(const TDrive& Drive, TTrayOp Op) {
    if (Drive.Pseudo)
        return false;
    const int Fd = ::open(Drive.Address.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return false;
    int Rc = -1;
    switch (Op) {
    case TTrayOp::Eject:
        ::ioctl(Fd, CDROM_LOCKDOOR, 0);
        Rc = ::ioctl(Fd, CDROMEJECT, 0);
        break;
    case TTrayOp::Close: Rc = ::ioctl(Fd, CDROMCLOSETRAY, 0); break;
    case TTrayOp::Lock: Rc = ::ioctl(Fd, CDROM_LOCKDOOR, 1); break;
    case TTrayOp::Unlock: Rc = ::ioctl(Fd, CDROM_LOCKDOOR, 0); break;
    }
    ::close(Fd);
    return Rc >= 0;
}

int DriveStatus(const TDrive& Drive) {
    if (Drive.Pseudo) {
        struct stat St {};
        // Skips the six characters of "stdio:"; unlike ImageFileStatus, stat follows links.
        return ::stat(Drive.Address.c_str() + 6, &St) == 0 ? CDS_DISC_OK : CDS_NO_DISC;
    }
    const int Fd = ::open(Drive.Address.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0)
        return CDS_NO_INFO;
    const int Rc = ::ioctl(Fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(Fd);
    return Rc < 0 ? CDS_NO_INFO : Rc;
}

}  // namespace hwe
