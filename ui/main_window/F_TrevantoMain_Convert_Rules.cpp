// The convert action's rules without driver or window.
#include "ui/main_window/F_TrevantoMain_Convert_Rules.h"

#include "components/U_SizeText.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"
#include "engine/files/U_UnicodeUtils.h"
#include "engine/base/Various_utils.h"

namespace orv {

namespace {

namespace fs = std::filesystem;

// The absolute, lexically normal form without a trailing separator; empty for an empty path.
fs::path Normal(const std::string& Path) {
    // An empty path, or one that fs::absolute fails on, gives an empty result, which callers treat
    // as unusable. Trailing '/' characters are stripped, but a lone "/" stays.
    if (Path.empty()) return {};
    std::error_code Ec;
    fs::path A = fs::absolute(fs::path(Path), Ec);
    if (Ec) return {};
    std::string S = A.lexically_normal().string();
    while (S.size() > 1 && S.back() == '/') S.pop_back();
    return fs::path(S);
}

// Symbolic links resolved as far as the path exists.
fs::path Resolved(const fs::path& Path) {
    if (Path.empty()) return {};
    std::error_code Ec;
    // weakly_canonical resolves links through the part of the path that exists. On an error the
    // path is returned as it was written.
    const fs::path R = fs::weakly_canonical(Path, Ec);
    if (Ec) return Path;
    std::string S = R.string();
    while (S.size() > 1 && S.back() == '/') S.pop_back();
    return fs::path(S);
}

// Only the parts after the root are counted, and empty parts are skipped: "/" gives 0 and
// "/home/u" gives 2.
int ComponentCount(const fs::path& Path) {
    int N = 0;
    for (const fs::path& Part : Path.relative_path())
        if (!Part.empty()) ++N;
    return N;
}

// Outer is Inner or one of the folders above it.
bool Holds(const fs::path& Outer, const fs::path& Inner) {
    // Each part of Outer must equal the part of Inner at the same place. For example, Outer
    // "/home" and Inner "/home/u" give true, while Outer "/home/u" and Inner "/home" give false.
    auto O = Outer.begin(), I = Inner.begin();
    for (; O != Outer.end(); ++O, ++I) {
        if (O->empty()) continue;
        if (I == Inner.end() || *O != *I) return false;
    }
    return true;
}

}  // namespace

std::string ConvertOutputName(const std::string& FirstFile) {
    // Trailing dots are removed after trimming, so a name such as "Film..." becomes "Film".
    std::string Name = TrimBlanks(UniExtractFileNameNoExt(FirstFile));
    while (!Name.empty() && Name.back() == '.') Name.pop_back();
    if (Name.empty()) return FallbackOutputName;
    return Name;
}

bool SafeToEraseFolder(const std::string& Folder, const std::string& WorkingFolder, const std::string& HomeFolder) {
    const fs::path Lexical = Normal(Folder);
    // A path that could not be normalised is never erased.
    if (Lexical.empty()) return false;
    const fs::path Real = Resolved(Lexical);
    // The root and single-part folders such as "/home" are refused, both as written and after
    // links are resolved. So a link at "/data/x" that points to "/mnt" is refused too.
    if (ComponentCount(Lexical) < 2 || ComponentCount(Real) < 2) return false;
    std::vector<fs::path> Protected;
    // Each protected folder is kept both as written and resolved; an empty setting adds nothing.
    for (const std::string& P : {WorkingFolder, HomeFolder}) {
        const fs::path N = Normal(P);
        if (N.empty()) continue;
        Protected.push_back(N);
        Protected.push_back(Resolved(N));
    }
    for (const fs::path& P : Protected)
        if (Holds(Lexical, P) || Holds(Real, P)) return false;
    return true;
}

bool PathInsideFolder(const std::string& Path, const std::string& Folder) {
    const fs::path P = Normal(Path), F = Normal(Folder);
    if (P.empty() || F.empty()) return false;
    // The two paths are compared either both as written or both resolved, never one of each.
    return Holds(F, P) || Holds(Resolved(F), Resolved(P));
}

TThreadPriority ConversionPriority(int Requested, TThreadPriority Setting) {
    // A requested 1 to 7 becomes enum value 0 to 6.
    if (Requested >= 1 && Requested <= 7) return static_cast<TThreadPriority>(Requested - 1);
    return Setting;
}

int ProgressValue(std::int64_t Done, std::int64_t Total) {
    // For example, Done 1 of Total 8 gives 0.125 × 65536 = 8192. Done equal to Total gives 65536,
    // which is clamped to 65535.
    if (Total <= 0 || Done <= 0) return 0;
    const float V = static_cast<float>(Done) / static_cast<float>(Total) * static_cast<float>(ProgressRange);
    return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(V), 0, ProgressMax));
}

