// The threads of a conversion run. The worker names itself after its kernel id; every thread
// started from it (the converting and encoding threads, the slice threads, the codec
// library's own threads) starts with that name, so all of them can be found again, for
// instance to change their priority while the run goes on.
#pragma once

#include <string>
#include <vector>

namespace orv {

// "orvconv-" and the worker's kernel id (at most 15 characters, the limit of a thread name).
std::string RunThreadName(int WorkerTid);
// Gives the calling thread Name (cut to 15 bytes).
void NameCallingThread(const std::string& Name);
// Kernel ids of this process's threads named Name.
std::vector<int> ThreadsNamed(const std::string& Name);

}  // namespace orv
