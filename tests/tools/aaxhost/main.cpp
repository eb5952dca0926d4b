// A small AAX host: loads the plug-in module, calls its entry points, records its effect
// description, creates an instance and renders through the registered render procedure.
// Usage: aaxhost <module path>. Exit status 0 when every check held.

#include "FakeHost.h"

#include "sys/aax/AAX_CString.h"

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int g_failures = 0;

#define CHECK(condition)                                                                                  \
    do {                                                                                                  \
        if (!(condition)) {                                                                               \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);            \
            ++g_failures;                                                                                 \
        }                                                                                                 \
    } while (0)

using HostCall = ACFRESULT (*)(IACFUnknown*);
using RegisterPluginCall = ACFRESULT (*)(IACFUnknown*, IACFPluginDefinition**);
using RegisterComponentCall = ACFRESULT (*)(IACFUnknown*, uint32_t, IACFUnknown**);
using ClassFactoryCall = ACFRESULT (*)(IACFUnknown*, const acfCLSID&, const acfIID&, void**);
using VersionCall = ACFRESULT (*)(uint64_t*);

struct EntryPoints {
    RegisterPluginCall registerPlugin = nullptr;
    RegisterComponentCall registerComponent = nullptr;
    ClassFactoryCall getClassFactory = nullptr;
    HostCall canUnloadNow = nullptr;
    HostCall aaxStartup = nullptr;
    HostCall aaxShutdown = nullptr;
    VersionCall getSDKVersion = nullptr;
    HostCall startup = nullptr;
    HostCall shutdown = nullptr;
};

template <class T>
bool bind(void* module, const char* name, T& target) {
    target = reinterpret_cast<T>(dlsym(module, name));
    if (target == nullptr)
        std::fprintf(stderr, "missing entry point %s\n", name);
    return target != nullptr;
}

constexpr uint32_t kFrames = 256;
constexpr size_t kFields = 9;

// One instance's render context as the host lays it out: 8-byte fields.
struct HostInstance {
    std::array<void*, kFields> fields{};
    int32_t frames = int32_t(kFrames);
    float rate = 96000.0f;
    int32_t sideChainField = 1;
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;

    HostInstance(aaxhost::Controller& controller, size_t inputCount, size_t outputCount, aaxhost::MidiNode* midiIn) {
        inputs.assign(inputCount, std::vector<float>(kFrames));
        outputs.assign(outputCount, std::vector<float>(kFrames, 7.0f));
        for (size_t c = 0; c < inputCount; ++c) {
            for (uint32_t i = 0; i < kFrames; ++i)
                inputs[c][i] = float(c + 1) * 0.1f * std::sin(0.05f * float(i));
            inputPointers.push_back(inputs[c].data());
        }
        for (auto& output : outputs)
            outputPointers.push_back(output.data());
        fields[0] = &controller.ports[0];
        fields[1] = &controller.ports[1];
        fields[2] = inputPointers.data();
        fields[3] = outputPointers.data();
        fields[4] = &frames;
        fields[5] = &rate;
        fields[6] = midiIn;
        fields[7] = nullptr;
        fields[8] = &sideChainField;
    }
    void fillOutputs(float value) {
        for (auto& output : outputs)
            std::fill(output.begin(), output.end(), value);
    }
    bool outputsAll(float value) const {
        for (const auto& output : outputs)
            for (float sample : output)
                if (sample != value)
                    return false;
        return true;
    }
    bool outputsFinite() const {
        for (const auto& output : outputs)
            for (float sample : output)
                if (!std::isfinite(sample))
                    return false;
        return true;
    }
};

void render(AAX_CRenderProc proc, HostInstance& instance) {
    void* contexts[1] = {instance.fields.data()};
    proc(contexts, contexts + 1);
}

// Hook: host automation of the instance's slot parameters (index 1 on); runs when the
// instance declares any.
void exerciseAutomation(AAX_IEffectParameters& parameters, AAX_CRenderProc proc, HostInstance& instance) {
    int32_t count = 0;
    parameters.GetNumberOfParameters(&count);
    if (count < 2)
        return;
    AAX_CString identifier;
    CHECK(parameters.GetParameterIDFromIndex(1, &identifier) == AAX_SUCCESS);
    CHECK(parameters.SetParameterNormalizedValue(identifier.Get(), 0.25) == AAX_SUCCESS);
    double value = -1.0;
    CHECK(parameters.GetParameterNormalizedValue(identifier.Get(), &value) == AAX_SUCCESS);
    CHECK(std::fabs(value - 0.25) < 1e-6);
    render(proc, instance);
    CHECK(instance.outputsFinite());
}

