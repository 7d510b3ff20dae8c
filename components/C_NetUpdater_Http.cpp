// One HTTP GET over libcurl's multi interface, so that a stop is seen at once.
#include <curl/curl.h>

#include <mutex>

#include "components/C_NetUpdater.h"
#include "engine/base/Various_utils.h"

namespace orv {

namespace {

// Shared by every THttpFetch, so curl_global_init runs once in the process, whichever instance is
// built first.
std::once_flag CurlInit;

// Handed to both callbacks through WRITEDATA and HEADERDATA; Reply points at the reply being
// filled and lives only for one Get call.
struct TTransfer {
    THttpReply* Reply = nullptr;
    std::size_t MaxBody = 0;
    bool TooLarge = false;
};

// A body of exactly MaxBody bytes passes. With MaxBody 1000, 900 bytes held and a 200-byte chunk,
// 1100 > 1000 sets TooLarge, and returning 0 makes libcurl fail the transfer with a write error.
std::size_t OnBody(char* Data, std::size_t Size, std::size_t N, void* User) {
    auto* T = static_cast<TTransfer*>(User);
    const std::size_t Bytes = Size * N;
    if (T->Reply->Body.size() + Bytes > T->MaxBody) {
        T->TooLarge = true;
        return 0;  // ends the transfer
    }
    T->Reply->Body.append(Data, Bytes);
    return Bytes;
}

// Strips CR and LF so the stored status text has no line ending; returning Bytes lets libcurl go
// on with the next header line.
std::size_t OnHeader(char* Data, std::size_t Size, std::size_t N, void* User) {
    auto* T = static_cast<TTransfer*>(User);
    const std::size_t Bytes = Size * N;
    std::string Line(Data, Bytes);
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == '\n')) Line.pop_back();
    // Each status line (an interim reply comes first) starts a new reply.
    if (Line.compare(0, 5, "HTTP/") == 0) T->Reply->StatusText = Line;
    return Bytes;
}

}  // namespace

// One multi handle per fetcher, reused by each Get; it stays null when curl_multi_init fails,
// which Get then reports.
struct THttpFetch::TImpl {
    CURLM* Multi = nullptr;
};

THttpFetch::THttpFetch() : Impl_(std::make_unique<TImpl>()) {
    std::call_once(CurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Impl_->Multi = curl_multi_init();
}

THttpFetch::~THttpFetch() {
    if (Impl_->Multi) curl_multi_cleanup(Impl_->Multi);
}

// Makes a curl_multi_poll in progress return early, so a Get waiting on another thread sees Stop
// at once instead of after its 100 ms wait.
void THttpFetch::Wake() {
    if (Impl_->Multi) curl_multi_wakeup(Impl_->Multi);
}

THttpReply THttpFetch::Get(const std::string& Url, const THttpLimits& Limits, const std::atomic<bool>& Stop) {
    THttpReply Reply;
    if (!Impl_->Multi) {
        Reply.Error = "The HTTP client could not be started";
        return Reply;
    }
    // Only the scheme check ignores case; libcurl gets the URL unchanged.
    const std::string Lower = LowerAscii(Url);
    if (Lower.compare(0, 7, "http://") != 0 && Lower.compare(0, 8, "https://") != 0) {
        Reply.Error = "Only http and https addresses are fetched";
        return Reply;
    }
    CURL* E = curl_easy_init();
    if (!E) {
        Reply.Error = "The HTTP client could not be started";
        return Reply;
    }
    TTransfer T{&Reply, Limits.MaxBody, false};
    char ErrorBuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(E, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(E, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 3xx answer ends as a successful reply carrying that status.
    curl_easy_setopt(E, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT_MS, Limits.ConnectTimeoutMs);
    curl_easy_setopt(E, CURLOPT_TIMEOUT_MS, Limits.TotalTimeoutMs);
    curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(E, CURLOPT_USERAGENT, "Orvandel update check");
    curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(E, CURLOPT_WRITEDATA, &T);
    curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(E, CURLOPT_HEADERDATA, &T);
    curl_easy_setopt(E, CURLOPT_ERRORBUFFER, ErrorBuf);
    // The cookie engine stays off: no CURLOPT_COOKIEFILE, no Cookie header.

    curl_multi_add_handle(Impl_->Multi, E);
    int Running = 1;
    bool Stopped = false;
    // Stop is read before each step, and each poll waits at most 100 ms, so a stop is noticed
    // within one wait, or at once after Wake.
    while (Running) {
        if (Stop) {
            Stopped = true;
            break;
        }
        if (curl_multi_perform(Impl_->Multi, &Running) != CURLM_OK) break;
        if (!Running) break;
        curl_multi_poll(Impl_->Multi, nullptr, 0, 100, nullptr);
    }
    // Stays the result when the loop was stopped or ended without a done message for this handle,
    // e.g. after a multi error.
    CURLcode Result = CURLE_ABORTED_BY_CALLBACK;
    if (!Stopped) {
        int Left = 0;
        while (CURLMsg* M = curl_multi_info_read(Impl_->Multi, &Left))
            if (M->msg == CURLMSG_DONE && M->easy_handle == E) Result = M->data.result;
    }
    long Code = 0;
    // Read before the handle is freed; it stays 0 when no reply arrived.
    curl_easy_getinfo(E, CURLINFO_RESPONSE_CODE, &Code);
    curl_multi_remove_handle(Impl_->Multi, E);
    curl_easy_cleanup(E);

    if (Stopped) {
        Reply.Error = "Stopped";
    } else if (Result == CURLE_OK) {
        Reply.Ok = true;
        Reply.Status = static_cast<int>(Code);
        // With no status line seen, the text is built from the code, e.g. "HTTP 200".
        if (Reply.StatusText.empty()) Reply.StatusText = "HTTP " + std::to_string(Code);
    } else if (T.TooLarge) {
        Reply.Error = "The reply is larger than " + std::to_string(Limits.MaxBody) + " bytes";
    } else {
        Reply.Error = ErrorBuf[0] ? std::string(ErrorBuf) : std::string(curl_easy_strerror(Result));
    }
    // A failed or stopped fetch never hands back the part of the body received before it ended.
    if (!Reply.Ok) Reply.Body.clear();
    return Reply;
}

}  // namespace orv
