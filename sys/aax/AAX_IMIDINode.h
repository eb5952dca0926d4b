#pragma once
// A MIDI node of a render context: the packets the host delivers for this block (input) or
// takes from the plug-in (output), and the host transport. Audio thread.

#include "sys/aax/AAX.h"

class AAX_ITransport;

struct AAX_CMidiPacket {
    uint32_t mTimestamp = 0; // frame offset inside the block
    uint32_t mLength = 0;    // bytes of mData in use
    uint8_t mData[4] = {};
    AAX_CBoolean mIsImmediate = 0;
};

struct AAX_CMidiStream {
    uint32_t mBufferSize = 0; // packets
    AAX_CMidiPacket* mBuffer = nullptr;
};

class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) = 0;
    // Null when the host gives no transport with this node.
    virtual AAX_ITransport* GetTransport() = 0;
};
