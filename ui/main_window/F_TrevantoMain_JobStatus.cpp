/*
 * Builds the per-instance sub-key name and a holder whose writes go both to the program's key and,
 * through Own_, to that instance's sub-key.
 */
#include "ui/main_window/F_TrevantoMain_JobStatus.h"

namespace orv {

// For example, Index 2 gives "Instance2".
std::string InstanceStatusKey(int Index) { return "Instance" + std::to_string(Index); }

TJobStatusHolder::TJobStatusHolder(std::shared_ptr<TRegStore> Store, const std::string& Key, int InstanceIndex)
    : TParamHolder(Store), Own_(Store) {
    SetBaseKey(Key);
    SetActive(true);
    Own_.SetBaseKey(Key);
    Own_.SetSubKey(InstanceStatusKey(InstanceIndex));
    Own_.SetActive(true);
}

bool TJobStatusHolder::WriteString(const std::string& Name, const std::string& Text) {
    const bool Written = TParamHolder::WriteString(Name, Text);
    // This write's result is dropped, so a failure under the sub-key is never reported.
    Own_.WriteString(Name, Text);
    return Written;
}

}  // namespace orv
