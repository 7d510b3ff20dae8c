// External subtitle files of a title: reading their streams, handing their choices to a
// reader, and the title's default subtitle as their streams set it.
#include "engine/project/U_VTHelper.h"

namespace orv {

// --- TExternal_Subt_Stream ---

void TExternal_Subt_Stream::Assign(const TExternal_Subt_Stream& Source) {
    // Copying onto itself would be harmless for the fields but is skipped. The default flag is
    // copied through SetDefaultStream, so when this stream sits in a title the title's default
    // indices follow the copy.
    if (&Source == this) return;
    source_id = Source.source_id;
    Style = Source.Style;
    language = Source.language;
    Discard = Source.Discard;
    user_delay = Source.user_delay;
    FrameCount = Source.FrameCount;
    SetDefaultStream(Source.DefaultStream_);
}

// Null when the stream is not in a collection, or when that collection has no owner.
TExternal_Subt* TExternal_Subt_Stream::File() const { return Collection() ? Collection()->Owner() : nullptr; }

TVideoSegmentstorage* TExternal_Subt_Stream::Title() const {
    const TExternal_Subt* F = File();
    if (!F || !F->Collection()) return nullptr;
    return F->Collection()->Owner();
}

// A detached stream only keeps the flag. In a title, an unchanged value returns at once. Otherwise
// every flag in the title is cleared first, so at most one stream stays default. For example,
// setting stream 2 of file 1 gives Default_Stt_file 1 and Default_Stt_Index 2. Setting false
// leaves both indices at -1.
void TExternal_Subt_Stream::SetDefaultStream(bool Value) {
    TVideoSegmentstorage* T = Title();
    if (!T) {
        DefaultStream_ = Value;
        return;
    }
    if (Value == DefaultStream_) return;
    T->External_Subts().ClearDefaults();
    if (Value) {
        T->Default_Stt_file = File()->Index();
        T->Default_Stt_Index = Index();
        DefaultStream_ = true;
    } else {
        T->Default_Stt_file = -1;
        T->Default_Stt_Index = -1;
    }
}

// Looks up the stream's Style in the collection's shared type-setting list through FindOrFirst.
// Null when the stream has no file or the file has no list.
TTypeSettingEntry* TExternal_Subt_Stream::TypeSetting() const {
    const TExternal_Subt* F = File();
    TTypeSettingList* List = F ? F->TypeSettingList() : nullptr;
    return List ? List->FindOrFirst(Style) : nullptr;
}

// --- TExternal_Subt_Streams_Collection ---

void TExternal_Subt_Streams_Collection::Delete(int Index) {
    GetItem(Index);
    TExternal_Subt* F = Owner_;
    TVideoSegmentstorage* T = F && F->Collection() ? F->Collection()->Owner() : nullptr;
    // Only deleting from the title's default file matters. Deleting the default stream clears both
    // indices, and deleting an earlier stream shifts the index down. For example, default index 3
    // becomes 2 when stream 1 is deleted.
    if (T && T->Default_Stt_file >= 0 && T->Default_Stt_file == F->Index()) {
        if (T->Default_Stt_Index == Index) {
            T->Default_Stt_file = -1;
            T->Default_Stt_Index = -1;
        } else if (T->Default_Stt_Index > Index) {
            --T->Default_Stt_Index;
        }
    }
    TVtCollection::Delete(Index);
}

// Deleting from the end, one at a time, lets each Delete keep the title's default indices right.
void TExternal_Subt_Streams_Collection::Clear() {
    while (Count() > 0) Delete(Count() - 1);
}

// --- TExternal_Subt ---

TExternal_Subt::TExternal_Subt(Texternal_subt_collection* Collection) : TVtCollectionItem(Collection), Streams_(this) {}

// The existing streams are replaced by copies. Each copied stream's Assign may change the title's
// default through SetDefaultStream.
void TExternal_Subt::Assign(const TExternal_Subt& Source) {
    if (&Source == this) return;
    filename = Source.filename;
    Format = Source.Format;
    Streams_.Clear();
    for (int i = 0; i < Source.Streams_.Count(); ++i) Streams_.Add().Assign(Source.Streams_.GetItem(i));
}

TTypeSettingList* TExternal_Subt::TypeSettingList() const {
    return Collection() ? &Collection()->type_setting_list() : nullptr;
}

// Returns false when no reader opens filename, and leaves the streams untouched.
bool TExternal_Subt::ReadStreams(const std::string& Language) {
    std::unique_ptr<TAbstractSubtitleFile> Reader = OpenSubtitleFile(filename);
    if (!Reader) return false;
    Format = Reader->Format();
    // Each reader stream with frames refreshes the next stored stream, until the stored ones run
    // out, and extra reader streams are ignored. For example, with frames in reader streams 0 and
    // 3 and two stored streams, stored 0 gets the count of 0 and stored 1 the count of 3.
    if (Streams_.Count() > 0) {
        // Read before (or stored in a project): only the frame counts are refreshed, in order.
        int Next = 0;
        for (int n = 0; n < MaxSubtitleFileStreams && Next < Streams_.Count(); ++n)
            if (Reader->HasFrames(n)) Streams_.GetItem(Next++).FrameCount = Reader->GetFrameCount(n);
        return true;
    }
    // SRT and SSA streams take the caller's language, while other formats ask the reader.
    // source_id keeps the reader's stream number n for ApplyToReader.
    const bool TextFile = Format == SFF_SRT || Format == SFF_SSA;
    for (int n = 0; n < MaxSubtitleFileStreams; ++n) {
        if (!Reader->HasFrames(n)) continue;
        TExternal_Subt_Stream& S = Streams_.Add();
        S.language = TextFile ? Language : Reader->GetLanguage(n);
        S.FrameCount = Reader->GetFrameCount(n);
        S.user_delay = Reader->GetDelay(n);
        S.Discard = Reader->GetDiscard(n);
        S.Style = Reader->GetStreamName(n);
        S.source_id = static_cast<std::uint8_t>(n);
    }
    if (Format == SFF_SSA)
        if (TTypeSettingList* List = TypeSettingList())
            List->Merge(static_cast<TSSaSubtitleFile&>(*Reader).TypeSettings());
    return true;
}

// Reloads the reader from filename, then pushes each stream's choices, addressed by its source_id
// rather than by its position in the list.
void TExternal_Subt::ApplyToReader(TAbstractSubtitleFile* Reader) const {
    if (!Reader) return;
    Reader->Clear();
    Reader->SetFiles(filename);
    Reader->Load();
    for (int i = 0; i < Streams_.Count(); ++i) {
        const TExternal_Subt_Stream& S = Streams_.GetItem(i);
        Reader->SetDiscard(S.source_id, S.Discard);
        Reader->SetStreamName(S.source_id, S.Style);
        Reader->SetLanguage(S.source_id, S.language);
        Reader->SetDelay(S.source_id, S.user_delay);
    }
}

// Opens the subtitle file on every call.
bool TExternal_Subt::UsesFile(const std::string& Name) const {
    std::unique_ptr<TAbstractSubtitleFile> Reader = OpenSubtitleFile(filename);
    return Reader && Reader->ContainsFile(Name);
}

// --- Texternal_subt_collection ---

int Texternal_subt_collection::StreamCount() const {
    int N = 0;
    for (const auto& F : Items_) N += F->Streams().Count();
    return N;
}

void Texternal_subt_collection::ClearDefaults() {
    // The flag itself, without the writer's effects on the title.
    for (const auto& F : Items_)
        for (int s = 0; s < F->Streams().Count(); ++s) F->Streams().GetItem(s).DefaultStream_ = false;
}

bool Texternal_subt_collection::ContainsFile(const std::string& Name) const {
    for (const auto& F : Items_)
        if (F->UsesFile(Name)) return true;
    return false;
}

// Deleting the default file clears both indices. Deleting an earlier file moves Default_Stt_file
// down by one, and Default_Stt_Index stays as it is.
void Texternal_subt_collection::Delete(int Index) {
    GetItem(Index);
    if (Owner_ && Owner_->Default_Stt_file >= 0) {
        if (Owner_->Default_Stt_file == Index) {
            Owner_->Default_Stt_file = -1;
            Owner_->Default_Stt_Index = -1;
        } else if (Owner_->Default_Stt_file > Index) {
            --Owner_->Default_Stt_file;
        }
    }
    TVtCollection::Delete(Index);
}

// The whole list goes, so any default is cleared before the items.
void Texternal_subt_collection::Clear() {
    if (Owner_ && Owner_->Default_Stt_file >= 0) {
        Owner_->Default_Stt_file = -1;
        Owner_->Default_Stt_Index = -1;
    }
    TVtCollection::Clear();
}

}  // namespace orv
