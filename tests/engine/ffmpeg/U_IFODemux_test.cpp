// The DVD title-set demuxer on folders authored by dvdauthor: the streams, languages,
// picture and duration lsdvd reads from the same folder; packets equal to those the
// library's own program-stream demuxer reads from the VOB; one timeline over two VOBs;
// LPCM decoded as the library decodes it; seeking; the picture widths a title set may
// have; and the VOB time shifts and audio sync entries on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/inputs/U_av_inputs.h"
#include "engine/dvd/U_IFO_Languages.h"
#include "engine/ffmpeg/U_IFODemux.h"
#include "tests/support/AvTestSupport.h"
#include "tests/support/DvdSourceDiscs.h"
#include "tests/support/LsdvdReport.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempDir.h"
#include "tests/support/RequireTool.h"

using namespace orv;
using namespace orv::test;

namespace {

// ---- VOB shifts and audio sync entries ---------------------------------------------

TEST(IfoVobTable, EachVobContinuesWhereTheVideoBeforeItEnded) {
    // VOBs whose video starts at 0: the second is moved by the first one's length.
    std::vector<TIfoVobEntry> Vobs = {{2, 4096, 8192, 0, 450000, 0}, {1, 0, 4096, 0, 900000, 0}};
    ComputeVobShifts(Vobs);
    ASSERT_EQ(Vobs.size(), 2u);
    EXPECT_EQ(Vobs[0].VobId, 1);  // in byte order
    EXPECT_EQ(VobShiftAt(Vobs, 0), 0);
    EXPECT_EQ(VobShiftAt(Vobs, 4095), 0);
    EXPECT_EQ(VobShiftAt(Vobs, 4096), 900000);
    EXPECT_EQ(VobShiftAt(Vobs, 100000), 900000);  // after the last VOB: its shift

    // VOBs whose video starts at 0.54 s each (as dvdauthor writes them): no gap at the join.
    std::vector<TIfoVobEntry> Late = {{1, 0, 4096, 48600, 270000, 0}, {2, 4096, 8192, 48600, 180000, 0}};
    ComputeVobShifts(Late);
    EXPECT_EQ(VobShiftAt(Late, 0), 0);
    EXPECT_EQ(48600 + VobShiftAt(Late, 5000), 48600 + 270000);
    // Packets before the first VOB's first byte are not moved.
    std::vector<TIfoVobEntry> Gap = {{1, 2048, 4096, 0, 90000, 0}};
    ComputeVobShifts(Gap);
    EXPECT_EQ(VobShiftAt(Gap, 0), 0);
}

TEST(IfoVobTable, AudioSyncEntries) {
    struct TCase {
        std::uint16_t Value;
        bool Names;
        int Sectors;
    };
    for (const TCase& C : std::vector<TCase>{{0x0000, false, 0},
                                             {0x3FFF, false, 0},  // no audio in this or the following VOBUs
                                             {0xBFFF, false, 0},
                                             {0x8000, false, 0},
                                             {0x0005, true, 5},
                                             {0x8005, true, -5},
                                             {0x3FFE, true, 16382}}) {
        int S = 0;
        EXPECT_EQ(AudioSyncOffset(C.Value, S), C.Names) << std::hex << C.Value;
        if (C.Names) {
            EXPECT_EQ(S, C.Sectors) << std::hex << C.Value;
        }
    }
}

// Video bytes of pictures whose coding extensions carry the given repeat flags, with a
// sequence extension (id 1) between them that must not count.
std::vector<std::uint8_t> PicturesWithRepeats(const std::vector<bool>& Repeats) {
    std::vector<std::uint8_t> V = {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x03, 0x00, 0x00};
    for (bool R : Repeats) {
        const std::uint8_t Flags = static_cast<std::uint8_t>(0x80 | (R ? 0x02 : 0x00));
        const std::vector<std::uint8_t> Picture = {0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8,  // picture header
                                                   0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, Flags, 0x80, 0x55};
        V.insert(V.end(), Picture.begin(), Picture.end());
    }
    return V;
}

TEST(IfoFieldRepeats, SoftPulldownIsToldFromThePictureFlags) {
    struct TCase {
        std::vector<bool> Repeats;
        int Limit;
        int Pictures, Counted;
        bool Film;
    };
    const std::vector<bool> ThreeTwo = {true, false, true, false, true, false, true, false, true, false, true, false};
    for (const TCase& C : std::vector<TCase>{
             {ThreeTwo, 48, 12, 6, true},                                        // 3:2 pulldown
             {std::vector<bool>(12, false), 48, 12, 0, false},                   // 29.97 video
             {{true, false, false, false, false, false, false, false, true}, 48, 9, 2, false},  // now and then
             {{true, false, true, false, true, false}, 48, 6, 3, false},         // too few pictures
             {ThreeTwo, 4, 4, 2, false}}) {                                      // up to the limit
        const std::vector<std::uint8_t> V = PicturesWithRepeats(C.Repeats);
        const TFieldRepeats R = CountFieldRepeats(V, C.Limit);
        EXPECT_EQ(R.Pictures, C.Pictures);
        EXPECT_EQ(R.Repeats, C.Counted);
        EXPECT_EQ(IsSoftPulldownFilm(R), C.Film) << R.Pictures << " " << R.Repeats;
    }
    // An extension cut off before its flag byte is not counted.
    std::vector<std::uint8_t> Cut = PicturesWithRepeats({true});
    Cut.resize(Cut.size() - 3);
    EXPECT_EQ(CountFieldRepeats(Cut, 48).Pictures, 0);
}

// Video bytes of GOPs of 12 pictures in display order (a GOP header, then each picture
// with its temporal reference), whose pictures repeat a field where Repeat says.
std::vector<std::uint8_t> GopsWithRepeats(int Pictures, const std::function<bool(int)>& Repeat) {
    std::vector<std::uint8_t> V;
    for (int i = 0; i < Pictures; ++i) {
        if (i % 12 == 0) V.insert(V.end(), {0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40});
        const int Ref = i % 12;
        const std::uint8_t Flags = static_cast<std::uint8_t>(0x80 | (Repeat(i) ? 0x02 : 0x00));
        const std::vector<std::uint8_t> Picture = {0, 0, 1, 0x00, static_cast<std::uint8_t>(Ref >> 2),
                                                   static_cast<std::uint8_t>(((Ref & 3) << 6) | 0x0F), 0xFF, 0xF8,
                                                   0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, Flags, 0x80, 0x55};
        V.insert(V.end(), Picture.begin(), Picture.end());
    }
    return V;
}

// Whether picture i of film at Num/Den shown at 25 repeats a field, as our pulldown spreads
// the repeats, the cadence begun Phase pictures in.
bool FilmRepeat(int i, std::int64_t Source, std::int64_t Step, int Phase) {
    auto Through = [&](std::int64_t k) { return (Source / 2 + (k + 1) * Step) / Source; };
    return Through(i + Phase) > Through(i + Phase - 1);
}

TEST(IfoFieldRepeats, PalFilmRateIsToldFromTheSpreadOfItsRepeats) {
    struct TCase {
        const char* Label;
        std::function<bool(int)> Repeat;
        TRational32 Rate;
    };
    const std::vector<TCase> Cases = {
        {"film 23.976 from its start", [](int i) { return FilmRepeat(i, 48000, 4100, 0); }, {24000, 1001}},
        {"film 24 from its start", [](int i) { return FilmRepeat(i, 48, 4, 0); }, {24, 1}},
        {"film 23.976 later in its cadence", [](int i) { return FilmRepeat(i, 48000, 4100, 7); }, {24000, 1001}},
        {"film 24 later in its cadence", [](int i) { return FilmRepeat(i, 48, 4, 9); }, {24, 1}},
        {"every twelfth, another tool", [](int i) { return i % 12 == 11; }, {24, 1}},
        {"25 fps video", [](int) { return false; }, {0, 1}},
        {"3:2 pulldown", [](int i) { return i % 2 == 0; }, {0, 1}},
        {"now and then", [](int i) { return i == 3 || i == 40 || i == 41; }, {0, 1}},
        {"stops repeating", [](int i) { return i < 40 && FilmRepeat(i, 48, 4, 0); }, {0, 1}}};
    for (const TCase& C : Cases) {
        const std::vector<std::uint8_t> V = GopsWithRepeats(FieldRepeatPictures, C.Repeat);
        // Handed over in pieces as the demuxer reads its packets, the last 7 bytes again.
        TFieldRepeats R;
        for (std::size_t At = 0; At < V.size(); At += 50) {
            const std::size_t From = At >= 7 ? At - 7 : 0;
            CountMoreFieldRepeats(R, std::span<const std::uint8_t>(V).subspan(From, std::min(V.size(), At + 50) - From),
                                  FieldRepeatPictures);
        }
        EXPECT_EQ(R.Pictures, FieldRepeatPictures) << C.Label;
        const TRational32 Rate = PalSoftPulldownFilmRate(R);
        EXPECT_EQ(Rate.Num, C.Rate.Num) << C.Label;
        EXPECT_EQ(Rate.Den, C.Rate.Den) << C.Label;
    }
}

// ---- on authored folders -------------------------------------------------------------

class IfoDemux : public testing::Test {
protected:
    void SetUp() override {
        std::string Msg;
        ASSERT_TRUE(EnsureAvLoaded(&Msg)) << Msg;
        std::vector<std::string> Missing = MissingDvdSourceTools();
        if (!ProgramOnPath("lsdvd")) Missing.push_back("lsdvd");
        if (!ProgramOnPath("ffprobe")) Missing.push_back("ffprobe");
        if (!Missing.empty()) {
            if (RunningInCi()) FAIL() << "missing tools: " << Missing.front();
            ORV_MISSING((::testing::Message() << "missing tools: " << Missing.front()).GetString());
        }
        RegisterIfoDemux();
    }

