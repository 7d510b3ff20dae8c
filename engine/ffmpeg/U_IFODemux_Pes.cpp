// The packet side of the DVD title-set demuxer: the program-stream packet reader, the
// packets with their VOB shift, the time stamp of a position, and seeking by bisection
// over the VOBU address map.
#include <cstring>
#include <exception>
#include <vector>

#include "engine/ffmpeg/U_IFODemux.h"

namespace orv {

namespace {

// A 33-bit time stamp whose first byte is C.
std::int64_t ReadTime(AVIOContext* Pb, int C) {
    // Reads the remaining four bytes as two 16-bit words, each holding 15 stamp bits above a
    // marker bit that the shift by one drops.
    const std::int64_t A = AvFormat.avio_rb16(Pb), B = AvFormat.avio_rb16(Pb);
    // C gives bits 32..30 from its bits 3..1, A bits 29..15 and B bits 14..0; e.g. C=0x21,
    // A=0x0001, B=0x0003 gives 0 | 0 | 1 = 1.
    return (std::int64_t{(C >> 1) & 7} << 30) | ((A >> 1) << 15) | (B >> 1);
}

// Private stream 1 or any audio or video stream code; other codes carry no packet this reader
// returns.
bool IsPesCode(int Code) { return Code == 0xBD || (Code >= 0xC0 && Code <= 0xEF); }

}  // namespace

// Scans byte by byte for the next 00 00 01 start code, skips pack and system-level packets, parses
// the PES header and leaves the reader at the payload start; P gets the packet's start, key,
// stamps and payload size, and the caller must read or skip P.Size bytes before calling again.
int TIfoDemuxer::ReadPesHeader(AVIOContext* Pb, TPes& P) {
    // All ones, so no prefix can match until three real bytes have been shifted in.
    std::uint32_t State = 0xFFFFFFFFu;
    int Scanned = 0;
    for (;;) {
        // Bytes read without reaching a header or a skipped packet are bounded, so garbage ends in
        // an error instead of a read to the end of the data.
        if (Scanned > IfoPesSearchLimit) return AVERROR_INVALIDDATA;
        const int B = AvFormat.avio_r8(Pb);
        if (AvFormat.avio_feof(Pb)) return AVERROR_EOF;
        ++Scanned;
        State = (State << 8) | static_cast<std::uint32_t>(B);
        // The last four bytes must be 00 00 01 xx; the low byte is the stream code.
        if ((State & 0xFFFFFF00u) != 0x100u) continue;
        const int Code = static_cast<int>(State & 0xFF);
        // Start is the offset of the first 00 byte, from which the packet length is counted.
        const std::int64_t Start = AvioTell(Pb) - 4;
        // Reset so that bytes of this header cannot join later ones into a false prefix.
        State = 0xFFFFFFFFu;
        if (Code == 0xBA) {
            // Pack header: 10 more bytes (MPEG-2) or 8 (MPEG-1); stuffing is scanned over.
            const int First = AvFormat.avio_r8(Pb);
            // First has already consumed one header byte, hence 9 or 7.
            AvFormat.avio_skip(Pb, (First & 0xC0) == 0x40 ? 9 : 7);
            Scanned = 0;
            continue;
        }
        if (Code == 0xBB || Code == 0xBC || Code == 0xBE || Code == 0xBF) {
            // These packets carry a 16-bit length and are skipped whole.
            AvFormat.avio_skip(Pb, AvFormat.avio_rb16(Pb));
            Scanned = 0;
            continue;
        }
        if (!IsPesCode(Code)) continue;
        Scanned = 0;
        const int Len = AvFormat.avio_rb16(Pb);
        if (AvFormat.avio_feof(Pb)) return AVERROR_EOF;
        // A zero length gives no payload; the scan resumes after the length field.
        if (Len == 0) continue;
        // End is the first byte after the packet: 4 bytes of start code, 2 of length, then Len.
        const std::int64_t End = Start + 6 + Len;
        std::int64_t Pts = AV_NOPTS_VALUE, Dts = AV_NOPTS_VALUE;
        int C = AvFormat.avio_r8(Pb);
        // The 10 marker of an MPEG-2 header; its header length counts from after the third header
        // byte.
        if ((C & 0xC0) == 0x80) {
            const int Flags = AvFormat.avio_r8(Pb);
            const int HeaderLen = AvFormat.avio_r8(Pb);
            if (3 + HeaderLen > Len) continue;  // a header longer than its packet
            const std::int64_t HeaderEnd = AvioTell(Pb) + HeaderLen;
            // Stamps are read only when flagged and the header has room: 5 bytes for the PTS, 10
            // for both.
            if ((Flags & 0x80) && HeaderLen >= 5) {
                Pts = ReadTime(Pb, AvFormat.avio_r8(Pb));
                if ((Flags & 0x40) && HeaderLen >= 10) Dts = ReadTime(Pb, AvFormat.avio_r8(Pb));
            }
            // Skips the remaining optional fields and stuffing to the payload.
            AvFormat.avio_seek(Pb, HeaderEnd, SEEK_SET);
        } else {
            // MPEG-1 packet header: stuffing, buffer size, then the time stamps.
            for (int Stuffing = 0; C == 0xFF && Stuffing < 16; ++Stuffing) C = AvFormat.avio_r8(Pb);
            // A 01 prefix marks the two-byte buffer-size field; the byte after it holds the stamp
            // marker.
            if ((C & 0xC0) == 0x40) {
                AvFormat.avio_r8(Pb);
                C = AvFormat.avio_r8(Pb);
            }
            // 0010 marks a PTS alone, 0011 a PTS then a DTS, 0x0F no stamps; any other byte drops
            // the packet and scanning resumes.
            if ((C & 0xF0) == 0x20) {
                Pts = ReadTime(Pb, C);
            } else if ((C & 0xF0) == 0x30) {
                Pts = ReadTime(Pb, C);
                Dts = ReadTime(Pb, AvFormat.avio_r8(Pb));
            } else if (C != 0x0F) {
                continue;
            }
        }
        if (AvFormat.avio_feof(Pb)) return AVERROR_EOF;
        // A packet with only a PTS uses it as its DTS too.
        if (Dts == AV_NOPTS_VALUE) Dts = Pts;
        std::int64_t Size = End - AvioTell(Pb);
        // Negative when the header ran past the packet end; scanning resumes from here.
        if (Size < 0) continue;
        // A private stream 1 packet is keyed by its sub-stream byte (0..0xFF), any other by 0x100
        // plus its code, so the two ranges never collide.
        int Key = Code == 0xBD ? 0 : 0x100 + Code;
        if (Code == 0xBD) {
            if (Size < 1) continue;
            Key = AvFormat.avio_r8(Pb);
            --Size;
            // Audio sub-streams: frame count and first-access-unit pointer. An LPCM packet
            // keeps its own header, which its decoder reads from every packet.
            if (Key >= 0x80 && Key <= 0xBF) {
                // Too short for the 3 bytes: its payload is skipped and the next packet is sought.
                if (Size < 3) {
                    AvFormat.avio_skip(Pb, Size);
                    continue;
                }
                AvFormat.avio_skip(Pb, 3);
                Size -= 3;
            }
        }
        P.Pos = Start;
        P.Key = Key;
        P.Pts = Pts;
        P.Dts = Dts;
        P.Size = Size;
        return 0;
    }
}

// Reads headers until one belongs to a mapped, non-discarded stream and has payload, then copies
// that payload into Packet with its stamps shifted for their VOB.
int TIfoDemuxer::ReadPacket(AVFormatContext* Context, AVPacket* Packet) {
    if (!Context || !Context->pb || !Ifo_) return AVERROR(EINVAL);
    AVIOContext* Pb = Context->pb;
    for (;;) {
        TPes P;
        int R = ReadPesHeader(Pb, P);
        if (R < 0) return R;
        // Keys outside the table or mapped to -1 are not exposed as streams.
        const int Index = P.Key >= 0 && P.Key < static_cast<int>(StreamOfKey_.size())
                              ? StreamOfKey_[static_cast<std::size_t>(P.Key)]
                              : -1;
        // Skipping the payload lets the next header search start after it.
        if (Index < 0 || Context->streams[Index]->discard >= AVDISCARD_ALL || P.Size == 0) {
            AvFormat.avio_skip(Pb, P.Size);
            continue;
        }
        R = AvCodec.av_new_packet(Packet, static_cast<int>(P.Size));
        if (R < 0) return R;
        const int Got = AvFormat.avio_read(Pb, Packet->data, static_cast<int>(P.Size));
        if (Got <= 0) {
            AvCodec.av_packet_unref(Packet);
            return AVERROR_EOF;
        }
        if (Got < P.Size) {
            // The data ends inside the packet: what there is.
            Packet->size = Got;
            // Zeroes the padding after the shortened data, as after a full packet.
            std::memset(Packet->data + Got, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        }
        const std::int64_t Shift = VobShiftAt(Vobs_, P.Pos);
        Packet->stream_index = Index;
        // Absent stamps stay unset; present ones get the shift of the VOB holding the packet's
        // start.
        Packet->pts = P.Pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : P.Pts + Shift;
        Packet->dts = P.Dts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : P.Dts + Shift;
        Packet->pos = P.Pos;
        // A video packet is a key packet when it has a PTS, any other when it has a DTS, which
        // equals its PTS when only a PTS was present.
        const bool Key = P.Key == IfoVideoKey ? P.Pts != AV_NOPTS_VALUE : P.Dts != AV_NOPTS_VALUE;
        if (Key) Packet->flags |= AV_PKT_FLAG_KEY;
        return 0;
    }
}

// Seeks to *Pos and returns the shifted DTS of the first video packet with a DTS that starts
// before PosLimit, storing that packet's start in *Pos; AV_NOPTS_VALUE when none is found or
// reading fails.
std::int64_t TIfoDemuxer::ReadTimestamp(AVFormatContext* Context, int /*StreamIndex*/, std::int64_t* Pos,
                                        std::int64_t PosLimit) {
    if (!Context || !Context->pb || !Pos || !Ifo_) return AV_NOPTS_VALUE;
    AVIOContext* Pb = Context->pb;
    if (AvFormat.avio_seek(Pb, *Pos, SEEK_SET) < 0) return AV_NOPTS_VALUE;
    for (;;) {
        TPes P;
        if (ReadPesHeader(Pb, P) < 0 || P.Pos >= PosLimit) return AV_NOPTS_VALUE;
        if (P.Key == IfoVideoKey && P.Dts != AV_NOPTS_VALUE) {
            *Pos = P.Pos;
            return P.Dts + VobShiftAt(Vobs_, P.Pos);
        }
        // Other packets' payloads are skipped to reach the next header.
        AvFormat.avio_skip(Pb, P.Size);
    }
}

// Converts the time to stream 0's time base, collects VOBU start offsets from the address map,
// bisects them by each VOBU's first video DTS and puts the reader at the chosen VOBU.
int TIfoDemuxer::Seek(AVFormatContext* Context, int StreamIndex, std::int64_t Timestamp, int Flags) {
    if (!Context || !Context->pb || !Ifo_ || Context->nb_streams == 0) return AVERROR(EINVAL);
    if (StreamIndex >= static_cast<int>(Context->nb_streams)) return AVERROR(EINVAL);
    // A negative stream index means the time is in AV_TIME_BASE units; e.g. 2000000 becomes 180000
    // when stream 0 has a 1/90000 base.
    const AVRational From = StreamIndex < 0 ? AVRational{1, AV_TIME_BASE} : Context->streams[StreamIndex]->time_base;
    const std::int64_t Target = AvUtil.av_rescale_q(Timestamp, From, Context->streams[0]->time_base);

    std::vector<std::int64_t> Starts;
    const TVOBU_Address_Map& Map = Ifo_->VTS_VOBU_ADMAP();
    try {
        for (int i = 0; i < Map.GetCount(); ++i) {
            // Map entries are sector numbers of 2048 bytes, so entry 3 is offset 6144.
            const std::int64_t S = std::int64_t{Map.GetEntry(i)} * 2048;
            // Entries at or past the end of the data end the list.
            if (S >= DataSize_) break;
            // Only strictly rising offsets are kept, so duplicates and backward entries are
            // dropped and the list stays sorted.
            if (Starts.empty() || S > Starts.back()) Starts.push_back(S);
        }
    } catch (const std::exception&) {
        // A failure reading the map leads to the generic seek below.
        Starts.clear();
    }
    if (Starts.empty()) return TOwnDemuxer::Seek(Context, StreamIndex, Timestamp, Flags);

    // The last VOBU whose first picture is not later than the time; the first VOBU when
    // every one is later.
    auto TimeOf = [&](std::size_t i) {
        std::int64_t Pos = Starts[i];
        // Each VOBU is searched only up to the next VOBU's start, or to the data end for the last.
        return ReadTimestamp(Context, 0, &Pos, i + 1 < Starts.size() ? Starts[i + 1] : DataSize_);
    };
    std::size_t Lo = 0, Hi = Starts.size(), Best = 0;
    while (Lo < Hi) {
        const std::size_t Mid = Lo + (Hi - Lo) / 2;
        const std::int64_t T = TimeOf(Mid);
        // A VOBU without a time counts as later than the target. E.g. times 0, 100, 200 and target
        // 150: Mid 1 gives Best 1, Lo 2; Mid 2 gives Hi 2; Best stays 1.
        if (T != AV_NOPTS_VALUE && T <= Target) {
            Best = Mid;
            Lo = Mid + 1;
        } else {
            Hi = Mid;
        }
    }
    if (AvFormat.avio_seek(Context->pb, Starts[Best], SEEK_SET) < 0) return AVERROR(EIO);
    Resync(Context);
    return 0;
}

}  // namespace orv
