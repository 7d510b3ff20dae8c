// Helpers of the project-file tests: the sample projects the golden files were written
// for, the golden files themselves, real files for a project to name, and prompts that
// record the message boxes.
#pragma once

#include <string>
#include <vector>

#include "engine/project/U_VTHelper.h"
#include "ui/project_file/F_TrevantoMain_ProjectFile.h"

namespace orv::test {

// golden/<Name> beside this source file, as bytes.
std::string GoldenBytes(const std::string& Name);
std::string GoldenPath(const std::string& Name);

// The project of golden/nonascii.Orvdoc with its film in Dir (ends with '/'): one title
// named in accented letters, a file name with blanks, a dash and CJK characters.
void BuildNonAsciiProject(TVideo_segments_collection& Project, TMenuStorage& Menu, const std::string& Dir);
// The project of golden/titles.Orvdoc with its files in Dir: two titles with split
// parts, streams, chapters, an SRT file that holds the default subtitle, an SSA file with
// two streams and two styles, and changed menu settings.
void BuildTitlesProject(TVideo_segments_collection& Project, TMenuStorage& Menu, const std::string& Dir);
// Makes every file the titles project names in Dir, with the recorded sizes (the media
// sparse, the subtitle files readable).
void MakeTitlesProjectFiles(const std::string& Dir);
// A file of Size bytes (sparse).
void MakeSizedFile(const std::string& Path, std::int64_t Size);

class TRecordingPrompts : public TProjectFilePrompts {
public:
    void ShowWarning(const std::string& Text) override { Warnings.push_back(Text); }
    std::vector<std::string> Warnings;
};

// Runs xmllint --noout on a file: its exit code, or -1 when it cannot run.
int XmlLint(const std::string& Path, std::string* Errors = nullptr);

}  // namespace orv::test
