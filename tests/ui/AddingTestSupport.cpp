/*
 * Implements the adding-test helpers. Decoding libraries are loaded once per process. Ffmpeg runs
 * the command-line tool for fixtures, and MakeVideo builds a small clip through it. TAddingBench
 * builds a TFileAdder over its own members and routes the adder's log lines and callbacks into
 * vectors and counters, which the tests then read back through the query methods.
 */
#include "tests/ui/AddingTestSupport.h"

#include <stdexcept>

#include "components/U_ExtensionFilter_Known.h"
#include "engine/base/U_Format.h"
#include "engine/ffmpeg/U_AVFORMAT_50.h"
#include "engine/ffmpeg/U_IFODemux.h"
#include "tests/support/RunTool.h"

namespace orv::test {

bool LoadAvForAdding(std::string* Message) {
    static std::string Msg;
    // The lambda runs only on the first call. Later calls return the same result and message
    // without loading again. The title-set reader is registered only after a successful load.
    static const bool Loaded = [] {
        const bool Ok = LoadAvLibraries(Msg);
        if (Ok) RegisterIfoDemux();
        return Ok;
    }();
    if (Message) *Message = Msg;
    return Loaded;
}

void Ffmpeg(const std::vector<std::string>& Args) {
    std::vector<std::string> Argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    TToolOptions O;
    // A null standard input, together with "-nostdin", keeps ffmpeg from waiting on input.
    O.In = TToolStream::Null;
    const TToolRun R = RunProgram(Argv, O);
    if (!R.Exited || R.ExitCode != 0) throw std::runtime_error("ffmpeg failed: " + R.Err);
}

void MakeVideo(const std::string& Path, double Seconds) {
    // Both sources share this duration, so the sound is as long as the picture. For example, 1.0
    // becomes "1.000".
    const std::string D = Format("%.3f", {Seconds});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=" + D, "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000:duration=" + D, "-c:v", "mpeg4", "-c:a", "mp2", "-ac", "1", Path});
}

TAddingBench::TAddingBench() {
    FillMediaFilter(Media, Translate);
    FillSubtitleFilter(Subtitles, Translate);
    // The filters are filled before the adder is constructed with them. The logger keeps both the
    // format and its formatted text.
    Adder = std::make_unique<TFileAdder>(
        Project, Menu, Settings, Media, Subtitles, Prompts,
        [this](TObject*, TSeverity S, const std::string& Fmt, const TFmtArgs& Args) {
            Log.push_back(TLoggedLine{S, Fmt, Format(Fmt, Args)});
        },
        [this](const std::string& S) { return Translate(S); });
    Adder->OnLoadProject = [this](const std::string& Path) { LoadedProjects.push_back(Path); };
    Adder->OnBatchFinished = [this](bool AnyFailed) { Finished.push_back(AnyFailed); };
    Adder->OnTitlesChanged = [this] { ++TitlesChanged; };
    Adder->OnSubtitlesChanged = [this](int Title) { SubtitlesChanged.push_back(Title); };
}

int TAddingBench::CountLog(TSeverity Severity, const std::string& Part) const {
    int N = 0;
    for (const TLoggedLine& L : Log)
        if (L.Severity == Severity && L.Text.find(Part) != std::string::npos) ++N;
    return N;
}

std::string TAddingBench::LogText() const {
    std::string S;
    for (const TLoggedLine& L : Log) S += L.Text + "\n";
    return S;
}

std::vector<std::string> TAddingBench::TitleNames() const {
    std::vector<std::string> Names;
    for (int i = 0; i < Project.Count(); ++i) Names.push_back(Project.GetItem(i).friendly_name);
    return Names;
}

}  // namespace orv::test
