/*
 * Builds VOBUs as in-memory pack images held in a deque, oldest first, and models the video
 * decoder buffer that drives the system clock reference. BeginVobu completes the newest VOBU,
 * writes its image at its sector, and starts the next one in the freed image memory. It opens a
 * new cell or VOB when the unit's ids change, and a new VOB restarts the clock and buffer model.
 * WriteOldest later completes a held record's navigation pack once the newest VOBU is more than
 * HoldSpan later or in another cell, and Finish drains all records. NextScr, VideoPackStep and
 * AdjustScr share Scr_, Fullness_ and Pictures_, and the pack writers call them once per pack.
 */
#include "engine/dvd/U_DVDMux_50_Gop.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/base/U_Format.h"
#include "engine/base/U_Round.h"
#include "engine/dvd/U_DVDMux_50.h"

namespace orv {

namespace {

// One second in 90 kHz ticks; NextScr lets the clock trail a target time by at most this much.
constexpr std::int64_t kSecond = 90000;

// Keeps the low 32 bits through an unsigned conversion, so a negative value wraps, e.g. -1 becomes
// 0xFFFFFFFF.
std::uint32_t Low32(std::int64_t V) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(V)); }

}  // namespace

// ---- TGopStorage ----

TGopStorage::TGopStorage(TGopBuffer& O, TGopStorage* P, std::uint32_t Sector, std::vector<std::uint8_t> Memory)
    : Owner(O), Previous(P), FirstSector(Sector) {
    // The spare vector's capacity is kept, but its old contents are cleared before the navigation
    // pack's sector is reserved.
    Image.Data() = std::move(Memory);
    Image.Data().clear();
    Image.Data().reserve(204800);
    // With the size set to one pack, the first BeginPack starts at byte 2048 and returns 1,
    // matching PackCount starting at 1.
    Image.SetSize(kPackSize);  // the navigation pack, filled when the VOBU is written
    Image.Seek(0, soEnd);
    PictureEnds.fill(-1);
    Forward.fill(kNoVobu);
    Backward.fill(kNoVobu);
}

// Any open pack is padded first, so the new pack always starts on a pack boundary at the image's
// end; the returned index is the count before the increment.
int TGopStorage::BeginPack() {
    ClosePack();
    PackStart_ = Image.Size();
    Image.Seek(PackStart_, soBeginning);
    Left = 0;
    return static_cast<int>(PackCount++);
}

void TGopStorage::StartPayload() {
    if (PackStart_ < 0) throw std::logic_error("No pack is open");
    // Left is measured from the position after the headers; e.g. a pack starting at 2048 whose
    // headers end at 2071 leaves 2048 + 2048 - 2071 = 2025 bytes.
    Left = static_cast<int>(PackStart_ + kPackSize - Image.Position());
}

void TGopStorage::ClosePack() {
    if (PackStart_ < 0) return;
    orv::ClosePack(Image, PackStart_, Left);
    // Resetting the start makes a second ClosePack a no-op, which CompleteCurrent and FlushHeld
    // rely on after the pack writers have closed their own packs.
    PackStart_ = -1;
    Left = 0;
}

void TGopStorage::Put(const std::uint8_t* Data, int Count) {
    // Empty writes are accepted even when no pack is open.
    if (Count <= 0) return;
    if (PackStart_ < 0 || Count > Left)
        throw std::logic_error(Format("%d payload bytes do not fit the %d bytes left in the pack", {Count, Left}));
    Image.WriteBuffer(Data, Count);
    Left -= Count;
}

void TGopStorage::RecordPicture(std::uint8_t Type) {
    // Types beyond the first 16 are dropped, but PictureCount keeps counting, so readers clamp it
    // with MaxPictures.
    if (PictureCount < MaxPictures) PictureTypes[static_cast<std::size_t>(PictureCount)] = Type;
    ++PictureCount;
}

void TGopStorage::SetPendingEnds(int Pack) {
    // Only ends still at -1 change, so a picture keeps the first pack assigned to it.
    const int N = std::min(PictureCount, MaxPictures);
    for (int i = 0; i < N; ++i)
        if (PictureEnds[static_cast<std::size_t>(i)] < 0) PictureEnds[static_cast<std::size_t>(i)] = Pack;
}

