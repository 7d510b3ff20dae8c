// Published-property tables of the project model, in declaration order: the project file
// stores the titles and the menu settings through them.
#pragma once

#include "engine/project/U_PublishedProperties.h"
#include "engine/project/U_PublishedProperties_Styles.h"

namespace orv {

const TPropertyTable& FileAtomProperties();                 // TFileAtom
const TPropertyTable& FileClusterProperties();              // TFileCluster (collection)
const TPropertyTable& AvFileClusterProperties();            // TAvFileCluster
const TPropertyTable& AvFileSetProperties();                // TAvFileSet (collection)
const TPropertyTable& SegmentStreamProperties();            // Tsegment_stream
const TPropertyTable& SegmentStreamCollectionProperties();  // Tsegment_stream_collection
const TPropertyTable& ChapterProperties();                  // Tchapter
const TPropertyTable& ChapterCollectionProperties();        // TChapter_collection
const TPropertyTable& ExternalSubtStreamProperties();       // TExternal_Subt_Stream
const TPropertyTable& ExternalSubtStreamsProperties();      // TExternal_Subt_Streams_Collection
const TPropertyTable& ExternalSubtProperties();             // TExternal_Subt
const TPropertyTable& ExternalSubtCollectionProperties();   // Texternal_subt_collection
const TPropertyTable& VideoSegmentProperties();             // TVideoSegmentstorage
const TPropertyTable& VideoSegmentsProperties();            // TVideo_segments_collection
const TPropertyTable& MenuStorageProperties();              // TMenuStorage

}  // namespace orv
