/*
 * Prepares what the tests that start the program as a process of its own need: an environment with
 * no display and no reachable message bus, a shell script that takes the image builder's place and
 * keeps a burn running, and checks on the text a run wrote. LinesOf splits standard error or a log
 * file into lines. ExpectNoLineBeginsWith reads those lines to prove that a value with a line
 * break in it started no line of its own. For log files it also proves that every non-empty line
 * still parses as a whole entry.
 */
#include "tests/gui/ProgramRunSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace orv::test {

QProcessEnvironment HeadlessProgramEnvironment(const TempDir& Dir, const std::string& DataFolder) {
    QProcessEnvironment E = QProcessEnvironment::systemEnvironment();
    E.remove(QStringLiteral("DISPLAY"));
    E.remove(QStringLiteral("WAYLAND_DISPLAY"));
    E.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both bus addresses name a socket under a folder that does not exist, so any bus connection
    // the program tries fails instead of reaching the desktop's buses.
    E.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/orvandel-bus"));
    E.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/orvandel-bus"));
    E.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(Dir.file("run")));
    E.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(Dir.file("config")));
    E.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(DataFolder));
    return E;
}

void WriteWaitingImageBuilder(const std::string& Bin, const std::string& Real, const std::string& Started) {
    std::filesystem::create_directories(Bin);
    // A call with the argument -print-size is handed whole, with all its arguments, to the real
    // builder. Any other call writes its process id to a side file and renames it into place, so a
    // test polling Started never reads it half written. The exec keeps that id for sleep, so
    // signalling it stops the waiting process.
    WriteFile(Bin + "/genisoimage",
              "#!/bin/sh\n"
              "for a; do [ \"$a\" = -print-size ] && exec '" + Real + "' \"$@\"; done\n"
              "echo $$ > '" + Started + ".new' && mv '" + Started + ".new' '" + Started + "'\n"
              "exec sleep 600\n");
    // owner_all sets read, write and execute for the owner and clears every other bit, which makes
    // the script runnable.
    std::filesystem::permissions(Bin + "/genisoimage", std::filesystem::perms::owner_all);
}

std::vector<std::string> LinesOf(const std::string& Text) {
    std::vector<std::string> Lines;
    std::size_t From = 0;
    // A final newline ends the loop with From equal to the size, so it adds no empty last line;
    // empty text gives no lines, and "a\n\nb" gives "a", "" and "b".
    while (From < Text.size()) {
        std::size_t End = Text.find('\n', From);
        if (End == std::string::npos) End = Text.size();
        std::string Line = Text.substr(From, End - From);
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        Lines.push_back(std::move(Line));
        From = End + 1;
    }
    return Lines;
}

void ExpectNoLineBeginsWith(const std::string& Said, const std::string& Tail, bool LogFile) {
    // A date, an optional time, then the severity and the text, each after a tab; being static,
    // the regex is compiled once for all calls.
    static const std::regex Entry(R"(\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2})?\t(info|warning|error|critical|misc)\t.*)");
    for (const std::string& Line : LinesOf(Said)) {
        // rfind from position 0 looks for Tail only at the very start, so it returns 0 exactly
        // when the line begins with Tail.
        EXPECT_NE(Line.rfind(Tail, 0), 0u) << "a line of its own: " << Line;
        if (LogFile && !Line.empty()) {
            EXPECT_TRUE(std::regex_match(Line, Entry)) << "no entry: " << Line;
        }
    }
}

}  // namespace orv::test