std::array<std::uint32_t, 3> TGopStorage::ReferenceEnds() const {
    std::array<std::uint32_t, 3> R{};
    const int N = std::min(PictureCount, MaxPictures);
    int K = 0;
    for (int i = 0; i < N && K < 3; ++i) {
        const std::uint8_t T = PictureTypes[static_cast<std::size_t>(i)];
        if (T != 1 && T != 2) continue;  // I and P pictures are the references
        // A reference's end is taken from the following picture's end pack; the last recorded
        // picture has none, and an end of -1 or 0 also yields 0. E.g. types I,B,B,P with ends
        // 3,4,5,7 give {4,0,0}.
        const int End = i + 1 < N ? PictureEnds[static_cast<std::size_t>(i + 1)] : -1;
        R[static_cast<std::size_t>(K++)] = End > 0 ? static_cast<std::uint32_t>(End) : 0;
    }
    return R;
}

// ---- TGopBuffer ----

TGopBuffer::TGopBuffer(TVobuCollection& C, TStream& W, std::uint32_t NextSector, int FrameRate,
                       std::int64_t FrameDuration, std::int64_t VideoEndTicks)
    : Collection(C),
      Writer(W),
      NextSector_(NextSector),
      FrameRate_(FrameRate),
      FrameDuration_(FrameDuration),
      VobVideoEnd_(VideoEndTicks) {
    Nav_.SetFrameRate(FrameRate);
}

std::int64_t TGopBuffer::ComputePtsOffset(const std::vector<std::unique_ptr<TAvPacketContainer>>& Unit,
                                          std::int64_t FrameDuration) {
    // The bytes that go out before the first picture can be decoded: everything
    // ahead of the first audio, and the first non-audio container after that run.
    std::int64_t Sum = 0;
    std::size_t I = 0;
    const std::size_t N = Unit.size();
    while (I < N && Unit[I]->Kind != MPK_AUDIO) Sum += Unit[I++]->Size;
    if (I < N) {
        while (I + 1 < N && Unit[I]->Kind == MPK_AUDIO) ++I;
        Sum += Unit[I]->Size;
    }
    // Continuing the example, Trunc(5001 * 147 / 2021.0) = 363; an empty unit gives 0.
    std::int64_t Offset = Trunc(static_cast<double>(Sum + 1) * 147 / 2021.0);
    Offset = std::min(Offset, 6 * FrameDuration);
    // Clamped to [FrameDuration/2, 6*FrameDuration]: with FrameDuration 3600 the 363 becomes 1800.
    Offset = std::max(Offset, FrameDuration / 2);
    return Offset;
}

// Must run once per VOBU before its image is written, because it fixes PackCount and moves
// NextSector_ to where the next VOBU starts.
void TGopBuffer::CompleteCurrent() {
    TGopStorage& V = *Vobus_.back();
    V.ClosePack();
    // Pictures whose data lies wholly in the packs written end in the last of them.
    V.SetPendingEnds(static_cast<int>(V.PackCount) - 1);
    // A pack left short or overlong makes the image size differ from whole packs, which throws
    // instead of shifting every later sector.
    if (V.Image.Size() != static_cast<std::int64_t>(V.PackCount) * kPackSize)
        throw std::logic_error(Format("VOBU image of %d bytes holds %d packs",
                                      {V.Image.Size(), static_cast<std::int64_t>(V.PackCount)}));
    NextSector_ += V.PackCount;
}

// Uses NextSector_, so it must follow CompleteCurrent. E.g. cell start 3600, last VOBU start 90000
// with duration 45000 gives 131400.
void TGopBuffer::CloseCell(const TGopStorage& Last) {
    if (!Cell_) return;
    Cell_->LastSector = NextSector_ - 1;
    Cell_->Duration = Last.StartPts - Cell_->StartPts + Last.Duration;
}

