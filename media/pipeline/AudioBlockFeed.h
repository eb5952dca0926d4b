#pragma once
// Block helpers of the media pipelines: filling a block from a decoder in parts, views into a
// block, and the position markers that travel with the audio. Run on the thread that reads or
// writes the pipeline; nothing here allocates.

#include <cstdint>

namespace OVN::MEDIA {
class AudioDecoderStream;
}

namespace OVN::AB {

class AudioBlock;
struct RangeList;

// Makes `view` a non-owning block whose channels point into the source from `first` on, with
// `frames` frames (cut to the source's capacity). `pointers` holds the view's channel pointers
// and must outlive it (room for the source's channel count).
void makeSubBlockView(AudioBlock& view, float** pointers, const AudioBlock& source, uint32_t first, uint32_t frames);

// Hands the block to the decoder in consecutive views, each starting where the previous read
// ended, until every frame is filled or the decoder delivers nothing; answers the frames filled.
uint32_t feedAudioBlockInParts(MEDIA::AudioDecoderStream& decoder, AudioBlock& block);

// Adds the marker (frame index in the block, source position in frames) to the first free
// entry; with all entries used it replaces the one whose frame index is nearest.
void addPositionMarker(RangeList& ranges, int32_t frame, int32_t sourcePosition);

} // namespace OVN::AB
