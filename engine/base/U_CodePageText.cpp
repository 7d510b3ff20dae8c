/*
 * Converts between byte text in code pages and Unicode. Code page numbers are resolved through a
 * process-wide ANSI page, mapped to an iconv name (falling back to the ANSI page, then CP1252) and
 * decoded by iconv into UTF-32LE, while UTF-8 goes through the decoders written here, which check
 * each sequence. Decoding turns bytes that do not decode into U+FFFD, and encoding turns
 * characters the target cannot hold into '?'. A byte-order mark, when DecodeTextBytes finds one,
 * overrides the code page.
 */
#include "engine/base/U_CodePageText.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>

#include "engine/files/U_UnicodeUtils.h"

namespace orv {

namespace {

// The ANSI page is shared by the whole process; relaxed atomic access lets any thread read or set
// it, with no ordering against other data.
std::atomic<std::uint32_t> gAnsiCodePage{1252};

constexpr char32_t kReplacement = 0xFFFD;

// Owns an iconv descriptor.
class TIconv {
public:
    // iconv_open returns (iconv_t)-1 on failure, which ok() tests; the destructor closes only a
    // descriptor that opened.
    TIconv(const char* To, const char* From) : cd_(iconv_open(To, From)) {}
    ~TIconv() {
        if (ok()) iconv_close(cd_);
    }
    // Copying is deleted so that each descriptor is closed exactly once.
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};


// Decodes Bytes in the iconv encoding From; each byte that does not decode gives U+FFFD.
std::u32string IconvDecode(std::string_view Bytes, const char* From) {
    std::u32string out;
    TIconv cd("UTF-32LE", From);
    // An encoding iconv cannot open yields an empty result, not an error.
    if (!cd.ok()) return out;
    // iconv takes a non-const input pointer; in and inLeft advance as bytes are consumed.
    char* in = const_cast<char*>(Bytes.data());
    std::size_t inLeft = Bytes.size();
    // Output goes through a 1024-byte buffer, which holds 256 UTF-32 characters, and is emptied
    // into out after every iconv call.
    char buf[1024];
    auto flush = [&](const char* end) {
        // Only whole 4-byte units are read, assembled little-endian to match the UTF-32LE target;
        // e.g. bytes 41 00 00 00 give U+0041.
        for (const char* p = buf; p + 4 <= end; p += 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            out += static_cast<char32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<char32_t>(b[3]) << 24));
        }
    };
    while (true) {
        char* o = buf;
        std::size_t oLeft = sizeof(buf);
        // Once the input is used up, the call with null input flushes any shift state; a failed
        // call returns (size_t)-1 and sets errno.
        std::size_t r = inLeft > 0 ? iconv(cd.get(), &in, &inLeft, &o, &oLeft)
                                   : iconv(cd.get(), nullptr, nullptr, &o, &oLeft);
        flush(o);
        if (r != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                // Final flush of a stateful encoding's pending output.
                o = buf;
                oLeft = sizeof(buf);
                iconv(cd.get(), nullptr, nullptr, &o, &oLeft);
                flush(o);
                break;
            }
            continue;
        }
        // E2BIG only means the buffer filled; its contents were already flushed above, so the loop
        // calls again and iconv resumes where it stopped.
        if (errno == E2BIG) continue;
        out += kReplacement;
        // For an invalid sequence, one byte is skipped per error, so two bad bytes in a row give
        // two U+FFFD; decoding then resumes at the next byte.
        if (errno == EILSEQ && inLeft > 0) {
            ++in;
            --inLeft;
            continue;
        }
        // Decoding stops, and the characters already flushed stay in out.
        break;  // EINVAL: incomplete sequence at the end
    }
    return out;
}

// DecodeTextBytes handles None and UTF-8 before calling this, so only the UTF-16 and UTF-32 names
// are used there.
const char* BomEncoding(TTextBom B) {
    switch (B) {
        case TTextBom::Utf8: return "UTF-8";
        case TTextBom::Utf16LE: return "UTF-16LE";
        case TTextBom::Utf16BE: return "UTF-16BE";
        case TTextBom::Utf32LE: return "UTF-32LE";
        case TTextBom::Utf32BE: return "UTF-32BE";
        default: return "";
    }
}