void TGopBuffer::BeginVobu(const TAvPacketContainer& U,
                           const std::vector<std::unique_ptr<TAvPacketContainer>>& Unit) {
    // The previous VOBU is completed and written before the new one is created, since its first
    // sector is the NextSector_ this leaves.
    TGopStorage* Prev = Current();
    if (Prev) CompleteCurrent();
    if (Prev) {
        // VOBUs are contiguous, so the distance to the next one is the previous VOBU's pack count,
        // and the same distance serves as New's backward link.
        Prev->Next = kVobuPresent | Prev->PackCount;
        WriteImage(*Prev);
    }
    // WriteImage has just moved the previous image's memory into SpareImage_, so the new VOBU
    // reuses it.
    auto New = std::make_unique<TGopStorage>(*this, Prev, NextSector_, std::move(SpareImage_));
    if (Prev) {
        New->Prev = Prev->Next;
        // Called while Prev is still the newest held entry, so its backward table is computed now
        // that it is complete. The newest entry is never written out here, so Prev stays valid for
        // New.
        WriteOutChecks();
        New->Page = Prev->Page;
        New->Highlight = Prev->Highlight;
    }

    // A new cell starts when none exists yet or when the VOB id or cell id differs from the last
    // unit's.
    if (!Cell_ || U.VobId != VobId_ || U.CellId != CellId_) {
        if (Prev) CloseCell(*Prev);
        const bool NewVob = !Cell_ || U.VobId != VobId_;
        TCell& C = Collection.Cells.Add();
        C.VobId = U.VobId;
        C.CellId = U.CellId;
        C.FirstSector = NextSector_;
        C.StartPts = FrameDuration_ + U.Dts;
        if (NewVob) {
            // Every VOB has a clock of its own, starting at 0.
            VobStartDts_ = U.Dts;
            Scr_ = 0;
            Scr90_ = 0;
            Arrival_ = 0;
            Fullness_ = 0;
            Pictures_.clear();
            // The PTS offset is computed from the first VOB's first unit only and then reused for
            // every later VOB.
            if (!HasPtsOffset_) {
                PtsOffset_ = ComputePtsOffset(Unit, FrameDuration_);
                HasPtsOffset_ = true;
            }
            // Cleared so the first video pack of each VOB carries the P-STD buffer field again.
            VideoPstdSent = false;
        }
        C.VobStartDts = VobStartDts_;
        VobId_ = U.VobId;
        CellId_ = U.CellId;
        Cell_ = &C;
        // Set once. E.g. FrameDuration 3600 and PtsOffset 1800 give a start of 5400, and
        // VideoEndTicks 900000 becomes 905400.
        if (!VideoTimesSet_) {
            VobVideoStart_ = FrameDuration_ + PtsOffset_;
            VobVideoEnd_ += VobVideoStart_;
            VideoTimesSet_ = true;
        }
    }

    // Shifted by one frame duration like the cell's StartPts, so the cell duration arithmetic
    // stays consistent.
    New->StartPts = FrameDuration_ + U.Dts;
    New->Duration = U.UnitDuration;
    New->UopCtl = U.UopCtl;
    // The clock is advanced first, so the navigation pack gets the clock after buffer pressure
    // from the held pictures is taken into account.
    AdjustScr(TDvdMultiplexer::VobuStartBufferLimit);
    New->NavScr = NextScr(U.Dts);

    New->Cell = Cell_;
    // Index 0 marks the first VOBU of the cell in the navigation pack.
    New->Index = Cell_->VobuCount++;
    Cell_->LastVobuSector = NextSector_;
    for (std::size_t i = 0; i < Subpictures.size(); ++i)
        if (Subpictures[i].Started)
            New->SubpictureSync[i] = kVobuPresent | ((New->FirstSector - Subpictures[i].Sector) & 0x7FFFFFFF);
    Vobus_.push_back(std::move(New));
}

void TGopBuffer::Finish() {
    // Nothing was ever started, so nothing is written.
    if (Vobus_.empty()) return;
    CompleteCurrent();
    ComputeBackward(Vobus_.size() - 1);
    CloseCell(*Vobus_.back());
    // The last VOBU's image goes out before the held records are completed, because WriteOldest
    // overwrites sectors that must already exist.
    WriteImage(*Vobus_.back());
    while (!Vobus_.empty()) WriteOldest();
}

std::vector<TSearchVobu> TGopBuffer::SearchView() const {
    std::vector<TSearchVobu> View;
    View.reserve(Vobus_.size());
    for (const auto& V : Vobus_)
        View.push_back(TSearchVobu{static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(V->Cell)), V->Index,
                                   V->StartPts, V->FirstSector});
    return View;
}

void TGopBuffer::ComputeBackward(std::size_t V) {
    const std::vector<TSearchVobu> View = SearchView();
    Vobus_[V]->Backward = BackwardSearchEntries(View, V);
}

