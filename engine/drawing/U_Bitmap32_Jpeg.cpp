// JPEG through libjpeg-turbo. The library's default error handler ends the process; ours
// jumps back to the call (the documented way out of the library) and the error becomes a
// message. Only plain values live in the frames between the jump point and the library.
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "engine/drawing/U_Bitmap32_File.h"

namespace orv {

namespace {

// Mgr must stay the first member: the library holds a pointer to it as C->err, and the callbacks
// cast that pointer back to the whole struct. Message receives the formatted error text, and
// Truncated records the end-of-data warning.
struct TJpegError {
    jpeg_error_mgr Mgr;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool Truncated;
};

// Formats the error into e->Message, then jumps to whichever setjmp in ReadHeader, ReadPixels or
// Compress is currently active. It never returns to the library.
extern "C" void JpegErrorExit(j_common_ptr C) {
    auto* e = reinterpret_cast<TJpegError*>(C->err);
    (*C->err->format_message)(C, e->Message);
    std::longjmp(e->Jump, 1);
}

// Warnings are not printed; a file that ends early counts as corrupt.
extern "C" void JpegEmitMessage(j_common_ptr C, int Level) {
    auto* e = reinterpret_cast<TJpegError*>(C->err);
    // A negative Level is a warning. Only the premature end-of-data warning is recorded, and every
    // other message is dropped.
    if (Level < 0 && C->err->msg_code == JWRN_JPEG_EOF) e->Truncated = true;
}

// An empty output_message keeps the library from printing anything.
extern "C" void JpegOutputMessage(j_common_ptr) {}

// Must run before jpeg_create_compress or jpeg_create_decompress, because err has to point at Mgr
// before the object is created. Message starts empty so a failure is never reported with stale
// text.
void InitError(TJpegError& E) {
    jpeg_std_error(&E.Mgr);
    E.Mgr.error_exit = JpegErrorExit;
    E.Mgr.emit_message = JpegEmitMessage;
    E.Mgr.output_message = JpegOutputMessage;
    E.Message[0] = 0;
    E.Truncated = false;
}

struct THeader {
    int Width = 0, Height = 0;
};

// Reads the header; false with the library's message.
bool ReadHeader(jpeg_decompress_struct& D, TJpegError& E, const std::uint8_t* Data, unsigned long Size, THeader& H) {
    // Each library-calling function has its own setjmp, so the jump lands in a frame holding only
    // plain values. The object's cleanup is left to its owner.
    if (setjmp(E.Jump)) return false;
    jpeg_mem_src(&D, Data, Size);
    // TRUE requires an image, so a stream holding only tables raises an error that jumps back.
    jpeg_read_header(&D, TRUE);
    H.Width = static_cast<int>(D.image_width);
    H.Height = static_cast<int>(D.image_height);
    return true;
}

// Decodes into Out (Width x Height words, already allocated); false with the message.
bool ReadPixels(jpeg_decompress_struct& D, TJpegError& E, TColor32* Out, int Width) {
    if (setjmp(E.Jump)) return false;
    // CMYK and YCCK files are decoded to CMYK, and every other colour space is requested as RGB.
    const bool cmyk = D.jpeg_color_space == JCS_CMYK || D.jpeg_color_space == JCS_YCCK;
    D.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&D);
    const int components = D.output_components;
    // One scanline of output_width × components samples, allocated from the image pool that the
    // library releases with the object.
    JSAMPARRAY row = (*D.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&D), JPOOL_IMAGE,
                                            D.output_width * static_cast<JDIMENSION>(components), 1);
    while (D.output_scanline < D.output_height) {
        const JDIMENSION y = D.output_scanline;
        // If no line is returned, decoding stops, and the remaining rows keep whatever the new
        // bitmap held.
        if (jpeg_read_scanlines(&D, row, 1) != 1) break;
        TColor32* o = Out + static_cast<std::size_t>(y) * static_cast<std::size_t>(Width);
        const JSAMPLE* s = row[0];
        for (int x = 0; x < Width; ++x, s += components) {
            if (cmyk) {
                // Stored inverted, as the common writers do.
                const unsigned k = s[3];
                // Each channel is multiplied by K and divided by 255. For example, s[0] = 200 and
                // k = 128 give 200 × 128 / 255 = 100 for red.
                o[x] = Color32(static_cast<std::uint8_t>(s[0] * k / 255), static_cast<std::uint8_t>(s[1] * k / 255),
                               static_cast<std::uint8_t>(s[2] * k / 255));
            } else if (components >= 3) {
                o[x] = Color32(s[0], s[1], s[2]);
            } else {
                o[x] = Color32(s[0], s[0], s[0]);
            }
        }
    }
    jpeg_finish_decompress(&D);
    return true;
}

