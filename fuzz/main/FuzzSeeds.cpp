// fuzz_seeds: writes the starting corpora of the fuzz targets (fuzz/FuzzSeeds.h).
//
//   fuzz_seeds CORPUS DVDSOURCE MEDIA...
//   fuzz_seeds --targets
//
// Exit code 0 when every target got at least one seed. --targets lists each target's
// name and largest input, one per line.
#include <iostream>
#include <string>
#include <vector>

#include "fuzz/FuzzSeeds.h"
#include "fuzz/FuzzTargets.h"

int main(int Argc, char** Argv) {
    if (Argc == 2 && std::string(Argv[1]) == "--targets") {
        for (const orv::fuzz::TTarget& T : orv::fuzz::Targets()) std::cout << T.Name << " " << T.MaxLen << "\n";
        return 0;
    }
    if (Argc < 4) {
        std::cerr << "usage: fuzz_seeds CORPUS DVDSOURCE MEDIA...\n       fuzz_seeds --targets\n";
        return 2;
    }
    const std::vector<std::string> Media(Argv + 3, Argv + Argc);
    const std::vector<std::string> Missing = orv::fuzz::WriteSeeds(Argv[1], Argv[2], Media);
    for (const std::string& Name : Missing) std::cerr << "fuzz_seeds: no seeds for " << Name << "\n";
    return Missing.empty() ? 0 : 1;
}
