/*
 * Runs lsdvd on a DVD-Video folder and reads its report line by line into title records, keeping a
 * stack of the named lists it is inside so that each key lands in the current title, audio stream
 * or subpicture.
 */
#include "tests/support/LsdvdReport.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/RunTool.h"

namespace orv::test {

namespace {

std::string Trim(const std::string& S) {
    // Strips leading blanks and trailing blanks and commas, so "  'en'," becomes "'en'", which
    // Unquote then turns into "en".
    const std::size_t A = S.find_first_not_of(" \t"), B = S.find_last_not_of(" \t,");
    return A == std::string::npos ? std::string() : S.substr(A, B - A + 1);
}

std::string Unquote(std::string S) {
    if (S.size() >= 2 && S.front() == '\'' && S.back() == '\'') S = S.substr(1, S.size() - 2);
    return Trim(S);
}

}  // namespace

std::vector<TLsdvdTitle> LsdvdTitlesOf(const std::string& Root, std::string* Error) {
    TToolOptions O;
    O.Err = TToolStream::Null;
    // Standard error is dropped; standard output stays captured, the default of TToolOptions.
    const TToolRun R = RunProgram({"lsdvd", "-x", "-Oy", Root}, O);
    std::vector<TLsdvdTitle> Titles;
    if (!R.Exited || R.ExitCode != 0) {
        if (Error) *Error = "lsdvd failed on " + Root;
        return Titles;
    }
    // The lists the reader stands in, innermost last.
    std::vector<std::string> Lists;
    std::istringstream In(R.Out);
    for (std::string Line; std::getline(In, Line);) {
        const std::string T = Trim(Line);
        if (T.empty()) continue;
        // Top is the innermost open list, "" at top level; a "{" starts a record only inside
        // track, audio or subp, and an audio or subpicture record joins the last title.
        const std::string Top = Lists.empty() ? std::string() : Lists.back();
        if (T == "{") {
            if (Top == "track") Titles.emplace_back();
            if (Top == "audio" && !Titles.empty()) Titles.back().Audio.emplace_back();
            if (Top == "subp" && !Titles.empty()) Titles.back().Subpictures.emplace_back();
            continue;
        }
        if (T == "]") {
            // A closing bracket ends the innermost list; a closing brace needs nothing, since the
            // next "{" starts the next record.
            if (!Lists.empty()) Lists.pop_back();
            continue;
        }
        const std::size_t Colon = T.find(" : ");
        if (Colon == std::string::npos) {
            // Inside a palette list the lines without " : " are its entries.
            if (Top == "palette" && !Titles.empty()) Titles.back().Palette.push_back(Unquote(T));
            continue;
        }
        const std::string Key = Unquote(T.substr(0, Colon));
        const std::string Value = Unquote(T.substr(Colon + 3));
        // A key whose value is "[" opens a list named by that key, so 'audio' : [ pushes "audio".
        if (Value == "[") {
            Lists.push_back(Key);
            continue;
        }
        // Keys met before the first track record have no title to go to and are ignored.
        if (Titles.empty()) continue;
        TLsdvdTitle& Title = Titles.back();
        if (Top == "track") {
            if (Key == "length") Title.Length = std::atof(Value.c_str());
            if (Key == "vts") Title.Vts = std::atoi(Value.c_str());
            if (Key == "fps") Title.Fps = std::atof(Value.c_str());
            if (Key == "format") Title.Format = Value;
            if (Key == "aspect") Title.Aspect = Value;
            if (Key == "width") Title.Width = std::atoi(Value.c_str());
            if (Key == "height") Title.Height = std::atoi(Value.c_str());
        } else if (Top == "audio" && !Title.Audio.empty()) {
            TLsdvdAudio& A = Title.Audio.back();
            if (Key == "langcode") A.LangCode = Value;
            if (Key == "format") A.Format = Value;
            if (Key == "frequency") A.Frequency = std::atoi(Value.c_str());
            if (Key == "quantization") A.Quantization = Value;
            if (Key == "channels") A.Channels = std::atoi(Value.c_str());
        } else if (Top == "subp" && !Title.Subpictures.empty()) {
            if (Key == "langcode") Title.Subpictures.back().LangCode = Value;
        }
    }
    return Titles;
}

}  // namespace orv::test