// For example, 32768 gives 50.0.
double ProgressPercent(int Value) { return static_cast<double>(Value) * 100.0 / ProgressRange; }

std::string ProgressCaption(int Value) {
    return Format("%s - %2.1f%%", {std::string(ConvertAppTitle), ProgressPercent(Value)});
}

std::string ProgressTrayHint(int Value, const std::string& ProjectName, const TTranslate& Translate) {
    return Format(Tr(Translate, "%s - Building DVD, %2.1f%% completed"), {ProjectName, ProgressPercent(Value)});
}

std::string FormatElapsed(TDateTime Span) {
    // For example, 0.0625 days is 5400 seconds, shown as "01:30:00". Hours do not wrap: 90000
    // seconds is "25:00:00".
    std::int64_t Seconds = RoundHalfEven(Span * 86400.0);
    if (Seconds < 0) Seconds = 0;
    return Format("%.2d:%.2d:%.2d", {Seconds / 3600, (Seconds / 60) % 60, Seconds % 60});
}

std::string MediaWordOf(std::int32_t TargetMb) {
    // Below 680 is CD, 680 to 4450 is DVD5, 4451 to 8150 is DVD9, and above 8150 is Blu Ray.
    if (TargetMb < 680) return "CD";
    if (TargetMb <= 4450) return "DVD5";
    if (TargetMb > 8150) return "Blu Ray";
    return "DVD9";
}

TBuiltSizeLine BuiltFolderSizeLine(std::int64_t TotalBytes, std::int32_t TargetMb, const TTranslate& Translate,
                                   std::string_view DecimalPoint) {
    // The product is taken in 64 bits; 4450 MB alone is 4666163200 bytes, more than int32 can
    // hold.
    const std::int64_t Target = static_cast<std::int64_t>(TargetMb) * BytesPerMb;
    const std::int64_t Overflow = TotalBytes - Target;
    const std::string TargetText =
        Tr(Translate, MediaWordOf(TargetMb)) + " " + MegaBytesText(Target, Translate, DecimalPoint);
    // A target of 0 would divide by nothing: no occupation can be given.
    const double Occupation = Target > 0 ? static_cast<double>(TotalBytes) * 100.0 / static_cast<double>(Target) : 0.0;
    TBuiltSizeLine L;
    // A folder exactly at the target still gets the information line.
    if (Overflow <= 0) {
        L.Severity = EVT_INFO;
        L.Text = Format(Tr(Translate, "Total size in built folder %s, Target size %s, Occupation %.2f%%"),
                        {MegaBytesText(TotalBytes, Translate, DecimalPoint), TargetText, Occupation});
    } else {
        L.Severity = EVT_WARNING;
        L.Text = Format(Tr(Translate, "Total size in built folder %s, Target size %s (Overflow %s), Occupation %.2f%%"),
                        {MegaBytesText(TotalBytes, Translate, DecimalPoint), TargetText,
                         MegaBytesText(Overflow, Translate, DecimalPoint), Occupation});
    }
    return L;
}

std::int64_t FolderBytes(const std::string& Folder) {
    std::int64_t Total = 0;
    std::error_code Ec;
    // An error when opening the folder leaves the total at 0. An error while iterating stops the
    // walk and returns what was summed so far.
    fs::recursive_directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Ec), End;
    for (; !Ec && It != End; It.increment(Ec)) {
        std::error_code E;
        // symlink_status looks at a link itself, so links and everything they point to are left
        // out. A file whose size cannot be read is skipped.
        if (It->symlink_status(E).type() != fs::file_type::regular) continue;
        const std::uintmax_t Size = It->file_size(E);
        if (!E) Total += static_cast<std::int64_t>(Size);
    }
    return Total;
}

}  // namespace orv
