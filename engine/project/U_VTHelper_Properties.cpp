/*
 * Builds one property table per project-model type, giving each stored property a name, a reader
 * and a writer, along with nested objects and item lists, so titles and menu settings can be
 * written to and read from the project file. Each function keeps its table in a function-local
 * static, built on the first call and shared by every later call, and returns a reference that
 * stays valid for the rest of the program. Tables nest by function pointer. An item list names its
 * item table, and an object property names its child table, so the segments collection table
 * reaches the title, file, stream, chapter and external subtitle tables.
 */
#include "engine/project/U_VTHelper_Properties.h"

#include "engine/project/U_VTHelper.h"

namespace orv {

namespace {

// The Items part of a collection table over a TVtCollection.
template <class Item, class List>
TPropertyTableBuilder<List>& CollectionOf(TPropertyTableBuilder<List>& B, TPropertyTableFn ItemTable) {
    // The dependent builder type needs the template keyword before Items. The five lambdas give
    // Items the list's count, indexed access, emptying and appending, and Add returns the new item
    // by reference so it can be filled in place through ItemTable.
    return B.template Items<Item>(
        ItemTable, [](const List& L) { return L.Count(); },
        [](List& L, int Index) -> Item& { return L.GetItem(Index); }, [](List& L) { L.Clear(); },
        [](List& L) -> Item& { return L.Add(); });
}

}  // namespace

const TPropertyTable& FileAtomProperties() {
    using A = TFileAtom;
    // In each entry the second argument reads the value and the third writes it. FileSize is
    // written through SetFileSize rather than directly.
    static const TPropertyTable Table = TPropertyTableBuilder<A>("TFileAtom")
                                            .WideString("FileName", &A::FileName, &A::FileName)
                                            .Int64("FileSize", &A::FileSize, &A::SetFileSize)
                                            .Int64("Cluster_offset", &A::Cluster_offset, &A::Cluster_offset)
                                            .Build();
    return Table;
}

const TPropertyTable& FileClusterProperties() {
    using C = TFileCluster;
    // Items of a file cluster are appended through AddStoredFile instead of the cluster's own Add,
    // so every stored file the table creates passes through that helper. Path is written through
    // SetPath.
    static const TPropertyTable Table =
        TPropertyTableBuilder<C>("TFileCluster")
            .Items<TFileAtom>(
                &FileAtomProperties, &C::Count, [](C& L, int Index) -> TFileAtom& { return L.GetItem(Index); },
                &C::Clear, [](C& L) -> TFileAtom& { return AddStoredFile(L); })
            .WideString("Path", &C::Path, &C::SetPath)
            .Build();
    return Table;
}

const TPropertyTable& AvFileClusterProperties() {
    using C = TAvFileCluster;
    // Cluster is a nested object reached through O.Cluster() and described by the file cluster
    // table. The remaining entries are plain fields whose reader and writer name the same member.
    static const TPropertyTable Table =
        TPropertyTableBuilder<C>("TAvFileCluster")
            .Object<TFileCluster>("Cluster", &FileClusterProperties, [](C& O) -> TFileCluster& { return O.Cluster(); })
            .Int64("start_Pts", &C::start_Pts, &C::start_Pts)
            .Int64("start_Dts", &C::start_Dts, &C::start_Dts)
            .Boolean("Sync_Ok", &C::Sync_Ok, &C::Sync_Ok)
            .Integer<std::int32_t>("GroupID", &C::GroupID, &C::GroupID)
            .Integer<std::int32_t>("GroupIndex", &C::GroupIndex, &C::GroupIndex)
            .Int64("duration_from_file", &C::duration_from_file, &C::duration_from_file)
            .Int64("duration_from_user", &C::duration_from_user, &C::duration_from_user)
            .Integer<std::int32_t>("real_frame_rate", &C::real_frame_rate, &C::real_frame_rate)
            .Integer<std::int32_t>("real_frame_rate_base", &C::real_frame_rate_base, &C::real_frame_rate_base)
            .Float<float>("aspect_ratio", &C::aspect_ratio, &C::aspect_ratio)
            .Float<float>("frame_rate", &C::frame_rate, &C::frame_rate)
            .WideString("file_type", &C::file_type, &C::file_type)
            .Build();
    return Table;
}

const TPropertyTable& AvFileSetProperties() {
    // An immediately invoked lambda is used because CollectionOf needs a named builder to work on
    // before Build. This keeps the whole construction inside one static initialisation.
    static const TPropertyTable Table = [] {
        TPropertyTableBuilder<TAvFileSet> B("TAvFileSet");
        return CollectionOf<TAvFileCluster>(B, &AvFileClusterProperties).Build();
    }();
    return Table;
}

const TPropertyTable& SegmentStreamProperties() {
    using S = Tsegment_stream;
    // stream_type goes through Enumeration, which is given the list of names for the EStreamType
    // field, while the other entries are plain scalars.
    static const TPropertyTable Table =
        TPropertyTableBuilder<S>("Tsegment_stream")
            .Boolean("discard", &S::discard, &S::discard)
            .Integer<std::int32_t>("stream_index", &S::stream_index, &S::stream_index)
            .Integer<std::int32_t>("file_index", &S::file_index, &S::file_index)
            .AnsiString("description", &S::description, &S::description)
            .Enumeration<EStreamType>("stream_type", {"ST_UNKNOWN", "ST_VIDEO", "ST_AUDIO", "ST_DATA", "ST_SUBTITLE"},
                                      &S::stream_type, &S::stream_type)
            .AnsiString("language", &S::language, &S::language)
            .Int64("delay", &S::delay, &S::delay)
            .Int64("Pts_Offset", &S::Pts_Offset, &S::Pts_Offset)
            .Int64("Dts_Offset", &S::Dts_Offset, &S::Dts_Offset)
            .Int64("Relative_start_time", &S::Relative_start_time, &S::Relative_start_time)
            .Int64("Relative_end_time", &S::Relative_end_time, &S::Relative_end_time)
            .Build();
    return Table;
}

const TPropertyTable& SegmentStreamCollectionProperties() {
    static const TPropertyTable Table = [] {
        TPropertyTableBuilder<Tsegment_stream_collection> B("Tsegment_stream_collection");
        return CollectionOf<Tsegment_stream>(B, &SegmentStreamProperties).Build();
    }();
    return Table;
}

const TPropertyTable& ChapterProperties() {
    static const TPropertyTable Table =
        TPropertyTableBuilder<Tchapter>("Tchapter").Int64("start", &Tchapter::start, &Tchapter::start).Build();
    return Table;
}

const TPropertyTable& ChapterCollectionProperties() {
    static const TPropertyTable Table = [] {
        TPropertyTableBuilder<TChapter_collection> B("TChapter_collection");
        return CollectionOf<Tchapter>(B, &ChapterProperties).Build();
    }();
    return Table;
}

const TPropertyTable& ExternalSubtStreamProperties() {
    using S = TExternal_Subt_Stream;
    // DefaultStream is written through SetDefaultStream. Once the stream belongs to a title, that
    // setter clears every other default flag of the title and updates its Default_Stt_file and
    // Default_Stt_Index.
    static const TPropertyTable Table = TPropertyTableBuilder<S>("TExternal_Subt_Stream")
                                            .Integer<std::uint8_t>("source_id", &S::source_id, &S::source_id)
                                            .WideString("Style", &S::Style, &S::Style)
                                            .AnsiString("language", &S::language, &S::language)
                                            .Boolean("Discard", &S::Discard, &S::Discard)
                                            .Int64("user_delay", &S::user_delay, &S::user_delay)
                                            .Boolean("DefaultStream", &S::DefaultStream, &S::SetDefaultStream)
                                            .Build();
    return Table;
}

const TPropertyTable& ExternalSubtStreamsProperties() {
    static const TPropertyTable Table = [] {
        TPropertyTableBuilder<TExternal_Subt_Streams_Collection> B("TExternal_Subt_Streams_Collection");
        return CollectionOf<TExternal_Subt_Stream>(B, &ExternalSubtStreamProperties).Build();
    }();
    return Table;
}

const TPropertyTable& ExternalSubtProperties() {
    using F = TExternal_Subt;
    // Format is an enumeration like stream_type. Streams is a nested collection whose items use
    // the external subtitle stream table.
    static const TPropertyTable Table =
        TPropertyTableBuilder<F>("TExternal_Subt")
            .WideString("filename", &F::filename, &F::filename)
            .Enumeration<E_SubtitleFileFormat>("Format", {"SFF_UNKNOWN", "SFF_SRT", "SFF_SUBIDX", "SFF_SSA"},
                                               &F::Format, &F::Format)
            .Object<TExternal_Subt_Streams_Collection>(
                "Streams", &ExternalSubtStreamsProperties,
                [](F& O) -> TExternal_Subt_Streams_Collection& { return O.Streams(); })
            .Build();
    return Table;
}

const TPropertyTable& ExternalSubtCollectionProperties() {
    using L = Texternal_subt_collection;
    static const TPropertyTable Table = [] {
        TPropertyTableBuilder<L> B("Texternal_subt_collection");
        // CollectionOf returns the builder, so further entries chain after the item list.
        // type_setting_list belongs to the collection itself rather than to each file, and every
        // file's TypeSettingList() points at it.
        return CollectionOf<TExternal_Subt>(B, &ExternalSubtProperties)
            .Object<TTypeSettingList>("type_setting_list", &TypeSettingListProperties,
                                      [](L& O) -> TTypeSettingList& { return O.type_setting_list(); })
            .Build();
    }();
    return Table;
}

const TPropertyTable& VideoSegmentProperties() {
    using T = TVideoSegmentstorage;
    // Default_Stt_file and Default_Stt_Index are stored as plain integers as well, so their stored
    // values are written straight into the title, not derived from the streams' DefaultStream
    // flags.
    static const TPropertyTable Table =
        TPropertyTableBuilder<T>("TVideoSegmentstorage")
            .WideString("friendly_name", &T::friendly_name, &T::friendly_name)
            .Object<TAvFileSet>("FileSet", &AvFileSetProperties, [](T& O) -> TAvFileSet& { return O.FileSet(); })
            .Object<Tsegment_stream_collection>("Streams", &SegmentStreamCollectionProperties,
                                                [](T& O) -> Tsegment_stream_collection& { return O.Streams(); })
            .Object<TChapter_collection>("Chapters", &ChapterCollectionProperties,
                                         [](T& O) -> TChapter_collection& { return O.Chapters(); })
            .Object<Texternal_subt_collection>("External_Subts", &ExternalSubtCollectionProperties,
                                               [](T& O) -> Texternal_subt_collection& { return O.External_Subts(); })
            .Integer<std::int32_t>("Default_Stt_file", &T::Default_Stt_file, &T::Default_Stt_file)
            .Integer<std::int32_t>("Default_Stt_Index", &T::Default_Stt_Index, &T::Default_Stt_Index)
            .Build();
    return Table;
}

const TPropertyTable& VideoSegmentsProperties() {
    using L = TVideo_segments_collection;
    static const TPropertyTable Table = [] {
        TPropertyTableBuilder<L> B("TVideo_segments_collection");
        // After the list of titles, the collection stores Project_Name, written through
        // SetProject_Name.
        return CollectionOf<TVideoSegmentstorage>(B, &VideoSegmentProperties)
            .WideString("Project_Name", &L::Project_Name, &L::SetProject_Name)
            .Build();
    }();
    return Table;
}

const TPropertyTable& MenuStorageProperties() {
    using M = TMenuStorage;
    // present and entries_per_pages go through setters. Both fonts share FontProperties, and the
    // three button colours are Color entries.
    static const TPropertyTable Table =
        TPropertyTableBuilder<M>("TMenuStorage")
            .Boolean("present", &M::present, &M::Setpresent)
            .Boolean("auto_play", &M::auto_play, &M::auto_play)
            .Boolean("loop_playback", &M::loop_playback, &M::loop_playback)
            .Boolean("sequential_play", &M::sequential_play, &M::sequential_play)
            .WideString("title", &M::title, &M::title)
            .WideString("background", &M::background, &M::background)
            .Integer<std::uint8_t>("entries_per_pages", &M::entries_per_pages, &M::Setentries_per_pages)
            .Object<TTextFont>("Items_Font", &FontProperties, [](M& O) -> TTextFont& { return O.Items_Font(); })
            .Object<TTextFont>("Title_Font", &FontProperties, [](M& O) -> TTextFont& { return O.Title_Font(); })
            .Color("buttons_normal_color", &M::buttons_normal_color, &M::buttons_normal_color)
            .Color("buttons_selected_color", &M::buttons_selected_color, &M::buttons_selected_color)
            .Color("buttons_action_color", &M::buttons_action_color, &M::buttons_action_color)
            .Build();
    return Table;
}

}  // namespace orv