    // Opens the title set of a source disc.
    bool Open(TAv_input_file& In, const std::string& Disc, const std::string& Name = "VTS_01_0.IFO") {
        TFileCluster Files;
        Files.AddFile(DvdSourceDisc(Disc) + "/VIDEO_TS/" + Name, -1);
        In.SetFiles(Files);
        return In.Open();
    }

    static std::string Language(const AVStream* St) {
        const AVDictionaryEntry* E = AvUtil.av_dict_get(St->metadata, "language", nullptr, 0);
        std::string Two;
        return E && LanguageCode3To2(E->value, Two) ? Two : std::string();
    }
};

std::string LsdvdFormat(AVCodecID Id) {
    switch (Id) {
        case AV_CODEC_ID_AC3: return "ac3";
        case AV_CODEC_ID_MP2: return "mpeg1";
        case AV_CODEC_ID_PCM_DVD: return "lpcm";
        case AV_CODEC_ID_DTS: return "dts";
        default: return "?";
    }
}

TEST_F(IfoDemux, StreamsPictureAndDurationAreWhatLsdvdReads) {
    for (const char* Disc : {"pal", "ntsc"}) {
        SCOPED_TRACE(Disc);
        TAv_input_file In;
        TLogCollector Log(In);
        ASSERT_TRUE(Open(In, Disc)) << Log.All();
        EXPECT_EQ(In.FormatName(), "IFO/VOB/BUP");
        std::string Error;
        const auto Titles = LsdvdTitlesOf(DvdSourceDisc(Disc), &Error);
        ASSERT_EQ(Titles.size(), 1u) << Error;
        const TLsdvdTitle& T = Titles[0];

        ASSERT_TRUE(In.HasVideo);
        EXPECT_EQ(In.VideoStream, 0);
        EXPECT_EQ(In.Width, T.Width);
        EXPECT_EQ(In.Height, T.Height);
        EXPECT_NEAR(In.FrameRate(), T.Fps, 0.01);
        EXPECT_NEAR(In.AspectRatio, T.Aspect == "16/9" ? 16.0 / 9 : 4.0 / 3, 0.01);
        EXPECT_NEAR(In.Duration / 1e6, T.Length, 0.05);

        ASSERT_EQ(In.AudioCount, static_cast<int>(T.Audio.size()));
        for (int a = 0; a < In.AudioCount; ++a) {
            SCOPED_TRACE("audio " + std::to_string(a));
            const AVStream* St = In.AudioStream(a);
            const TLsdvdAudio& L = T.Audio[static_cast<std::size_t>(a)];
            EXPECT_EQ(LsdvdFormat(St->codecpar->codec_id), L.Format);
            EXPECT_EQ(Language(St), L.LangCode);
            EXPECT_EQ(St->codecpar->sample_rate, L.Frequency);
            // dvdauthor does not read DTS headers: its channel count for DTS is a guess.
            if (L.Format != "dts") {
                EXPECT_EQ(St->codecpar->ch_layout.nb_channels, L.Channels);
            }
            if (L.Format == "lpcm") {
                EXPECT_EQ(std::to_string(St->codecpar->bits_per_coded_sample) + "bit", L.Quantization);
            }
        }
        ASSERT_EQ(In.SubtitleCount, static_cast<int>(T.Subpictures.size()));
        for (int s = 0; s < In.SubtitleCount; ++s) {
            const AVStream* St = In.FormatContext->streams[In.SubtitleStreams[static_cast<std::size_t>(s)]];
            EXPECT_EQ(St->codecpar->codec_id, AV_CODEC_ID_DVD_SUBTITLE);
            EXPECT_EQ(Language(St), T.Subpictures[static_cast<std::size_t>(s)].LangCode);
        }
    }
}

TEST_F(IfoDemux, DtsIsDescribedFromItsFirstFrame) {
    TAv_input_file In;
    TLogCollector Log(In);
    ASSERT_TRUE(Open(In, "ntsc")) << Log.All();
    const AVStream* Dts = nullptr;
    for (int a = 0; a < In.AudioCount; ++a)
        if (In.AudioStream(a)->codecpar->codec_id == AV_CODEC_ID_DTS) Dts = In.AudioStream(a);
    ASSERT_NE(Dts, nullptr);
    // ffprobe's view of the VOB the frames come from.
    const TProbeMap P = FfProbe(DvdSourceDisc("ntsc") + "/VIDEO_TS/VTS_01_1.VOB", false);
    std::string Index;
    for (int i = 0; i < 8 && Index.empty(); ++i)
        if (P.count("streams.stream." + std::to_string(i) + ".codec_name") &&
            P.at("streams.stream." + std::to_string(i) + ".codec_name") == "dts")
            Index = std::to_string(i);
    ASSERT_FALSE(Index.empty());
    EXPECT_EQ(std::to_string(Dts->codecpar->ch_layout.nb_channels), P.at("streams.stream." + Index + ".channels"));
    EXPECT_EQ(std::to_string(Dts->codecpar->sample_rate), P.at("streams.stream." + Index + ".sample_rate"));
    EXPECT_EQ(Dts->codecpar->bit_rate, 768000);
    EXPECT_EQ(Dts->codecpar->frame_size, 512);
}

// The packets of one kind, as ffprobe lists them: pts and size.
struct TPacketRow {
    std::int64_t Pts;
    int Size;
};

std::map<std::string, std::vector<TPacketRow>> ProbePackets(const std::string& File) {
    const TProbeMap P = FfProbe(File, true);
    std::map<std::string, std::vector<TPacketRow>> Rows;
    for (int i = 0;; ++i) {
        const std::string Key = "packets.packet." + std::to_string(i) + ".";
        if (!P.count(Key + "stream_index")) break;
        const std::string Codec = P.at("streams.stream." + P.at(Key + "stream_index") + ".codec_name");
        const std::string Pts = P.at(Key + "pts");
        Rows[Codec].push_back({Pts == "N/A" ? AV_NOPTS_VALUE : std::atoll(Pts.c_str()), std::atoi(P.at(Key + "size").c_str())});
    }
    return Rows;
}

TEST_F(IfoDemux, PacketsAreThoseTheLibraryReadsFromTheVob) {
    TAv_input_file In;
    TLogCollector Log(In);
    ASSERT_TRUE(Open(In, "ntsc")) << Log.All();
    std::map<std::string, std::vector<TPacketRow>> Ours;
    TAvPacketPtr Pkt = MakeAvPacket();
    while (In.ReadPacket(Pkt.get())) {
        const AVCodecID Id = In.FormatContext->streams[Pkt->stream_index]->codecpar->codec_id;
        Ours[AvCodec.avcodec_get_name(Id)].push_back({Pkt->pts, Pkt->size});
    }
    const auto Theirs = ProbePackets(DvdSourceDisc("ntsc") + "/VIDEO_TS/VTS_01_1.VOB");
    for (const char* Codec : {"dts", "pcm_dvd", "dvd_subtitle", "mpeg2video"}) {
        SCOPED_TRACE(Codec);
        ASSERT_TRUE(Theirs.count(Codec));
        const auto& A = Ours[Codec];
        const auto& B = Theirs.at(Codec);
        ASSERT_EQ(A.size(), B.size());
        std::size_t Stamped = 0;
        for (std::size_t i = 0; i < A.size(); ++i) {
            EXPECT_EQ(A[i].Size, B[i].Size) << "packet " << i;
            // A packet's time belongs to the first frame that begins in it; the library also
            // fills in the times of the frames after it, which the title set does downstream.
            if (A[i].Pts != AV_NOPTS_VALUE) {
                ++Stamped;
                EXPECT_EQ(A[i].Pts, B[i].Pts) << "packet " << i;
            }
        }
        EXPECT_GE(Stamped * 3, A.size()) << "too few frames carry a time";
    }
}

TEST_F(IfoDemux, TwoVobsPlayAsOneTimeline) {
    TAv_input_file In;
    TLogCollector Log(In);
    ASSERT_TRUE(Open(In, "pal")) << Log.All();
    auto* Demuxer = dynamic_cast<TIfoDemuxer*>(In.OwnDemuxer());
    ASSERT_NE(Demuxer, nullptr);
    ASSERT_EQ(Demuxer->Vobs().size(), 2u);
    std::vector<std::int64_t> Pts;
    std::map<int, std::vector<std::int64_t>> Audio;
    TAvPacketPtr Pkt = MakeAvPacket();
    while (In.ReadPacket(Pkt.get())) {
        if (Pkt->pts == AV_NOPTS_VALUE) continue;
        const AVMediaType Type = In.FormatContext->streams[Pkt->stream_index]->codecpar->codec_type;
        if (Type == AVMEDIA_TYPE_VIDEO) Pts.push_back(Pkt->pts);
        if (Type == AVMEDIA_TYPE_AUDIO) Audio[Pkt->stream_index].push_back(Pkt->pts);
    }
    std::sort(Pts.begin(), Pts.end());
    ASSERT_GT(Pts.size(), 90u);
    // 25 pictures a second, none missing, and no gap of a picture where the second VOB
    // begins (its navigation packs give the first VOB's video a few milliseconds more).
    for (std::size_t i = 1; i < Pts.size(); ++i) {
        EXPECT_GE(Pts[i] - Pts[i - 1], 3600) << "picture " << i;
        EXPECT_LT(Pts[i] - Pts[i - 1], 3600 + 1800) << "picture " << i;
    }
    EXPECT_NEAR((Pts.back() - Pts.front() + 3600) / 90000.0, 4.0, 0.02);
    // The sound runs on as well: the frames that carry a time follow each other closely.
    ASSERT_EQ(Audio.size(), 3u);
    for (const auto& [Stream, Times] : Audio) {
        std::vector<std::int64_t> T = Times;
        std::sort(T.begin(), T.end());
        for (std::size_t i = 1; i < T.size(); ++i) EXPECT_LT(T[i] - T[i - 1], 13500) << "stream " << Stream;
        EXPECT_NEAR((T.back() - Pts.front()) / 90000.0, 4.0, 0.1) << "stream " << Stream;
    }
}

// Decoded samples of an LPCM stream, as raw bytes of the decoder's sample format.
std::string DecodeAll(TAv_input_file& In, int Stream) {
    const AVCodecParameters* Par = In.FormatContext->streams[Stream]->codecpar;
    const AVCodec* Codec = AvCodec.avcodec_find_decoder(Par->codec_id);
    TAvCodecContextPtr C(AvCodec.avcodec_alloc_context3(Codec));
    AvCodec.avcodec_parameters_to_context(C.get(), Par);
    if (!Codec || AvCodec.avcodec_open2(C.get(), Codec, nullptr) < 0) return {};
    std::string Samples;
    TAvPacketPtr Pkt = MakeAvPacket();
    TAvFramePtr F = MakeAvFrame();
    auto Drain = [&] {
        while (AvCodec.avcodec_receive_frame(C.get(), F.get()) == 0) {
            const int Bytes = AvUtil.av_get_bytes_per_sample(static_cast<AVSampleFormat>(F->format)) *
                              F->nb_samples * F->ch_layout.nb_channels;
            Samples.append(reinterpret_cast<const char*>(F->data[0]), static_cast<std::size_t>(Bytes));
        }
    };
    while (In.ReadPacket(Pkt.get())) {
        if (Pkt->stream_index != Stream) continue;
        AvCodec.avcodec_send_packet(C.get(), Pkt.get());
        Drain();
    }
    AvCodec.avcodec_send_packet(C.get(), nullptr);
    Drain();
    return Samples;
}

TEST_F(IfoDemux, LpcmDecodesAsTheLibraryDecodesTheVob) {
    struct TCase {
        const char* Disc;
        const char* Raw;  // the decoder's sample format as ffmpeg writes it
    };
    for (const TCase& C : {TCase{"ntsc", "s32le"}, TCase{"pal", "s16le"}}) {
        SCOPED_TRACE(C.Disc);
        TAv_input_file In;
        TLogCollector Log(In);
        ASSERT_TRUE(Open(In, C.Disc)) << Log.All();
        const AVStream* St = nullptr;
        for (int a = 0; a < In.AudioCount; ++a)
            if (In.AudioStream(a)->codecpar->codec_id == AV_CODEC_ID_PCM_DVD) St = In.AudioStream(a);
        ASSERT_NE(St, nullptr);
        const std::string Ours = DecodeAll(In, St->index);
        // The same stream of the first VOB, read and decoded by the library alone.
        const std::string Vob = DvdSourceDisc(C.Disc) + "/VIDEO_TS/VTS_01_1.VOB";
        const TProbeMap P = FfProbe(Vob, false);
        std::string Index;
        for (int i = 0; i < 8 && Index.empty(); ++i) {
            const auto It = P.find("streams.stream." + std::to_string(i) + ".codec_name");
            if (It != P.end() && It->second == "pcm_dvd") Index = std::to_string(i);
        }
        ASSERT_FALSE(Index.empty());
        std::string Theirs;
        ASSERT_EQ(RunForOutput({"ffmpeg", "-nostdin", "-v", "error", "-i", Vob, "-map", "0:" + Index, "-f", C.Raw, "-"},
                               &Theirs, TToolStream::Null),
                  0);
        ASSERT_GT(Theirs.size(), 100000u);
        EXPECT_EQ(Ours.size(), Theirs.size());
        EXPECT_TRUE(Ours == Theirs) << "the decoded samples differ";
    }
}

TEST_F(IfoDemux, SeeksToTheVobuBeforeTheTime) {
    TAv_input_file In;
    TLogCollector Log(In);
    ASSERT_TRUE(Open(In, "pal")) << Log.All();
    TAvPacketPtr Pkt = MakeAvPacket();
    std::int64_t First = AV_NOPTS_VALUE;
    while (First == AV_NOPTS_VALUE && In.ReadPacket(Pkt.get()))
        if (Pkt->stream_index == 0) First = Pkt->dts;
    ASSERT_NE(First, AV_NOPTS_VALUE);
    for (double Seconds : {2.5, 3.3, 1.0, 0.0}) {
        SCOPED_TRACE(Seconds);
        const std::int64_t Target = First + static_cast<std::int64_t>(Seconds * 90000);
        ASSERT_TRUE(In.Seek(Target * 100 / 9));
        std::int64_t Got = AV_NOPTS_VALUE;
        bool Key = false;
        while (Got == AV_NOPTS_VALUE && In.ReadPacket(Pkt.get()))
            if (Pkt->stream_index == 0) {
                Got = Pkt->dts;
                Key = (Pkt->flags & AV_PKT_FLAG_KEY) != 0;
            }
        EXPECT_TRUE(Key);
        EXPECT_LE(Got, Target);
        EXPECT_GT(Got, Target - 12 * 3600 - 3600);  // within the VOBU (12 pictures) before
    }
}

TEST_F(IfoDemux, TitleSetsOf704And352PixelsOpen) {
    struct TCase {
        const char* Disc;
        int Width, Height;
        AVRational Sar;
    };
    for (const TCase& C : {TCase{"pal352", 352, 288, {12, 11}}, TCase{"pal704", 704, 576, {16, 11}}}) {
        SCOPED_TRACE(C.Disc);
        TAv_input_file In;
        TLogCollector Log(In);
        ASSERT_TRUE(Open(In, C.Disc)) << Log.All();
        EXPECT_EQ(In.Width, C.Width);
        EXPECT_EQ(In.Height, C.Height);
        EXPECT_EQ(In.SampleAspectNum, C.Sar.num);
        EXPECT_EQ(In.SampleAspectDen, C.Sar.den);
        EXPECT_EQ(In.AudioCount, 1);
        ASSERT_TRUE(In.OpenDecoders());
        // The pictures decode at that size.
        TAvPacketPtr Pkt = MakeAvPacket();
        TAvFramePtr Picture = MakeAvFrame();
        bool Got = false;
        while (!Got && In.ReadPacket(Pkt.get()))
            if (Pkt->stream_index == In.VideoStream) {
                ASSERT_TRUE(In.DecodeVideoFrame(Pkt.get(), Picture.get(), Got));
            }
        EXPECT_TRUE(Got);
    }
}

TEST_F(IfoDemux, TheVideoManagerIsRefusedWithAClearError) {
    TAv_input_file In;
    TLogCollector Log(In);
    EXPECT_FALSE(Open(In, "pal", "VIDEO_TS.IFO"));
    EXPECT_TRUE(Log.Contains(EVT_ERROR, "video manager")) << Log.All();
}

TEST_F(IfoDemux, AnyFileOfTheSetOpensTheSet) {
    for (const char* Name : {"VTS_01_0.BUP", "vts_01_0.ifo"}) {
        SCOPED_TRACE(Name);
        const std::string Dir = DvdSourceDisc("pal352") + "/VIDEO_TS/";
        orv::test::TempDir Copy;
        // A copy whose names are lower case, as discs copied by some tools have them.
        for (const char* F : {"VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"}) {
            std::string Lower = F;
            if (std::string(Name) == "vts_01_0.ifo")
                std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char c) { return std::tolower(c); });
            WriteFile(Copy.file(Lower), ReadFile(Dir + F));
        }
        TFileCluster Files;
        Files.AddFile(Copy.file(Name), -1);
        TAv_input_file In;
        TLogCollector Log(In);
        In.SetFiles(Files);
        ASSERT_TRUE(In.Open()) << Log.All();
        EXPECT_EQ(In.FormatName(), "IFO/VOB/BUP");
        EXPECT_EQ(In.AudioCount, 1);
    }
}

}  // namespace