// Hook: the instance's chunks, saved and restored through the host's chunk records.
void exerciseChunks(AAX_IEffectParameters& parameters) {
    int32_t chunks = 0;
    CHECK(parameters.GetNumberOfChunks(&chunks) == AAX_SUCCESS);
    for (int32_t index = 0; index < chunks; ++index) {
        AAX_CTypeID id = 0;
        CHECK(parameters.GetChunkIDFromIndex(index, &id) == AAX_SUCCESS);
        uint32_t size = 0;
        CHECK(parameters.GetChunkSize(id, &size) == AAX_SUCCESS);
        std::vector<char> record(AAX_ChunkHeaderSize + size + 1);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
        CHECK(parameters.GetChunk(id, chunk) == AAX_SUCCESS);
        CHECK(chunk->fSize == int32_t(size));
        CHECK(parameters.SetChunk(id, chunk) == AAX_SUCCESS);
        AAX_CBoolean equal = 0;
        CHECK(parameters.CompareActiveChunk(chunk, &equal) == AAX_SUCCESS);
    }
}

void runInstance(aaxhost::EffectDescriptor& effect) {
    auto create = reinterpret_cast<AAX_CreateEffectParametersProc>(effect.procs[kAAX_ProcPtrID_Create_EffectParameters]);
    CHECK(create != nullptr);
    if (create == nullptr)
        return;
    // The mono-in, stereo-out component with its side chain.
    aaxhost::ComponentDescriptor* component = effect.components.size() > 1 ? effect.components[1] : nullptr;
    CHECK(component != nullptr && component->render != nullptr);
    if (component == nullptr || component->render == nullptr)
        return;
    AAX_CRenderProc proc = component->render;

    aaxhost::Controller controller;
    aaxhost::AutomationDelegate automation;
    aaxhost::MidiNode midiIn;
    midiIn.transport = &controller.transport;
    HostInstance instance(controller, 2, 2, &midiIn);

    AAX_IEffectParameters* parameters = create();
    CHECK(parameters != nullptr);
    if (parameters == nullptr)
        return;
    automation.parameters = parameters;

    // No engine pointer delivered yet: the instance is skipped, its outputs stay untouched.
    render(proc, instance);
    CHECK(instance.outputsAll(7.0f));

    CHECK(parameters->Initialize(&controller, &automation) == AAX_SUCCESS);
    CHECK(parameters->GenerateCoefficients() == AAX_SUCCESS);
    CHECK(controller.ports[1] != 0);
    AAX_CString bypassID;
    CHECK(parameters->GetMasterBypassParameter(&bypassID) == AAX_SUCCESS);
    CHECK(automation.registered.count(bypassID.StdString()) == 1);

    // Processing: finite output, MIDI and transport taken without trouble.
    midiIn.packets = {AAX_CMidiPacket{0, 3, {0x90, 60, 100, 0}, 0}, AAX_CMidiPacket{10, 1, {0xF8, 0, 0, 0}, 0},
                      AAX_CMidiPacket{20, 3, {0x80, 60, 0, 0}, 0}};
    for (int block = 0; block < 8; ++block) {
        instance.fillOutputs(7.0f);
        render(proc, instance);
        CHECK(instance.outputsFinite());
        CHECK(!instance.outputsAll(7.0f));
        controller.transport.ticks += 960000;
    }
    midiIn.packets.clear();

    // Bypass through the host's set request and the bypass packet: output 0 copies the main
    // input, output 1 the side-chain channel.
    CHECK(parameters->SetParameterNormalizedValue(bypassID.Get(), 1.0) == AAX_SUCCESS);
    CHECK(parameters->GenerateCoefficients() == AAX_SUCCESS);
    CHECK(int32_t(controller.ports[0]) == 1);
    render(proc, instance);
    CHECK(instance.outputs[0] == instance.inputs[0]);
    CHECK(instance.outputs[1] == instance.inputs[1]);
    CHECK(parameters->SetParameterNormalizedValue(bypassID.Get(), 0.0) == AAX_SUCCESS);
    CHECK(parameters->GenerateCoefficients() == AAX_SUCCESS);
    CHECK(int32_t(controller.ports[0]) == 0);

    // A new host rate: silence until the host's main thread has applied it, then processing.
    instance.rate = 88200.0f;
    instance.fillOutputs(7.0f);
    render(proc, instance);
    CHECK(instance.outputsAll(0.0f));
    render(proc, instance);
    CHECK(instance.outputsAll(0.0f));
    CHECK(parameters->TimerWakeup() == AAX_SUCCESS);
    instance.fillOutputs(7.0f);
    render(proc, instance);
    CHECK(instance.outputsFinite());
    CHECK(!instance.outputsAll(7.0f));

    exerciseAutomation(*parameters, proc, instance);
    exerciseChunks(*parameters);

    CHECK(parameters->Uninitialize() == AAX_SUCCESS);
    delete parameters;
    CHECK(automation.registered.empty());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: aaxhost <module>\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    EntryPoints entry;
    bool complete = bind(module, "ACFRegisterPlugin", entry.registerPlugin);
    complete &= bind(module, "ACFRegisterComponent", entry.registerComponent);
    complete &= bind(module, "ACFGetClassFactory", entry.getClassFactory);
    complete &= bind(module, "ACFCanUnloadNow", entry.canUnloadNow);
    complete &= bind(module, "AAXACFStartup", entry.aaxStartup);
    complete &= bind(module, "AAXACFShutdown", entry.aaxShutdown);
    complete &= bind(module, "ACFGetSDKVersion", entry.getSDKVersion);
    complete &= bind(module, "ACFStartup", entry.startup);
    complete &= bind(module, "ACFShutdown", entry.shutdown);
    if (!complete)
        return 1;

    aaxhost::HostUnknown host;
    // Two host components share the module: one start-up each.
    CHECK(entry.startup(&host) == ACF_OK);
    CHECK(entry.startup(&host) == ACF_OK);
    uint64_t version = 0;
    CHECK(entry.getSDKVersion(&version) == ACF_OK && version != 0);

    IACFPluginDefinition* definition = nullptr;
    CHECK(entry.registerPlugin(&host, &definition) == ACF_OK && definition != nullptr);
    aaxhost::Collection collection;
    if (definition != nullptr)
        CHECK(definition->DescribeEffects(&collection) == AAX_SUCCESS);

    CHECK(collection.manufacturer == "Orvanne");
    CHECK(collection.packageNames == std::vector<std::string>{"Vellatone 7"});
    CHECK(collection.version == 0x10002);
    aaxhost::EffectDescriptor* effect =
        collection.effects.count("com.orvanne.aax.Vellatone 7") ? collection.effects["com.orvanne.aax.Vellatone 7"] : nullptr;
    CHECK(effect != nullptr);
    if (effect != nullptr) {
        CHECK(effect->names == std::vector<std::string>{"Vellatone 7"});
        CHECK(effect->category == 0x2000);
        // The product's three configurations, each with its side chain.
        const uint32_t ids[] = {0x76744D4D, 0x76744D53, 0x76745353};
        CHECK(effect->components.size() == 3);
        for (size_t i = 0; i < effect->components.size() && i < 3; ++i) {
            const aaxhost::ComponentDescriptor& c = *effect->components[i];
            CHECK(c.hasField("audio-in", 2) && c.hasField("audio-out", 3) && c.hasField("buffer-length", 4) &&
                  c.hasField("sample-rate", 5) && c.hasField("side-chain", 8));
            CHECK(c.ports.at(0) == std::make_pair(4u, 1u));
            CHECK(c.ports.at(1) == std::make_pair(8u, 1u));
            CHECK(c.midiNodes.size() == 1 && c.midiNodes[0].field == 6 && c.midiNodes[0].type == 0 &&
                  c.midiNodes[0].name == "Vellatone 7 MIDI In" && c.midiNodes[0].mask == 0xFFFFFFFFu);
            CHECK(c.auxStems == 0);
            CHECK(c.render != nullptr && c.processProperties != nullptr);
            if (c.processProperties != nullptr) {
                const auto& p = c.processProperties->values;
                CHECK(p.at(11) == 0x4F76496E && p.at(12) == 0x4F762454 && p.at(13) == int32_t(ids[i]));
                CHECK(p.at(60) == 1 && p.count(308) == 1 && p.at(308) == 1);
            }
        }
        CHECK(effect->procs.count(kAAX_ProcPtrID_Create_EffectParameters) == 1);
        CHECK(effect->procs.count(kAAX_ProcPtrID_Create_EffectGUI) == 1);
        runInstance(*effect);
    }
    if (definition != nullptr)
        definition->Release();

    CHECK(entry.aaxStartup(&host) == ACF_OK);
    CHECK(entry.aaxShutdown(&host) == ACF_OK);
    CHECK(entry.shutdown(&host) == ACF_OK);
    // Still started by the other host component.
    CHECK(entry.canUnloadNow(&host) != ACF_OK);
    CHECK(entry.shutdown(&host) == ACF_OK);
    CHECK(entry.canUnloadNow(&host) == ACF_OK);

    dlclose(module);
    if (g_failures == 0)
        std::printf("aaxhost: all checks held\n");
    return g_failures == 0 ? 0 : 1;
}