// Resolves 0, 1 and 2 first, then falls back to the ANSI page's name and finally to CP1252
// whenever CodePageToIconvName gives an empty name, so the result is never empty.
std::string IconvNameOrAnsi(std::uint32_t CodePage) {
    std::string name = CodePageToIconvName(static_cast<int>(ResolveCodePage(CodePage)));
    if (name.empty()) name = CodePageToIconvName(static_cast<int>(AnsiCodePage()));
    if (name.empty()) name = "CP1252";
    return name;
}

}  // namespace

// The byte count follows the value range: one byte below 0x80, two below 0x800, three below
// 0x10000, else four; e.g. U+20AC gives E2 82 AC.
void AppendUtf8(std::string& Out, char32_t C) {
    if (C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) C = kReplacement;
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

std::uint32_t AnsiCodePage() { return gAnsiCodePage.load(std::memory_order_relaxed); }

void SetAnsiCodePage(std::uint32_t CodePage) {
    // Mapping 0 to 1252 keeps the ANSI page from being 0, so ResolveCodePage(0) always yields a
    // real page number.
    gAnsiCodePage.store(CodePage == 0 ? 1252 : CodePage, std::memory_order_relaxed);
}

std::uint32_t OemCodePage() {
    // Each listed ANSI page has its OEM partner; 874, 932, 936, 949 and 950 serve as their own OEM
    // page, and any other ANSI page gives 850.
    switch (AnsiCodePage()) {
        case 1250: return 852;
        case 1251: return 866;
        case 1253: return 737;
        case 1254: return 857;
        case 1255: return 862;
        case 1256: return 720;
        case 1257: return 775;
        case 874: case 932: case 936: case 949: case 950: return AnsiCodePage();
        default: return 850;
    }
}

std::uint32_t ResolveCodePage(std::uint32_t CodePage) {
    switch (CodePage) {
        case 0: return AnsiCodePage();
        case 1: return OemCodePage();
        case 2: return 10000;
        default: return CodePage;
    }
}

// Walks sequence by sequence: the lead byte fixes the length and the allowed range of the second
// byte (narrower after E0, ED, F0 and F4); later bytes need only be continuation bytes.
bool IsValidUtf8(std::string_view Bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(Bytes.data());
    const std::size_t n = Bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        // C0, C1, F5 and above, and stray continuation bytes 80 to BF match no branch and fail.
        if (b >= 0xC2 && b <= 0xDF) len = 2;
        else if (b == 0xE0) len = 3, lo = 0xA0;          // no overlong forms
        else if (b == 0xED) len = 3, hi = 0x9F;          // no surrogates
        else if (b >= 0xE1 && b <= 0xEF) len = 3;
        else if (b == 0xF0) len = 4, lo = 0x90;
        else if (b == 0xF4) len = 4, hi = 0x8F;          // nothing above U+10FFFF
        else if (b >= 0xF1 && b <= 0xF3) len = 4;
        else return false;
        // The length is checked against the end before any continuation byte is read; e.g. E2 82
        // at the end of the text fails here because i + 3 > n.
        if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::uint32_t TextCodePage(std::uint32_t CodePage, bool TextIsUtf8) {
    if (CodePage == SystemCodePage) return TextIsUtf8 ? Utf8CodePage : AnsiCodePage();
    return CodePage;
}

// Four-byte marks are tested before two-byte ones because FF FE 00 00 also begins with FF FE; as a
// result, UTF-16LE text whose first character is U+0000 reads as UTF-32LE.
TTextBom DetectBom(std::string_view B, std::size_t* Length) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(B[i]); };
    TTextBom r = TTextBom::None;
    std::size_t n = 0;
    if (B.size() >= 4 && at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0) {
        r = TTextBom::Utf32LE, n = 4;
    } else if (B.size() >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF) {
        r = TTextBom::Utf32BE, n = 4;
    } else if (B.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        r = TTextBom::Utf8, n = 3;
    } else if (B.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
        r = TTextBom::Utf16LE, n = 2;
    } else if (B.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) {
        r = TTextBom::Utf16BE, n = 2;
    }
    // Length may be null; when no mark is found it gets 0.
    if (Length) *Length = n;
    return r;
}

