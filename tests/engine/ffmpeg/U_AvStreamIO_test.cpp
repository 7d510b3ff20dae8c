// The library's byte I/O over the program's streams.
#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "engine/files/U_FileFog.h"
#include "engine/ffmpeg/U_AvStreamIO.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/RequireTool.h"

using namespace orv;

namespace {

// Each operation throws, so the tests below can check that an exception becomes AVERROR(EIO)
// instead of escaping into the library.
class FailingStream : public TStream {
public:
    std::int64_t Read(void*, std::int64_t) override { throw std::runtime_error("read failed"); }
    std::int64_t Write(const void*, std::int64_t) override { throw std::runtime_error("write failed"); }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { throw std::runtime_error("seek failed"); }
};

// Accepts at most 3 bytes per write, so a 4-byte request comes back short.
class ShortWriteStream : public TMemoryStream {
public:
    std::int64_t Write(const void* B, std::int64_t N) override { return TMemoryStream::Write(B, N > 3 ? 3 : N); }
};

TEST(AvStreamIO, CallbacksReadSeekAndAnswerTheSize) {
    TMemoryStream m;
    m.Write("0123456789", 10);
    m.SetPosition(0);
    std::uint8_t buf[8];
    EXPECT_EQ(TAvStreamIO::ReadCallback(&m, buf, 8), 8);
    // Ten bytes in all: the second read gets only positions 8 and 9, so buf[1] holds '9'.
    EXPECT_EQ(TAvStreamIO::ReadCallback(&m, buf, 8), 2);
    EXPECT_EQ(buf[1], '9');
    // At the end the callback answers AVERROR_EOF rather than 0.
    EXPECT_EQ(TAvStreamIO::ReadCallback(&m, buf, 8), AVERROR_EOF);
    EXPECT_EQ(TAvStreamIO::SeekCallback(&m, 0, AVSEEK_SIZE), 10);
    EXPECT_EQ(TAvStreamIO::SeekCallback(&m, 3, SEEK_SET), 3);
    // The AVSEEK_FORCE flag is ignored: 3 + 2 gives 5.
    EXPECT_EQ(TAvStreamIO::SeekCallback(&m, 2, SEEK_CUR | AVSEEK_FORCE), 5);
    EXPECT_EQ(TAvStreamIO::SeekCallback(&m, -1, SEEK_END), 9);
    // Before the start: refused, the position stays.
    EXPECT_EQ(TAvStreamIO::SeekCallback(&m, -20, SEEK_CUR), AVERROR(EINVAL));
    EXPECT_EQ(m.Position(), 9);
    // 10 + INT64_MAX would overflow, so the seek is refused.
    EXPECT_EQ(TAvStreamIO::SeekCallback(&m, INT64_MAX, SEEK_END), AVERROR(EINVAL));
    // Whence 7 is none of SEEK_SET, SEEK_CUR or SEEK_END.
    EXPECT_EQ(TAvStreamIO::SeekCallback(&m, 0, 7), AVERROR(EINVAL));
}

TEST(AvStreamIO, FailuresOfTheStreamBecomeErrorCodes) {
    FailingStream f;
    std::uint8_t buf[4] = {};
    EXPECT_EQ(TAvStreamIO::ReadCallback(&f, buf, 4), AVERROR(EIO));
    EXPECT_EQ(TAvStreamIO::WriteCallback(&f, buf, 4), AVERROR(EIO));
    EXPECT_EQ(TAvStreamIO::SeekCallback(&f, 0, SEEK_SET), AVERROR(EIO));
    ShortWriteStream s;
    // A short write counts as a failure: 3 of 4 bytes gives AVERROR(EIO).
    EXPECT_EQ(TAvStreamIO::WriteCallback(&s, buf, 4), AVERROR(EIO));
}

TEST(AvStreamIO, RefusedWriteKeepsTheSystemsReason) {
    // /dev/full opens for writing, but every write to it fails with ENOSPC.
    if (access("/dev/full", W_OK) != 0) ORV_MISSING((::testing::Message() << "no /dev/full").GetString());
    ASSERT_TRUE(test::EnsureAvLoaded());
    // The VOB parts' path: a file set written through the library's byte I/O.
    TFileCluster Parts;
    Parts.AddFile("/dev/full", 1 << 20);
    auto Out = Parts.OpenRWStream();
    std::uint8_t buf[4096] = {};
    // Called directly, the callback passes on the system's ENOSPC instead of a generic EIO.
    EXPECT_EQ(TAvStreamIO::WriteCallback(Out.get(), buf, sizeof buf), AVERROR(ENOSPC));
    TAvStreamIO w(*Out, true, AvOutputBufferSize);
    // The write only fills the context's buffer; the failure surfaces at the flush and stays in
    // the context's error field.
    AvFormat.avio_write(w.Context(), buf, sizeof buf);
    AvFormat.avio_flush(w.Context());
    EXPECT_EQ(AvErrorText(w.Context()->error), "No space left on device");
}

TEST(AvStreamIO, ReaderAndWriterContexts) {
    ASSERT_TRUE(test::EnsureAvLoaded());
    TMemoryStream m;
    {
        TAvStreamIO w(m, true, AvOutputBufferSize);
        const char text[] = "hello, stream";
        AvFormat.avio_write(w.Context(), reinterpret_cast<const unsigned char*>(text), 13);
        AvFormat.avio_wb32(w.Context(), 0x01020304);
    }  // flushed when it goes
    // 13 text bytes plus 4 bytes from avio_wb32 make 17.
    ASSERT_EQ(m.Size(), 17);
    m.SetPosition(0);
    TAvStreamIO r(m, false, AvInputBufferSize);
    EXPECT_EQ(AvFormat.avio_size(r.Context()), 17);
    EXPECT_EQ(AvFormat.avio_seek(r.Context(), 13, SEEK_SET), 13);
    // The big-endian read gives back the value avio_wb32 wrote.
    EXPECT_EQ(AvFormat.avio_rb32(r.Context()), 0x01020304u);
    EXPECT_EQ(AvioTell(r.Context()), 17);
    AvFormat.avio_r8(r.Context());
    // Reading a byte past offset 17 sets the end-of-file state.
    EXPECT_TRUE(AvFormat.avio_feof(r.Context()));
}

}  // namespace
