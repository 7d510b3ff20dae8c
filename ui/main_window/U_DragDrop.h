// Files dropped from the desktop: the drop's list of URLs (text/uri-list) turned into the full
// paths of local files, in the order they were dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace orv {

// The local paths a text/uri-list names, in order: "file:" URLs without a host, with
// "localhost" or with LocalHost (this machine's name, compared without regard to case),
// percent-decoded; a line that is already an absolute path is kept as it is. Comment lines,
// other schemes, other hosts, relative names and names holding a zero byte are left out.
std::vector<std::string> ParseUriList(std::string_view Text, std::string_view LocalHost);
// The same with this machine's host name.
std::vector<std::string> ParseUriList(std::string_view Text);

// The local files of a drop (its text/uri-list); empty when it carries none.
std::vector<std::string> ReadDroppedFiles(const QMimeData& Data);

}  // namespace orv