std::u32string CodePageToUtf32(std::string_view Bytes, std::uint32_t CodePage) {
    if (CodePage == SystemCodePage) CodePage = TextCodePage(CodePage, IsValidUtf8(Bytes));
    const std::string name = IconvNameOrAnsi(CodePage);
    // When the resolved name is exactly "UTF-8", iconv is bypassed and Utf8ToUtf32 gives one
    // U+FFFD per malformed sequence.
    if (name == "UTF-8") return Utf8ToUtf32(Bytes);
    return IconvDecode(Bytes, name.c_str());
}

std::string CodePageToUtf8(std::string_view Bytes, std::uint32_t CodePage) {
    return Utf32ToUtf8(CodePageToUtf32(Bytes, CodePage));
}

// A UTF-8 mark goes to Utf8ToUtf32, and the UTF-16 and UTF-32 marks go to iconv; in each case the
// mark's bytes are cut off first.
std::u32string DecodeTextBytes(std::string_view Bytes, std::uint32_t CodePage) {
    std::size_t n = 0;
    TTextBom bom = DetectBom(Bytes, &n);
    if (bom == TTextBom::None) return CodePageToUtf32(Bytes, CodePage);
    if (bom == TTextBom::Utf8) return Utf8ToUtf32(Bytes.substr(n));
    return IconvDecode(Bytes.substr(n), BomEncoding(bom));
}

// Converts one character per iconv call, so a character the page cannot hold turns only itself
// into '?' instead of failing the whole text.
std::string Utf32ToCodePage(std::u32string_view Text, std::uint32_t CodePage) {
    const std::string name = IconvNameOrAnsi(CodePage);
    if (name == "UTF-8") return Utf32ToUtf8(Text);
    std::string out;
    TIconv cd(name.c_str(), "UTF-32LE");
    if (!cd.ok()) return out;
    for (char32_t c : Text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += '?';
            continue;
        }
        // The character is laid out little-endian to match the UTF-32LE source; e.g. U+00E9 gives
        // E9 00 00 00.
        unsigned char ch[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                               static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
        char* in = reinterpret_cast<char*>(ch);
        std::size_t inLeft = 4;
        char buf[16];
        char* o = buf;
        std::size_t oLeft = sizeof(buf);
        if (iconv(cd.get(), &in, &inLeft, &o, &oLeft) == static_cast<std::size_t>(-1)) {
            out += '?';
            continue;
        }
        out.append(buf, static_cast<std::size_t>(o - buf));
    }
    char buf[16];
    char* o = buf;
    std::size_t oLeft = sizeof(buf);
    iconv(cd.get(), nullptr, nullptr, &o, &oLeft);  // return a stateful encoding to its initial state
    out.append(buf, static_cast<std::size_t>(o - buf));
    return out;
}

std::u32string Utf8ToUtf32(std::string_view Text) {
    std::u32string out;
    // Every input byte yields at most one character, so Text.size() is enough room.
    out.reserve(Text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t n = Text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        }
        int len = 0;
        char32_t c = 0, min = 0;
        // The lead byte gives the length, its payload bits and the smallest value that length may
        // encode, so c < min catches overlong forms; e.g. E0 80 80 decodes to 0, below 0x800, and
        // gives one U+FFFD for all three bytes.
        if (b >= 0xC2 && b <= 0xDF) len = 2, c = b & 0x1F, min = 0x80;
        else if (b >= 0xE0 && b <= 0xEF) len = 3, c = b & 0x0F, min = 0x800;
        else if (b >= 0xF0 && b <= 0xF4) len = 4, c = b & 0x07, min = 0x10000;
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        int k = 1;
        // Stops at the first non-continuation byte or at the end of the text, so k counts the
        // bytes that belong to this sequence.
        for (; k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) c = (c << 6) | (s[i + k] & 0x3F);
        // A truncated sequence such as C3 followed by 41 gives U+FFFD for C3 alone, after which 41
        // decodes normally as 'A'.
        if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += kReplacement;
            i += static_cast<std::size_t>(k);  // the lead byte and the continuation bytes seen
            continue;
        }
        out += c;
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (char32_t c : Text) AppendUtf8(out, c);
    return out;
}

}  // namespace orv
