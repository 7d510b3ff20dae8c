#include "tests/gui/MainWindowTestSupport.h"

#include <gtest/gtest.h>

namespace orv::test {

bool TRecordingPrompts::Question(const std::string& Caption, const std::string& Text, TPromptIcon Icon) {
    Boxes.push_back({Caption, Text, Icon, true});
    if (Answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << Text;
        return false;
    }
    const bool A = Answers.front();
    Answers.pop_front();
    return A;
}

void TRecordingPrompts::Message(const std::string& Caption, const std::string& Text, TPromptIcon Icon) {
    Boxes.push_back({Caption, Text, Icon, false});
}

std::vector<std::string> TRecordingPrompts::OpenFiles(const std::string&, const std::string&, const std::string&) {
    ++OpenDialogs;
    if (Chosen.empty()) return {};
    auto R = Chosen.front();
    Chosen.pop_front();
    return R;
}

TWindowFixture::TWindowFixture() {
    TRegStorePaths P;
    P.UserFile = Dir.file("config/KVU/registry.reg");
    P.MachineFile = Dir.file("machine/registry.reg");
    Store = std::make_shared<TRegStore>(P);
    LogFolder = Dir.file("log");
}

std::unique_ptr<TFrm_TrevantoMain> TWindowFixture::Make(std::vector<std::string> Args, int Instance) {
    TMainWindowSetup S;
    S.Store = Store;
    S.LogFolder = LogFolder;
    S.Arguments = std::move(Args);
    S.InstanceIndex = Instance;
    S.LoadLibraries = LoadLibraries;
    S.Prompts = &Prompts;
    return std::make_unique<TFrm_TrevantoMain>(std::move(S));
}

std::string TWindowFixture::Value(const std::string& Name) const {
    const auto V = Store->ReadValue(TRegRoot::CurrentUser, "Software\\KVU\\Orvandel", Name);
    if (!V) return "";
    if (auto N = V->Number()) return std::to_string(static_cast<std::int32_t>(*N));
    return V->Text().value_or("");
}

}  // namespace orv::test
