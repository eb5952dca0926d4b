#pragma once
// The host side that the test host hands the module: a collection with effect and component
// descriptors that record what the module declares, a controller whose data-in ports hold the
// posted packets, an automation delegate that grants every set request, a transport and MIDI
// nodes. Everything runs on the test host's one thread.

#include "sys/aax/AAX_ICollection.h"
#include "sys/aax/AAX_IComponentDescriptor.h"
#include "sys/aax/AAX_IController.h"
#include "sys/aax/AAX_IAutomationDelegate.h"
#include "sys/aax/AAX_IEffectDescriptor.h"
#include "sys/aax/AAX_IEffectParameters.h"
#include "sys/aax/AAX_IMIDINode.h"
#include "sys/aax/AAX_IPropertyMap.h"
#include "sys/aax/AAX_ITransport.h"
#include "sys/aax/ACF.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace aaxhost {

class HostUnknown : public IACFUnknown {
public:
    ACFRESULT QueryInterface(const acfIID&, void** out) override {
        if (out != nullptr)
            *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
};

class PropertyMap : public AAX_IPropertyMap {
public:
    AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override {
        values[property] = value;
        return AAX_SUCCESS;
    }
    bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const override {
        auto it = values.find(property);
        if (it == values.end() || value == nullptr)
            return false;
        *value = it->second;
        return true;
    }
    std::map<int32_t, int32_t> values;
};

struct MidiNodeRecord {
    int32_t field, type;
    std::string name;
    uint32_t mask;
};

class ComponentDescriptor : public AAX_IComponentDescriptor {
public:
    AAX_Result AddAudioIn(AAX_CFieldIndex f) override { return note("audio-in", f); }
    AAX_Result AddAudioOut(AAX_CFieldIndex f) override { return note("audio-out", f); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex f) override { return note("buffer-length", f); }
    AAX_Result AddSampleRate(AAX_CFieldIndex f) override { return note("sample-rate", f); }
    AAX_Result AddSideChainIn(AAX_CFieldIndex f) override { return note("side-chain", f); }
    AAX_Result AddAuxOutputStem(int32_t, int32_t, const char*) override {
        ++auxStems;
        return AAX_SUCCESS;
    }
    AAX_Result AddDataInPort(AAX_CFieldIndex f, uint32_t size, AAX_EDataInPortType type) override {
        ports[f] = {size, uint32_t(type)};
        return note("data-in", f);
    }
    AAX_Result AddMIDINode(AAX_CFieldIndex f, AAX_EMIDINodeType type, const char* name, uint32_t mask) override {
        midiNodes.push_back({f, type, name, mask});
        return note("midi", f);
    }
    AAX_IPropertyMap* NewPropertyMap() override {
        maps.push_back(std::make_unique<PropertyMap>());
        return maps.back().get();
    }
    AAX_Result AddProcessProc_Native(AAX_CRenderProc proc, AAX_IPropertyMap* properties, AAX_CInstanceInitProc,
                                     AAX_CBackgroundProc) override {
        render = proc;
        processProperties = static_cast<PropertyMap*>(properties);
        return AAX_SUCCESS;
    }
    AAX_Result note(const char* kind, AAX_CFieldIndex field) {
        fields.emplace_back(kind, field);
        return AAX_SUCCESS;
    }
    bool hasField(const char* kind, int32_t field) const {
        for (const auto& [k, f] : fields)
            if (k == kind && f == field)
                return true;
        return false;
    }

    std::vector<std::pair<std::string, int32_t>> fields;
    std::map<int32_t, std::pair<uint32_t, uint32_t>> ports;
    std::vector<MidiNodeRecord> midiNodes;
    std::vector<std::unique_ptr<PropertyMap>> maps;
    PropertyMap* processProperties = nullptr;
    AAX_CRenderProc render = nullptr;
    int auxStems = 0;
};

class EffectDescriptor : public AAX_IEffectDescriptor {
public:
    AAX_Result AddName(const char* n) override {
        names.push_back(n);
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory(uint32_t c) override {
        category |= c;
        return AAX_SUCCESS;
    }
    AAX_IComponentDescriptor* NewComponentDescriptor() override {
        created.push_back(std::make_unique<ComponentDescriptor>());
        return created.back().get();
    }
    AAX_Result AddComponent(AAX_IComponentDescriptor* c) override {
        components.push_back(static_cast<ComponentDescriptor*>(c));
        return AAX_SUCCESS;
    }
    AAX_Result AddProcPtr(void* proc, AAX_CProcPtrID id) override {
        procs[id] = proc;
        return AAX_SUCCESS;
    }
    std::vector<std::string> names;
    uint32_t category = 0;
    std::vector<std::unique_ptr<ComponentDescriptor>> created;
    std::vector<ComponentDescriptor*> components;
    std::map<int32_t, void*> procs;
};

class Collection : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override {
        created.push_back(std::make_unique<EffectDescriptor>());
        return created.back().get();
    }
    AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor* effect) override {
        effects[id] = static_cast<EffectDescriptor*>(effect);
        return AAX_SUCCESS;
    }
    AAX_Result SetManufacturerName(const char* n) override {
        manufacturer = n;
        return AAX_SUCCESS;
    }
    AAX_Result AddPackageName(const char* n) override {
        packageNames.push_back(n);
        return AAX_SUCCESS;
    }
    AAX_Result SetPackageVersion(uint32_t v) override {
        version = v;
        return AAX_SUCCESS;
    }
    std::vector<std::unique_ptr<EffectDescriptor>> created;
    std::map<std::string, EffectDescriptor*> effects;
    std::string manufacturer;
    std::vector<std::string> packageNames;
    uint32_t version = 0;
};

