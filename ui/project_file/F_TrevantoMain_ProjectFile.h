// Saving and loading a project (the titles and the menu settings) as a ".Orvdoc" file:
// the element tree, the version checks, the 64-title limit, the check of the input files and
// the re-reading of subtitle files after loading, with their messages. The main window's
// Save/Load actions call TProjectFile; message boxes and the string table come through
// TProjectFilePrompts, so the steps run and are tested without a window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/U_LogConsts.h"
#include "engine/project/U_VTHelper.h"

namespace orv {

inline constexpr const char* ProjectFileExtension = ".Orvdoc";
inline constexpr const char* ProjectRootName = "Orvandel";
inline constexpr const char* ProjectAppName = "Orvandel";
// Files older than this are refused; every file is written with it as "AppMinVersion".
inline constexpr const char* ProjectMinVersion = "2.0.0.95";
// The program's file version, written as "AppVersion".
inline constexpr const char* ProgramFileVersion = "2.1.0.110";
inline constexpr int MaxProjectTitles = 64;

// What the project file needs from the window: message boxes and translations.
class TProjectFilePrompts {
public:
    virtual ~TProjectFilePrompts() = default;
    // The text in the user's language (a format is translated before it is filled in).
    virtual std::string Translate(const std::string& Text) { return Text; }
    // A message box with the warning icon.
    virtual void ShowWarning(const std::string& Text) = 0;
};

// The bytes of a project file for the project and the menu settings.
std::string ProjectFileBytes(const TVideo_segments_collection& Project, const TMenuStorage& Menu,
                             const std::string& Version = ProgramFileVersion);

struct TXmlElement;

// A parsed project file, read without any check of versions or files.
class TProjectDocument {
public:
    // Throws EXmlError when Bytes are not a document the reader accepts.
    explicit TProjectDocument(std::string_view Bytes);
    ~TProjectDocument();

    bool RootMatches() const;  // the root element is named "Orvandel"
    std::string AppName() const;
    std::string AppVersion() const;
    // Reads "menu" into Menu and "segments" into Project (elements that are missing leave
    // their properties as they are). Throws EPropertyStoreError; the models may then hold
    // part of the file.
    void ReadInto(TVideo_segments_collection& Project, TMenuStorage& Menu) const;

private:
    std::unique_ptr<TXmlElement> Root_;
};

class TProjectFile : public TLoggingObject {
public:
    TProjectFile(TVideo_segments_collection& Project, TMenuStorage& Menu, TProjectFilePrompts& Prompts)
        : Project_(Project), Menu_(Menu), Prompts_(Prompts) {}

    // Saves the project under ChosenName with its extension replaced by ".Orvdoc" and makes
    // that file's name the project's name and the file its project file. The file is
    // written under a temporary name and renamed over the old one only when complete. False
    // when the project has no title or the file cannot be written (the project is then
    // unchanged).
    bool Save(const std::string& ChosenName);
    // Replaces the project by the file's titles and overwrites the menu settings element
    // by element. A file that is refused (not a project, too old, damaged) leaves both as
    // they were. The file becomes the project file of the titles loaded. True when at least
    // one title is left.
    bool Load(const std::string& Path);

    // The running program's version, compared with a file's "AppVersion".
    std::string ProgramVersion = ProgramFileVersion;
    // The subtitle language (Stt_default_language) external subtitle files are read with.
    std::string SubtitleLanguage;
    // Called when a load is about to destroy the titles (the tree lets go of them), and
    // after it replaced them (the tree sets its root node count).
    std::function<void()> OnProjectReplacing;
    std::function<void()> OnProjectReplaced;

private:
    bool Refuse(const std::string& Path, const std::string& Reason);
    // The files of a title's first cluster are all there with their recorded sizes; else
    // the first one that is not.
    static bool CheckTitleFiles(const TVideoSegmentstorage& Title, std::string& BadFile);

    TVideo_segments_collection& Project_;
    TMenuStorage& Menu_;
    TProjectFilePrompts& Prompts_;
};

}  // namespace orv