void TGopBuffer::WriteOutChecks() {
    for (;;) {
        // Recomputed on every pass, because the newest entry's backward table depends on which
        // older VOBUs are still held.
        ComputeBackward(Vobus_.size() - 1);
        if (Vobus_.size() < 2) return;
        const TGopStorage& Oldest = *Vobus_.front();
        const TGopStorage& Newest = *Vobus_.back();
        // A VOBU is written out once the newest held VOBU starts more than HoldSpan later or
        // belongs to another cell; only then are its forward entries final.
        if (Newest.StartPts - Oldest.StartPts > TDvdMultiplexer::HoldSpan || Newest.Cell != Oldest.Cell)
            WriteOldest();
        else
            return;
    }
}

std::int64_t TGopBuffer::FillNavOf(const TGopStorage& V, bool LastOfCell) {
    TNavVobuInfo I;
    I.FirstSector = V.FirstSector;
    I.PackCount = V.PackCount;
    I.UopCtl = V.UopCtl;
    I.StartPts = V.StartPts;
    I.Duration = V.Duration;
    I.PictureCount = V.PictureCount;
    I.FirstOfCell = V.Index == 0;
    I.LastOfCell = LastOfCell;
    I.CellStartPts = V.Cell->StartPts;
    I.PtsOffset = PtsOffset_;
    I.VobStartDts = V.Cell->VobStartDts;
    I.FrameDuration = FrameDuration_;
    I.NavScr = V.NavScr;
    I.RefEa = V.ReferenceEnds();
    I.VobId = V.Cell->VobId;
    I.CellId = V.Cell->CellId;
    I.VobVideoStart = Low32(VobVideoStart_);
    I.VobVideoEnd = Low32(VobVideoEnd_);
    I.NextVobu = V.Next;
    I.PrevVobu = V.Prev;
    I.Forward = V.Forward;
    I.Backward = V.Backward;
    I.AudioSync = V.AudioSync;
    I.AudioPresent = V.AudioPresent;
    I.SubpictureSync = V.SubpictureSync;
    // Started bits reflect the sub-picture state at the moment of filling, not the moment the VOBU
    // began.
    for (std::size_t i = 0; i < Subpictures.size(); ++i)
        if (Subpictures[i].Started) I.SubpictureStarted |= 1u << i;
    I.Highlight = V.Highlight.get();
    return Nav_.FillNav(I);
}

void TGopBuffer::WriteImage(TGopStorage& V) {
    // The forward search entries and what depends on later VOBUs are not known yet:
    // the navigation pack is written as far as known and completed by WriteOldest.
    FillNavOf(V, true);
    V.Image.Seek(0, soBeginning);
    WriteNavigationPack(V.Image, PackHeader_, Nav_, V.NavScr, Collection.AudioStreamCount());
    const std::int64_t Size = V.Image.Size();
    // The image lands at its sector's byte offset, e.g. sector 10 starts at byte 20480.
    Writer.Seek(static_cast<std::int64_t>(V.FirstSector) * kPackSize, soBeginning);
    Writer.WriteBuffer(V.Image.Data().data(), Size);
    Collection.BytesWritten += Size;
    // The memory goes to the next VOBU, and shrink_to_fit leaves the held record without image
    // storage.
    SpareImage_ = std::move(V.Image.Data());
    V.Image.Data().clear();
    V.Image.Data().shrink_to_fit();
    V.Image.Seek(0, soBeginning);
}

void TGopBuffer::WriteOldest() {
    TGopStorage& V = *Vobus_.front();
    // The forward table is built over the held view from position 0, bounded by the cell's VOBU
    // count so far.
    V.Forward = ForwardSearchEntries(SearchView(), 0, V.Cell->VobuCount);
    // Last of cell when nothing newer is held or the next held VOBU is in another cell. The
    // duration stored is the one the navigation pack states.
    V.Duration = FillNavOf(V, Vobus_.size() < 2 || Vobus_[1]->Cell != V.Cell);
    // The cell takes the page of its first VOBU that carries one.
    if (V.Page && !V.Cell->Page) V.Cell->Page = V.Page;

    NavImage_.SetSize(0);
    NavImage_.Seek(0, soBeginning);
    WriteNavigationPack(NavImage_, PackHeader_, Nav_, V.NavScr, Collection.AudioStreamCount());
    // Only the navigation pack is rewritten; the writer's position is restored so later images
    // continue at the end.
    const std::int64_t End = Writer.Position();
    Writer.Seek(static_cast<std::int64_t>(V.FirstSector) * kPackSize, soBeginning);
    Writer.WriteBuffer(NavImage_.Data().data(), NavImage_.Size());
    Writer.Seek(End, soBeginning);
    Collection.AddVobu(V.FirstSector, *V.Cell, V.StartPts, V.Duration, V.PackCount);

    Vobus_.pop_front();
    // The popped storage is destroyed, so the new oldest entry must not keep a pointer to it.
    if (!Vobus_.empty()) Vobus_.front()->Previous = nullptr;
}

