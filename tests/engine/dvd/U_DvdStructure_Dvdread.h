// libdvdread's view of a VIDEO_TS folder: the video manager and every title
// set opened with ifoOpen, with everything libdvdread complained about.
#pragma once

#if __has_include(<dvdread/ifo_read.h>)

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

// Defined only when libdvdread's headers are found, so the test file, which includes this header
// in every build, can leave its tests out otherwise.
#define ORV_HAVE_DVDREAD 1

namespace orv::structtest {

// Owns one reader handle and the IFO handles opened from it. Copying is deleted because two copies
// would close the same handles twice.
class TDvdreadView {
public:
    // Stderr is captured around the opening, so messages printed directly rather than through the
    // logger also reach Complaints. If DVDOpen2 fails, nothing else opens and AllOpen reports
    // false. A failed ifoOpen is still pushed as null, keeping index n - 1 for title set n.
    TDvdreadView(const std::string& Root, int TitleSets) {
        testing::internal::CaptureStderr();
        Dvd_ = DVDOpen2(&Log_, &Logger_, Root.c_str());
        if (Dvd_) {
            Vmg_ = ifoOpen(Dvd_, 0);
            for (int n = 1; n <= TitleSets; ++n) Vts_.push_back(ifoOpen(Dvd_, n));
        }
        Stderr_ = testing::internal::GetCapturedStderr();
    }
    ~TDvdreadView() {
        // Title sets first, then the manager, then the reader they were read from.
        for (ifo_handle_t* V : Vts_)
            if (V) ifoClose(V);
        if (Vmg_) ifoClose(Vmg_);
        if (Dvd_) DVDClose(Dvd_);
    }
    TDvdreadView(const TDvdreadView&) = delete;
    TDvdreadView& operator=(const TDvdreadView&) = delete;

    ifo_handle_t* Vmg() const { return Vmg_; }
    // Title set n, from 1.
    ifo_handle_t* Vts(int n) const {
        // Any n outside 1 to TitleSets gives null, as does a set that failed to open.
        return n >= 1 && n <= static_cast<int>(Vts_.size()) ? Vts_[static_cast<std::size_t>(n - 1)] : nullptr;
    }
    bool AllOpen() const {
        if (!Vmg_) return false;
        for (ifo_handle_t* V : Vts_)
            if (!V) return false;
        return true;
    }
    std::string Complaints() const { return Log_ + Stderr_; }

private:
    // Messages about this machine (no CSS library, no device) are left out.
    static void Collect(void* Priv, dvd_logger_level_t, const char* Fmt, va_list Args) {
        char Buf[1024];
        std::vsnprintf(Buf, sizeof Buf, Fmt, Args);
        const std::string Msg = Buf;
        if (Msg.find("Encrypted DVD support unavailable") != std::string::npos ||
            Msg.find("Couldn't find device name") != std::string::npos)
            return;
        // Priv is &Log_, handed to DVDOpen2 together with this callback; messages longer than the
        // buffer arrive cut off.
        static_cast<std::string*>(Priv)->append(Msg).append("\n");
    }

    std::string Log_, Stderr_;
    dvd_logger_cb Logger_{Collect};
    dvd_reader_t* Dvd_ = nullptr;
    ifo_handle_t* Vmg_ = nullptr;
    std::vector<ifo_handle_t*> Vts_;
};

}  // namespace orv::structtest

#endif
