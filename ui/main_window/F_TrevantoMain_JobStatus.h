// The job status other programs read ("Completion_Status", "Dvd_Folder"). Every instance
// writes it under the program's key, as before, so that value always tells the last job of any
// instance; each instance writes the same values again below its own sub-key "Instance<N>"
// (N its instance index, the number its notifications carry), so that the status of one
// instance's own job is never overwritten by another instance.
#pragma once

#include <memory>
#include <string>

#include "components/C_ParamHolder.h"

namespace orv {

// The sub-key of instance Index below the program's key: "Instance0", "Instance1", ...
std::string InstanceStatusKey(int Index);

class TJobStatusHolder : public TParamHolder {
public:
    // Opens Key and Key\Instance<Index> of the current user in Store.
    TJobStatusHolder(std::shared_ptr<TRegStore> Store, const std::string& Key, int InstanceIndex);
    // Writes Name into both keys; the result is the shared key's.
    bool WriteString(const std::string& Name, const std::string& Text) override;

private:
    TParamHolder Own_;
};

}  // namespace orv