// ---- buffer model and clock ----

void TGopBuffer::RemoveDecoded(std::int64_t Until) {
    // Pictures decoded by Until leave the buffer. E.g. fullness 5000 minus a 7000-byte picture
    // gives -2000: one underflow with a peak of at least 2000, and fullness reset to 0.
    while (!Pictures_.empty() && Pictures_.front().DecodeTime <= Until) {
        Fullness_ -= Pictures_.front().Size;
        Pictures_.pop_front();
        if (Fullness_ < 0) {
            ++Collection.UnderflowCount;
            Collection.UnderflowPeak = std::max(Collection.UnderflowPeak, -Fullness_);
            Fullness_ = 0;
        }
    }
}

double TGopBuffer::NextScr(std::int64_t T) {
    // Targets are taken in the time base of the VOB's own clock.
    const std::int64_t Rel = T - VobStartDts_;
    // Scr_ counts 1/300 of a 90 kHz tick. E.g. Rel 200000 with Scr_ 0 lags by more than 90000, so
    // the clock jumps to the kScrStep multiple nearest (200000 - 90000 + 3600) * 300 at
    // FrameDuration 3600.
    if (static_cast<double>(Rel) - Scr_ / 300.0 > kSecond)
        Scr_ = static_cast<double>(
                   RoundHalfEven(static_cast<double>(Rel - kSecond + FrameDuration_) * 300.0 / kScrStep)) *
               kScrStep;
    // The pack gets the clock before this step, and every pack advances the clock by one kScrStep.
    const double PackScr = Scr_;
    Scr90_ = Trunc(Scr_ / 300.0);
    RemoveDecoded(Scr90_);
    Scr_ += kScrStep;
    return PackScr;
}

void TGopBuffer::VideoPackStep(std::int64_t Bytes) {
    // E.g. 2000 bytes arrive 2000 * 72 / 1008 = 142 ticks after the pack's clock.
    Arrival_ = Scr90_ + Bytes * 72 / 1008;  // 14 bytes per 90 kHz tick
    RemoveDecoded(Arrival_);
    Fullness_ += Bytes;
    // Overflow is only counted; the fullness is not clamped.
    if (Fullness_ > TDvdMultiplexer::VideoBufferSize) {
        ++Collection.OverflowCount;
        Collection.OverflowPeak = std::max(Collection.OverflowPeak, Fullness_ - TDvdMultiplexer::VideoBufferSize);
    }
    AdjustScr(TDvdMultiplexer::VideoBufferLimit);
}

void TGopBuffer::AdjustScr(std::int64_t Limit) {
    // Hold the clock back until enough of the oldest pictures have been decoded
    // for the buffer to fall under the limit.
    std::int64_t Cum = 0;
    for (const TPict_Lookup& P : Pictures_) {
        // Pictures are counted oldest first while the fullness left after removing them exceeds
        // Limit. The clock only moves forward, to the decode time of a picture at least one step
        // ahead. E.g. fullness 300000, limit 200000, pictures 60000 bytes at 1000 and 50000 bytes
        // at 4600 bring the clock to 4600*300, where 190000 remains.
        if (!(Cum <= Fullness_ && Fullness_ - Cum > Limit)) break;
        Cum += P.Size;
        if (Cum <= Fullness_ && static_cast<double>(P.DecodeTime) * 300.0 >= Scr_ + kScrStep)
            Scr_ = static_cast<double>(RoundHalfEven(static_cast<double>(P.DecodeTime) * 300.0 / kScrStep)) *
                   kScrStep;
    }
}

void TGopBuffer::AddPicture(std::int64_t Dts, std::int64_t Size) {
    // Decode times use the same shift as Stamp, so they compare with the VOB's own clock; this
    // must follow the BeginVobu that sets VobStartDts_.
    Pictures_.push_back(TPict_Lookup{Dts + PtsOffset_ - VobStartDts_, Size});
}

}  // namespace orv