class Transport : public AAX_ITransport {
public:
    AAX_Result GetCurrentTempo(double* t) const override {
        *t = tempo;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentMeter(int32_t* n, int32_t* d) const override {
        *n = 3;
        *d = 4;
        return AAX_SUCCESS;
    }
    AAX_Result IsTransportPlaying(bool* p) const override {
        *p = playing;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentTickPosition(int64_t* t) const override {
        *t = ticks;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentLoopPosition(bool* l, int64_t* s, int64_t* e) const override {
        *l = false;
        *s = 0;
        *e = 0;
        return AAX_SUCCESS;
    }
    double tempo = 100.0;
    bool playing = true;
    int64_t ticks = 0;
};

class MidiNode : public AAX_IMIDINode {
public:
    AAX_CMidiStream* GetNodeBuffer() override {
        stream.mBuffer = packets.data();
        stream.mBufferSize = uint32_t(packets.size());
        return &stream;
    }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override {
        posted.push_back(*packet);
        return AAX_SUCCESS;
    }
    AAX_ITransport* GetTransport() override { return transport; }
    std::vector<AAX_CMidiPacket> packets;
    std::vector<AAX_CMidiPacket> posted;
    AAX_CMidiStream stream;
    AAX_ITransport* transport = nullptr;
};

// The data-in ports hold the latest packet of each field, as the host copies them into every
// render context.
class Controller : public AAX_IController {
public:
    AAX_Result GetSampleRate(AAX_CSampleRate* r) const override {
        *r = rate;
        return AAX_SUCCESS;
    }
    AAX_Result GetInputStemFormat(AAX_EStemFormat* f) const override {
        *f = input;
        return AAX_SUCCESS;
    }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* f) const override {
        *f = output;
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(int32_t s) override {
        latency = s;
        ++latencyReports;
        return AAX_SUCCESS;
    }
    AAX_Result GetSignalLatency(int32_t* s) const override {
        *s = latency;
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override {
        if (field < 0 || field >= 2 || size > sizeof(uint64_t))
            return AAX_ERROR_NULL_OBJECT;
        std::memcpy(&ports[field], data, size);
        return AAX_SUCCESS;
    }
    AAX_ITransport* GetTransport() override { return &transport; }

    AAX_CSampleRate rate = 96000.0f;
    AAX_EStemFormat input = AAX_eStemFormat_Mono;
    AAX_EStemFormat output = AAX_eStemFormat_Stereo;
    int32_t latency = 0;
    int latencyReports = 0;
    alignas(8) uint64_t ports[2] = {0, 0};
    Transport transport;
};

// Grants every set request at once, as a host does when no automation is being written.
class AutomationDelegate : public AAX_IAutomationDelegate {
public:
    AAX_Result RegisterParameter(AAX_CParamID id) override {
        registered[id] = true;
        return AAX_SUCCESS;
    }
    AAX_Result UnregisterParameter(AAX_CParamID id) override {
        registered.erase(id);
        return AAX_SUCCESS;
    }
    AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override {
        ++setRequests;
        return parameters != nullptr ? parameters->UpdateParameterNormalizedValue(id, value) : AAX_SUCCESS;
    }
    AAX_Result PostCurrentValue(AAX_CParamID id, double value) override {
        current[id] = value;
        return AAX_SUCCESS;
    }
    AAX_Result PostTouchRequest(AAX_CParamID) override {
        ++touches;
        return AAX_SUCCESS;
    }
    AAX_Result PostReleaseRequest(AAX_CParamID) override {
        ++releases;
        return AAX_SUCCESS;
    }
    AAX_IEffectParameters* parameters = nullptr;
    std::map<std::string, bool> registered;
    std::map<std::string, double> current;
    int setRequests = 0, touches = 0, releases = 0;
};

} // namespace aaxhost
