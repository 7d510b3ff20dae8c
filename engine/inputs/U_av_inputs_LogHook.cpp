// The decoding library's log hook and the debugger output it writes to.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/inputs/U_av_inputs.h"
#include "engine/base/U_PrintableText.h"

namespace orv {

namespace {

constexpr int HookBufferSize = 32768;

std::mutex SinkLock;
TDebugOutputSink Sink;
std::atomic<bool> SinkSet{false};
std::atomic<TLibraryLogRoute> Route{nullptr};
const bool EnvironmentOutput = std::getenv("ORV_DEBUG_OUTPUT") != nullptr;

// One message buffer per thread: decoders log from their own threads.
thread_local char HookBuffer[HookBufferSize];
thread_local int HookPrintPrefix = 1;

void LibraryLogHook(void* Context, int Level, const char* Fmt, va_list Args) {
    // Nothing is formatted for a message that goes nowhere.
    if (Level > AvUtil.av_log_get_level() || !Fmt || !*Fmt || !DebugOutputActive()) return;
    va_list copy;
    va_copy(copy, Args);
    HookBuffer[0] = 0;
    int n = AvUtil.av_log_format_line2(Context, Level, Fmt, copy, HookBuffer, HookBufferSize, &HookPrintPrefix);
    va_end(copy);
    if (n <= 0 || !HookBuffer[0]) return;
    DebugOutput(HookBuffer);
}

}  // namespace

void SetDebugOutputSink(TDebugOutputSink NewSink) {
    std::lock_guard<std::mutex> g(SinkLock);
    Sink = std::move(NewSink);
    SinkSet = static_cast<bool>(Sink);
}

bool DebugOutputActive() { return SinkSet || EnvironmentOutput; }

void DebugOutput(std::string_view Text) {
    if (SinkSet) {
        std::lock_guard<std::mutex> g(SinkLock);
        if (Sink) {
            Sink(Text);
            return;
        }
    }
    if (EnvironmentOutput) {
        const std::string Shown = PrintableText(Text);
        std::fwrite(Shown.data(), 1, Shown.size(), stderr);
    }
}

void SetLibraryLogRoute(TLibraryLogRoute NewRoute) { Route = NewRoute; }

TLibraryLogRoute LibraryLogRoute() { return Route.load(); }

void TAv_input_file::SetLibraryLogging(bool On) {
    if (!AvUtilLoaded()) return;
    const TLibraryLogRoute R = Route.load();
    if (On) {
        AvUtil.av_log_set_callback(R ? R : &LibraryLogHook);
        AvUtil.av_log_set_level(AV_LOG_DEBUG);
    } else {
        // A route belongs to a running conversion and stays in place.
        AvUtil.av_log_set_callback(R);
        AvUtil.av_log_set_level(AV_LOG_INFO);
    }
}

}  // namespace orv
