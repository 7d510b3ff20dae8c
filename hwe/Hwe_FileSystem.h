// The file system at the start of a medium, found from its descriptors: an ISO 9660 primary
// volume descriptor ("CD001") or a UDF volume recognition sequence ("BEA01", "NSR02", "NSR03",
// "TEA01") from sector 16 on. A rewritable medium that holds one holds a user's data, although
// libburn reports it as blank.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace hwe {

struct TFileSystem {
    bool Found = false;
    std::string Volume;       // the volume name ("" when it has none or it cannot be read)
    std::uint64_t Bytes = 0;  // the size the file system claims (0 when unknown)
};

// Reads Count 2048-byte sectors from Sector on into *Data; false (or fewer bytes) when they
// cannot be read.
using TSectorReader = std::function<bool(std::int64_t Sector, int Count, std::string* Data)>;

TFileSystem FindFileSystem(const TSectorReader& Read);

}  // namespace hwe