// Sets err before jpeg_create_decompress, and the destructor frees the library state on every
// return path of DecodeJpeg.
struct TJpegDecompress {
    jpeg_decompress_struct D{};
    TJpegError E{};
    TJpegDecompress() {
        InitError(E);
        D.err = &E.Mgr;
        jpeg_create_decompress(&D);
    }
    ~TJpegDecompress() { jpeg_destroy_decompress(&D); }
};

// Encodes into a buffer that jpeg_mem_dest allocates and stores in *Out. Row is a caller-owned
// buffer of Width × 3 samples, so no C++ object with a destructor lives in this frame across the
// jump.
bool Compress(jpeg_compress_struct& C, TJpegError& E, const TBitmap32& B, int Quality, JSAMPLE* Row,
              unsigned char** Out, unsigned long* OutSize) {
    if (setjmp(E.Jump)) return false;
    jpeg_mem_dest(&C, Out, OutSize);
    C.image_width = static_cast<JDIMENSION>(B.Width());
    C.image_height = static_cast<JDIMENSION>(B.Height());
    C.input_components = 3;
    C.in_color_space = JCS_RGB;
    jpeg_set_defaults(&C);
    // The library clamps Quality to 1..100. TRUE limits the quantisation tables to baseline
    // values.
    jpeg_set_quality(&C, Quality, TRUE);
    jpeg_start_compress(&C, TRUE);
    JSAMPROW rows[1] = {Row};
    while (C.next_scanline < C.image_height) {
        const TColor32* s = B.Row(static_cast<int>(C.next_scanline));
        for (int x = 0; x < B.Width(); ++x) {
            // Alpha is dropped, and only red, green and blue are written.
            Row[3 * x] = RedOf(s[x]);
            Row[3 * x + 1] = GreenOf(s[x]);
            Row[3 * x + 2] = BlueOf(s[x]);
        }
        jpeg_write_scanlines(&C, rows, 1);
    }
    jpeg_finish_compress(&C);
    return true;
}

}  // namespace

// The header is read first so the size limit is checked before the bitmap is allocated. The result
// reaches Bitmap only after every check passes.
bool DecodeJpeg(std::span<const std::uint8_t> Data, TBitmap32& Bitmap, std::string& Error) {
    TJpegDecompress J;
    THeader h;
    if (!ReadHeader(J.D, J.E, Data.data(), static_cast<unsigned long>(Data.size()), h)) {
        Error = std::string("not a readable JPEG picture: ") + J.E.Message;
        return false;
    }
    // For example, 9000 × 100 is refused because 9000 > 8192, and a zero side is refused as well.
    if (h.Width <= 0 || h.Height <= 0 || h.Width > MaxPictureSide || h.Height > MaxPictureSide) {
        Error = "the picture is " + std::to_string(h.Width) + " x " + std::to_string(h.Height) +
                " pixels, more than " + std::to_string(MaxPictureSide) + " on a side";
        return false;
    }
    TBitmap32 out(h.Width, h.Height);
    if (!ReadPixels(J.D, J.E, out.Bits(), h.Width)) {
        Error = std::string("corrupt JPEG picture: ") + J.E.Message;
        return false;
    }
    // A file that ends early still decodes without an error exit, so the warning flag set by
    // JpegEmitMessage is what rejects it.
    if (J.E.Truncated) {
        Error = "the JPEG picture ends early";
        return false;
    }
    Bitmap = std::move(out);
    return true;
}

void SaveJpeg(const TBitmap32& Bitmap, const std::string& FileName, int Quality) {
    if (Bitmap.Empty()) throw std::runtime_error("Cannot save an empty picture to " + FileName);
    jpeg_compress_struct c{};
    TJpegError e{};
    InitError(e);
    c.err = &e.Mgr;
    jpeg_create_compress(&c);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(Bitmap.Width()) * 3);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool ok = Compress(c, e, Bitmap, Quality, row.data(), &out, &outSize);
    // The compressor is destroyed before the result is used, on success and failure alike. The
    // output buffer is copied and then released with free.
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> bytes;
    // Bytes are copied only on success; out may still be null when compression failed before the
    // destination was set up.
    if (ok && out) bytes.assign(out, out + outSize);
    std::free(out);
    if (!ok) throw std::runtime_error(std::string("Cannot encode JPEG picture: ") + e.Message);
    WriteFileReplacing(FileName, bytes);
}

}  // namespace orv
