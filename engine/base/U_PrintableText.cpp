/*
 * Makes outside text printable. PrintableText walks the bytes and writes control bytes and invalid
 * bytes as \xNN through AppendEscaped, while OneLineValue escapes only line breaks.
 * WriteStderrLine and TPrintableLineBuffer pass their output through PrintableText before writing
 * it. The buffer holds incomplete lines in Pending_ until a line feed or a flush arrives.
 */
#include "engine/base/U_PrintableText.h"

#include "engine/base/U_CodePageText.h"

namespace orv {

namespace {

void AppendEscaped(std::string& Out, unsigned char Byte) {
    static constexpr char Digits[] = "0123456789abcdef";
    Out += "\\x";
    Out += Digits[Byte >> 4];
    Out += Digits[Byte & 0x0F];
}

// The length of the valid UTF-8 sequence at Text[At] (2 to 4), 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view Text, std::size_t At) {
    const auto Lead = static_cast<unsigned char>(Text[At]);
    // The length is chosen from the lead byte alone. Whether the bytes form valid UTF-8 is left to
    // IsValidUtf8, and a sequence running past the end of Text gives 0.
    const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : 2;
    return At + Length <= Text.size() && IsValidUtf8(Text.substr(At, Length)) ? Length : 0;
}

}  // namespace

std::string PrintableText(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size();) {
        const auto Byte = static_cast<unsigned char>(Text[i]);
        if (Byte < 0x80) {
            // A carriage return is kept only when a line feed follows it, so "a\rb" becomes
            // "a\x0db" while "a\r\nb" stays as it is.
            const bool LineEnd = Byte == '\n' || (Byte == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n');
            if ((Byte < 0x20 && Byte != '\t' && !LineEnd) || Byte == 0x7F)
                AppendEscaped(Out, Byte);
            else
                Out += static_cast<char>(Byte);
            ++i;
            continue;
        }
        const std::size_t Length = Utf8SequenceLength(Text, i);
        // C1 controls (U+0080 to U+009F) are read by terminals as escape sequences too.
        const bool C1 = Length == 2 && Byte == 0xC2 && static_cast<unsigned char>(Text[i + 1]) < 0xA0;
        if (Length == 0 || C1) {
            // U+0085, the bytes C2 85, comes out as "\xc2\x85". A byte that starts no valid
            // sequence is escaped alone, and the scan goes on at the next byte.
            const std::size_t Bytes = C1 ? 2 : 1;
            for (std::size_t k = 0; k < Bytes; ++k) AppendEscaped(Out, static_cast<unsigned char>(Text[i + k]));
            i += Bytes;
            continue;
        }
        Out.append(Text.substr(i, Length));
        i += Length;
    }
    return Out;
}

std::string OneLineValue(std::string_view Value) {
    std::string Out;
    Out.reserve(Value.size());
    for (const char C : Value) {
        if (C == '\n' || C == '\r')
            AppendEscaped(Out, static_cast<unsigned char>(C));
        else
            Out += C;
    }
    return Out;
}

void WriteStderrLine(std::string_view Line) {
    const std::string Text = PrintableText(Line) + "\n";
    std::fwrite(Text.data(), 1, Text.size(), stderr);
    std::fflush(stderr);
}

TPrintableLineBuffer::int_type TPrintableLineBuffer::overflow(int_type Ch) {
    if (traits_type::eq_int_type(Ch, traits_type::eof())) return traits_type::not_eof(Ch);
    Pending_ += traits_type::to_char_type(Ch);
    if (Ch == '\n') WriteLines(false);
    return Ch;
}

std::streamsize TPrintableLineBuffer::xsputn(const char* Data, std::streamsize Count) {
    Pending_.append(Data, static_cast<std::size_t>(Count));
    WriteLines(false);
    return Count;
}

int TPrintableLineBuffer::sync() {
    WriteLines(true);
    // A line still without its line feed is written too; the result of fflush then decides the
    // stream's success or failure.
    return std::fflush(Target_) == 0 ? 0 : -1;
}

void TPrintableLineBuffer::WriteLines(bool All) {
    // Whole lines only, so a character split over two writes is judged whole.
    const std::size_t End = All ? Pending_.size() : Pending_.rfind('\n') + 1;
    if (End == 0 || End > Pending_.size()) return;
    const std::string Text = PrintableText(std::string_view(Pending_).substr(0, End));
    Pending_.erase(0, End);
    std::fwrite(Text.data(), 1, Text.size(), Target_);
    std::fflush(Target_);
}

}  // namespace orv
