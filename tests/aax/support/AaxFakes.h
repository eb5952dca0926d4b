#pragma once
// Fakes for the binding's tests: an instrument that writes a known signal and counts its
// state serialisations, a parameter link with per-slot colours, a transport and MIDI nodes.

#include "aax/HostParameterLink.h"
#include "aax/InterfaceAAX.h"
#include "engine/ab/IInstrument.h"
#include "sys/aax/AAX_IMIDINode.h"
#include "sys/aax/AAX_ITransport.h"

#include <map>
#include <vector>

namespace aax_test {

class SignalInstrument : public OVN::AB::IInstrument {
public:
    explicit SignalInstrument(OVN::AB::InterfaceBase* owner) : IInstrument(owner, 512) {}
    void process(uint32_t frames) override {
        ++processCalls;
        for (OVN::AB::AudioBlock* block : m_outputs.blocks())
            for (uint32_t c = 0; c < block->channelCount(); ++c)
                if (float* channel = block->channels()[c])
                    for (uint32_t i = 0; i < frames; ++i)
                        channel[i] = 0.5f;
    }
    void audioStarted() override {}
    void channelEnableChanged(uint32_t, int32_t, bool) override {}
    void setSampleRate(uint32_t) override { ++setSampleRateCalls; }
    void reset() override {}
    bool getStateChunk(OVN::GP::Stream& stream) override {
        ++serialisations;
        stream.writeUInt32(0xC0FFEE00u + uint32_t(serialisations));
        return true;
    }
    bool setStateChunk(OVN::GP::Stream& stream) override {
        restored = stream.readUInt32();
        return true;
    }
    int processCalls = 0;
    int setSampleRateCalls = 0;
    int serialisations = 0;
    uint32_t restored = 0;
};

class Link : public OVN::AB::HostParameterLink {
public:
    AAX_IParameter* slotParameter(uint32_t slot) override {
        return colours.count(slot) ? reinterpret_cast<AAX_IParameter*>(this) : nullptr;
    }
    void reportSlotValue(uint32_t, float) override {}
    void updateSlotFromEngine(uint32_t, float) override {}
    uint32_t slotHighlightColour(uint32_t slot) override { return colours[slot]; }
    AAX_IController* hostController() override { return nullptr; }
    std::map<uint32_t, uint32_t> colours;
};

class TickTransport : public AAX_ITransport {
public:
    AAX_Result GetCurrentTempo(double* t) const override { *t = 90.0; return AAX_SUCCESS; }
    AAX_Result GetCurrentMeter(int32_t* n, int32_t* d) const override { *n = 7; *d = 8; return AAX_SUCCESS; }
    AAX_Result IsTransportPlaying(bool* p) const override { *p = playing; return AAX_SUCCESS; }
    AAX_Result GetCurrentTickPosition(int64_t* t) const override { *t = ticks; return AAX_SUCCESS; }
    AAX_Result GetCurrentLoopPosition(bool* l, int64_t* s, int64_t* e) const override {
        *l = looping;
        *s = loopStart;
        *e = loopEnd;
        return AAX_SUCCESS;
    }
    int64_t ticks = 0, loopStart = 0, loopEnd = 0;
    bool playing = false, looping = false;
};

class Node : public AAX_IMIDINode {
public:
    AAX_CMidiStream* GetNodeBuffer() override {
        stream.mBuffer = packets.data();
        stream.mBufferSize = uint32_t(packets.size());
        return &stream;
    }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* p) override { posted.push_back(*p); return AAX_SUCCESS; }
    AAX_ITransport* GetTransport() override { return transport; }
    std::vector<AAX_CMidiPacket> packets, posted;
    AAX_CMidiStream stream;
    AAX_ITransport* transport = nullptr;
};

} // namespace aax_test
