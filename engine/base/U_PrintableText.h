// Text from outside (volume names of discs, file names, tags of containers, library messages,
// subtitle lines) made safe for a terminal and the log before it is written there: such text
// must never drive the terminal that shows it (escape sequences, a carriage return that
// writes over a line). Valid UTF-8 text (accents, CJK) stays as it is.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>
#include <string_view>

namespace orv {

// Text with every control character shown as \xNN: C0 controls but tab, line feed and a
// carriage return directly before a line feed (the line ends of our own multi-line texts),
// DEL, and C1 controls (U+0080 to U+009F, each of their two bytes); every byte that is not
// part of valid UTF-8 too. A backslash stays as it is, so applying it twice changes nothing
// more than applying it once.
std::string PrintableText(std::string_view Text);

// An outside value (a file or folder name, a volume name, a stored value, an argument) as it
// is quoted into a message: its line feeds and carriage returns shown as \x0a and \x0d, so
// that it never starts a line of its own and no line of it passes for one of the program's.
// The rest stays as it is; the message as a whole is made printable where it is shown.
std::string OneLineValue(std::string_view Value);

// Writes Line and a line feed to the standard error as printable text, at once.
void WriteStderrLine(std::string_view Line);

// A stream buffer that writes every line it receives to Target as printable text (a line is
// written when it ends and when the stream is flushed).
class TPrintableLineBuffer : public std::streambuf {
public:
    explicit TPrintableLineBuffer(std::FILE* Target) : Target_(Target) {}
    ~TPrintableLineBuffer() override { sync(); }
    TPrintableLineBuffer(const TPrintableLineBuffer&) = delete;
    TPrintableLineBuffer& operator=(const TPrintableLineBuffer&) = delete;

protected:
    int_type overflow(int_type Ch) override;
    std::streamsize xsputn(const char* Data, std::streamsize Count) override;
    int sync() override;

private:
    void WriteLines(bool All);

    std::FILE* Target_;
    std::string Pending_;
};

}  // namespace orv
