// File helpers of the logger: whole-file writes that other instances cannot interleave.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orv {

// The lines joined, each ended by CR LF.
std::string JoinLogLines(const std::vector<std::string>& Lines);
// Splits at LF, dropping a CR before it; a last empty piece is not a line.
std::vector<std::string> SplitLogLines(const std::string& Text);

// Under an exclusive lock of the file (flock), hands its present content ("" when it did not
// exist) to Make and replaces the content by Make's result. False when the file cannot be
// opened, locked or written.
bool LockedRewrite(const std::string& Path, const std::function<std::string(const std::string& Old)>& Make);

// Writes Bytes to Path through a temporary file renamed into place.
bool WriteFileReplacing(const std::string& Path, const std::string& Bytes);

}  // namespace orv
