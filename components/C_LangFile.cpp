/*
 * Reads and writes language files through the record store TStorefile, one record at a time in a
 * fixed order. ReadLanguageFile reads r0 (format and language), the five fixed records, the header
 * records its format calls for, and then groups until the end. It keeps every text as raw bytes
 * and collects a pointer to each one, then decodes them all to UTF-8 in one pass once the
 * character set is known. WriteLanguageFile encodes each text back into the header's code page and
 * appends the records in the same order to a temporary file, which is then renamed over the
 * target. Store errors are rethrown as TLangFileError.
 */
#include "components/C_LangFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "components/C_LangFile_Store.h"
#include "components/C_VersionInfo.h"
#include "engine/base/U_CodePageText.h"
#include "engine/files/U_ReplaceTarget.h"
#include "engine/files/U_UnicodeUtils.h"
#include "platform/TextFont.h"

namespace orv {

std::string TLangFileHeader::DisplayName() const {
    // Format 0 has no version record, so its name shows no version.
    if (Format == 0) return Name1 + " - " + Name2;
    return Name1 + " [" + PackedVersionToStr(Version) + "] - " + Name2;
}

// Format 0 has no flags record, and the type of a group's name record decides how many part
// records follow. For an unknown type no parts follow, so the next record is read as a new group
// name.
int Format0PartCount(std::uint32_t NameType) {
    switch (NameType) {
        case 6: case 7: case 8: case 9: case 10: case 13: return 2;
        case 11: return 3;
        case 12: return 1;
        default: return 0;
    }
}

std::string JoinLangLines(const std::vector<std::string>& Lines) {
    std::string R;
    // Every line, the last included, gets a CR LF; an empty list gives an empty string.
    for (const auto& L : Lines) R += L + "\r\n";
    return R;
}

std::vector<std::string> SplitLangLines(const std::string& Text) {
    // Lines end with CR LF, so a line break inside a text (a bare LF) stays in its line. A text
    // without any CR LF comes from a writer that ends lines with LF or CR alone: each ends a line.
    const bool Crlf = Text.find("\r\n") != std::string::npos;
    std::vector<std::string> R;
    std::size_t P = 0;
    while (P < Text.size()) {
        // Without CR LF, "a\rb\nc" splits into three lines.
        const std::size_t E = Crlf ? Text.find("\r\n", P) : Text.find_first_of("\r\n", P);
        // A last piece without a line end still counts. A text that ends in CR LF gives no empty
        // line after it.
        if (E == std::string::npos) {
            R.push_back(Text.substr(P));
            break;
        }
        R.push_back(Text.substr(P, E - P));
        P = E + (Crlf ? 2 : 1);
    }
    return R;
}

namespace {

// Reads records in order; a record missing at the end of the file reads as type 0, no data.
class TRecordReader {
public:
    explicit TRecordReader(TStorefile& F) : F_(F) {}
    std::uint32_t Text(std::string& Out) { return F_.ReadString(Out, true); }
    std::uint32_t Integer(std::uint32_t& Out) { return F_.ReadInteger(Out, true); }
    void Require(const char* What) {
        // Called before each record that only some formats have, so a cut-off header throws
        // instead of reading as type 0 with zeros.
        if (F_.Eof()) throw TLangFileError(F_.Filename() + ": not a language file: the " + What + " record is missing");
    }

private:
    TStorefile& F_;
};

constexpr std::size_t MaxLangWarnings = 10;

bool HasNonAscii(const std::string& T) {
    return std::any_of(T.begin(), T.end(), [](char C) { return static_cast<unsigned char>(C) >= 0x80; });
}

// Texts in the system's character set. A file written in UTF-8 is read as UTF-8; a file
// without any UTF-8 beyond ASCII is an older one in the ANSI page. A UTF-8 file with a text
// that is not UTF-8 keeps its good texts and reads that one in the ANSI page, named in a
// warning (the first few; the rest are counted).
void DecodeSystemTexts(const std::string& FileName, const std::vector<std::string*>& Texts,
                       std::vector<std::string>* Warnings) {
    // First pass. A valid text with bytes above ASCII proves the file is UTF-8; an invalid text
    // means decoding is needed at all.
    bool AnyUtf8 = false, AnyBad = false;
    for (const std::string* T : Texts) {
        const bool Valid = IsValidUtf8(*T);
        AnyBad = AnyBad || !Valid;
        AnyUtf8 = AnyUtf8 || (Valid && HasNonAscii(*T));
    }
    // All texts are valid, so they are already UTF-8.
    if (!AnyBad) return;
    const std::uint32_t Ansi = TextCodePage(0, false);
    std::size_t Bad = 0;
    for (std::string* T : Texts) {
        // In a UTF-8 file, valid texts stay as they are. With no UTF-8 evidence, every text is
        // converted from the ANSI page.
        if (AnyUtf8 && IsValidUtf8(*T)) continue;
        // Worked out before the conversion replaces the text. Only a UTF-8 file warns.
        const bool Named = AnyUtf8 && !IsValidUtf8(*T);
        *T = CodePageToUtf8(*T, Ansi);
        if (!Named) continue;
        if (++Bad <= MaxLangWarnings && Warnings) {
            // A long text is shown as 77 characters plus "...". Control characters become spaces
            // so the warning stays on one line.
            std::string Shown = T->size() > 80 ? T->substr(0, 77) + "..." : *T;
            for (char& C : Shown)
                if (static_cast<unsigned char>(C) < 0x20) C = ' ';
            Warnings->push_back(FileName + ": a text is not UTF-8 and is read in code page " + std::to_string(Ansi) +
                                ": \"" + Shown + "\"");
        }
    }
    // With 13 bad texts, 10 are named and one more warning says "3 more".
    if (Bad > MaxLangWarnings && Warnings)
        Warnings->push_back(FileName + ": " + std::to_string(Bad - MaxLangWarnings) +
                            " more texts are not UTF-8 and are read in code page " + std::to_string(Ansi));
}

}  // namespace

TLangFileData ReadLanguageFile(const std::string& FileName, bool HeaderOnly, std::vector<std::string>* Warnings) {
    TStorefile F;
    // The signature is set before activating so that opening checks it.
    F.SetSignature(LangFileSignature);
    F.SetFilename(FileName);
    // Read-only, so a missing file is reported and never created.
    F.SetReadOnly(true);
    F.SetActive(true);
    // Falls back to a plain message when the store left no error text.
    if (!F.Active()) throw TLangFileError(F.ErrorText().empty() ? FileName + ": cannot be opened" : F.ErrorText());
    TLangFileData D;
    TLangFileHeader& H = D.Header;
    try {
        // Fewer than six records cannot hold the fixed header.
        if (F.Count() < LangMinRecords)
            throw TLangFileError(FileName + ": not a language file: " + std::to_string(F.Count()) +
                                 " records, at least 6 are needed");
        TRecordReader R(F);
        // r0: format in the high 16 bits, language in the low 16; 2 bytes mean format 0.
        {
            unsigned char B[4] = {0, 0, 0, 0};
            std::int64_t Size = 4;
            // Reads up to 4 bytes. A shorter record leaves the rest zero, and Size gives the real
            // length.
            F.ReadBuffer(B, Size, true);
            const std::uint32_t V = B[0] | (B[1] << 8) | (B[2] << 16) | (static_cast<std::uint32_t>(B[3]) << 24);
            // Little-endian bytes 09 04 as a 2-byte record give format 0 with language 0x0409.
            // Bytes 09 04 04 00 give format 4 with the same language.
            if (Size < 4) {
                H.Format = 0;
                H.LanguageId = static_cast<std::uint16_t>(V & 0xFFFF);
            } else {
                H.Format = V >> 16;
                H.LanguageId = static_cast<std::uint16_t>(V & 0xFFFF);
            }
        }
        // Checked before any record that depends on the format is read.
        if (H.Format > 4) throw TLangFileError(LangFormatNotSupported);

        // Texts are kept as their bytes until the character set is known.
        std::vector<std::string*> Texts;
        std::string Info;
        // The count check guarantees r1 to r5 exist. Flag is a picture, so it stays out of Texts
        // and is never decoded.
        R.Text(H.Name1);
        R.Text(H.LanguageName);
        R.Text(H.Name2);
        R.Text(Info);
        R.Text(H.Flag);
        Texts = {&H.Name1, &H.LanguageName, &H.Name2, &Info};

        // Defaults for formats that lack these records.
        H.Charset = 1;
        H.MinFontSize = 9;
        if (H.Format >= 1) {
            std::uint32_t V = 0;
            R.Require("version");
            R.Integer(H.Version);
            if (H.Format >= 2) {
                R.Require("byte value");
                R.Integer(V);
                H.ByteValue = static_cast<std::uint8_t>(V);
                R.Require("first header text");
                R.Text(H.TextA);
                R.Require("second header text");
                R.Text(H.TextB);
                Texts.push_back(&H.TextA);
                Texts.push_back(&H.TextB);
            }
            R.Require("input method");
            R.Text(H.InputMethod);
            R.Require("font name");
            R.Text(H.FontName);
            R.Require("character set");
            R.Integer(V);
            H.Charset = static_cast<std::uint8_t>(V);
            if (H.Format >= 4) {
                R.Require("minimum font size");
                R.Integer(H.MinFontSize);
            }
            Texts.push_back(&H.InputMethod);
            Texts.push_back(&H.FontName);
        }

        if (!HeaderOnly) {
            while (!F.Eof()) {
                TLangGroup G;
                // The name record's type becomes NameType. Formats 1 and 2 have three parts and no
                // flags record.
                G.NameType = R.Text(G.Name);
                int Parts = 3;
                if (H.Format == 0) {
                    Parts = Format0PartCount(G.NameType);
                } else if (H.Format >= 3) {
                    R.Integer(G.Flags);
                }
                // Each part record's type becomes the part type. A part missing at the end of the
                // file reads as type 0 with no text.
                G.Parts.resize(static_cast<std::size_t>(Parts));
                for (auto& P : G.Parts) P.Type = R.Text(P.Text);
                D.Groups.push_back(std::move(G));
            }
            // Pointers are taken only after all groups are pushed: push_back may reallocate Groups
            // and move the strings, so earlier pointers would dangle.
            for (auto& G : D.Groups) {
                Texts.push_back(&G.Name);
                for (auto& P : G.Parts) Texts.push_back(&P.Text);
            }
        }

        // Format 0 always uses character set 1. A code page of 0 goes through DecodeSystemTexts.
        std::uint32_t Cp = CharsetCodePage(H.Format == 0 ? 1 : H.Charset);
        if (Cp == 0) {
            DecodeSystemTexts(FileName, Texts, Warnings);
        } else {
            for (std::string* T : Texts) *T = CodePageToUtf8(*T, Cp);
        }
        // Info is split only after decoding, so it splits the final UTF-8 text.
        H.Info = SplitLangLines(Info);
    } catch (const TStorefileError& E) {
        throw TLangFileError(E.what());
    }
    return D;
}

void WriteLanguageFile(const std::string& FileName, const TLangFileData& Data) {
    const TLangFileHeader& H = Data.Header;
    // Checked before anything is written.
    if (H.Format > 4) throw TLangFileError(LangFormatNotSupported);
    std::uint32_t Cp = CharsetCodePage(H.Format == 0 ? 1 : H.Charset);
    // With code page 0, texts are written as their UTF-8 bytes; otherwise they are converted to
    // the code page.
    auto Enc = [Cp](const std::string& Text) {
        return Cp == 0 ? Text : Utf32ToCodePage(Utf8ToUtf32(Text), Cp);
    };
    // A non-empty reason stops the write before the temporary file is touched.
    if (std::string Why = ReplaceRefusal(FileName); !Why.empty())
        throw TLangFileError(FileName + ": cannot be written (" + Why + ")");
    const std::string Tmp = FileName + ".tmp";
    // A leftover temporary file would be opened as an existing store instead of made new, so it is
    // deleted first.
    UniDeleteFile(Tmp);
    try {
        TStorefile F;
        F.SetSignature(LangFileSignature);
        F.SetFilename(Tmp);
        F.SetActive(true);
        if (!F.Active()) throw TLangFileError(F.ErrorText());
        // Matches the reader: a 2-byte r0 for format 0, otherwise a 4-byte integer holding format
        // << 16 | language.
        if (H.Format == 0) {
            const unsigned char B[2] = {static_cast<unsigned char>(H.LanguageId),
                                        static_cast<unsigned char>(H.LanguageId >> 8)};
            F.WriteBuffer(0, B, 2);
        } else {
            F.WriteInteger(0, (H.Format << 16) | H.LanguageId);
        }
        F.WriteString(1, Enc(H.Name1));
        F.WriteString(2, Enc(H.LanguageName));
        F.WriteString(3, Enc(H.Name2));
        F.WriteString(4, Enc(JoinLangLines(H.Info)));
        // The flag picture's bytes are written unchanged.
        F.WriteString(5, H.Flag);
        if (H.Format >= 1) {
            F.WriteInteger(LangHdrVersion, H.Version);
            if (H.Format >= 2) {
                F.WriteInteger(LangHdrByteValue, H.ByteValue);
                F.WriteString(LangHdrTextA, Enc(H.TextA));
                F.WriteString(LangHdrTextB, Enc(H.TextB));
            }
            F.WriteString(LangHdrInputMethod, Enc(H.InputMethod));
            F.WriteString(LangHdrFontName, Enc(H.FontName));
            F.WriteInteger(LangHdrCharset, H.Charset);
            if (H.Format >= 4) F.WriteInteger(LangHdrMinFontSize, H.MinFontSize);
        }
        for (const auto& G : Data.Groups) {
            F.WriteString(G.NameType, Enc(G.Name));
            // The flags record follows the name and comes before the parts, the order the reader
            // expects.
            if (H.Format >= 3) F.WriteInteger(LangGroupFlags, G.Flags);
            for (const auto& P : G.Parts) F.WriteString(P.Type, Enc(P.Text));
        }
        // Closing writes the record count. A failure throws TStorefileError, which is caught
        // below.
        F.SetActive(false);
    } catch (const TStorefileError& E) {
        UniDeleteFile(Tmp);
        throw TLangFileError(E.what());
    } catch (...) {
        UniDeleteFile(Tmp);
        throw;
    }
    // The target is replaced only after the whole file is written. errno is saved before
    // UniDeleteFile can change it.
    if (std::rename(Tmp.c_str(), FileName.c_str()) != 0) {
        const int Err = errno;
        UniDeleteFile(Tmp);
        throw TLangFileError(FileName + ": cannot be written (" + std::strerror(Err) + ")");
    }
}

}  // namespace orv
