// A small AAX host: loads the plug-in module, calls its entry points, records its effect
// description, creates an instance and renders through the registered render procedure, drives
// host automation through the automation delegate and round-trips the state chunk between
// instances.
// Usage: aaxhost <module path>. Exit status 0 when every check held.

#include "FakeHost.h"

#include "sys/aax/AAX_CString.h"

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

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

// A chunk record as the host keeps it: the 56-byte header, then the data.
struct ChunkRecord {
    AAX_CTypeID id = 0;
    std::vector<char> bytes;
    const AAX_SPlugInChunk* chunk() const { return reinterpret_cast<const AAX_SPlugInChunk*>(bytes.data()); }
    AAX_SPlugInChunk* chunk() { return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()); }
    std::vector<char> data() const { return {bytes.begin() + AAX_ChunkHeaderSize, bytes.end()}; }
};

// Writes the instance's chunk at the given index the way the host does: a size request, then
// the copy into a record of that size. A copy handed out within the last seconds stands for the
// current state at the next size request, so a first request drops it and the second one writes
// the state as it is now.
ChunkRecord writeChunk(AAX_IEffectParameters& parameters, int32_t index) {
    ChunkRecord record;
    CHECK(parameters.GetChunkIDFromIndex(index, &record.id) == AAX_SUCCESS);
    uint32_t size = 0;
    CHECK(parameters.GetChunkSize(record.id, &size) == AAX_SUCCESS);
    CHECK(parameters.GetChunkSize(record.id, &size) == AAX_SUCCESS);
    CHECK(size > 0);
    record.bytes.assign(AAX_ChunkHeaderSize + size, 0);
    CHECK(parameters.GetChunk(record.id, record.chunk()) == AAX_SUCCESS);
    CHECK(record.chunk()->fSize == int32_t(size));
    return record;
}

// Rewrites the state document inside a chunk's data with Python's zlib (an outside reader of the
// compressed records): the one occurrence of `from` becomes `to`. Empty when the record or the
// text is not there.
std::vector<char> withStateReplaced(const std::vector<char>& data, const std::string& from, const std::string& to) {
    const std::string base = "/tmp/aaxhost-" + std::to_string(getpid());
    const std::string in = base + ".in", out = base + ".out", texts = base + ".texts";
    if (FILE* file = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
    }
    if (FILE* file = std::fopen(texts.c_str(), "wb")) {
        std::fwrite(from.data(), 1, from.size(), file);
        std::fputc(0, file);
        std::fwrite(to.data(), 1, to.size(), file);
        std::fclose(file);
    }
    const std::string script =
        "import sys,zlib,struct\n"
        "d=open(sys.argv[1],'rb').read()\n"
        "j=d.find(b'tsrpbilz')\n"
        "assert j>0\n"
        "c,u=struct.unpack('<II',d[j+8:j+16])\n"
        "t=zlib.decompress(d[j+16:j+16+c])\n"
        "a=open(sys.argv[3],'rb').read().split(b'\\0')\n"
        "assert t.count(a[0])==1\n"
        "t=t.replace(a[0],a[1])\n"
        "t=t[:8]+struct.pack('<I',len(t)-12)+t[12:]\n"
        "z=zlib.compress(t)\n"
        "open(sys.argv[2],'wb').write(d[:j+8]+struct.pack('<II',len(z),len(t))+z+d[j+16+c:])\n";
    const std::string program = base + ".py";
    if (FILE* file = std::fopen(program.c_str(), "w")) {
        std::fputs(script.c_str(), file);
        std::fclose(file);
    }
    const std::string command = std::string(VT_PYTHON) + " " + program + " " + in + " " + out + " " + texts;
    std::vector<char> result;
    if (std::system(command.c_str()) == 0) {
        if (FILE* file = std::fopen(out.c_str(), "rb")) {
            char buffer[4096];
            size_t count;
            while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                result.insert(result.end(), buffer, buffer + count);
            std::fclose(file);
        }
    }
    std::remove(program.c_str());
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(texts.c_str());
    return result;
}

ChunkRecord withData(const ChunkRecord& header, const std::vector<char>& data) {
    ChunkRecord record;
    record.id = header.id;
    record.bytes.assign(AAX_ChunkHeaderSize + data.size(), 0);
    std::memcpy(record.bytes.data(), header.bytes.data(), AAX_ChunkHeaderSize);
    if (!data.empty())
        std::memcpy(record.bytes.data() + AAX_ChunkHeaderSize, data.data(), data.size());
    record.chunk()->fSize = int32_t(data.size());
    return record;
}

// One instance as the host runs it: its controller, delegate, MIDI node and render context.
struct Session {
    aaxhost::Controller controller;
    aaxhost::AutomationDelegate automation;
    aaxhost::MidiNode midiIn;
    HostInstance instance{controller, 2, 2, &midiIn};
    AAX_IEffectParameters* parameters = nullptr;

    explicit Session(AAX_CreateEffectParametersProc create) {
        midiIn.transport = &controller.transport;
        parameters = create();
        automation.parameters = parameters;
    }
    bool initialize() {
        return parameters != nullptr && parameters->Initialize(&controller, &automation) == AAX_SUCCESS &&
               parameters->GenerateCoefficients() == AAX_SUCCESS;
    }
    ~Session() {
        if (parameters != nullptr) {
            parameters->Uninitialize();
            delete parameters;
        }
    }
};

// Host automation of the instance's first slot parameter: the set request goes through the
// automation delegate, whose answer updates the parameter and marks its packet; after a render
// the parameter reads the new value back. A fresh instance's rack holds no units, so the slot is
// bound to nothing inside the instrument and its state (the chunk) stays as it was; the master
// bypass is what reaches the render there (checked with the bypass packet).
void exerciseAutomation(Session& session, AAX_CRenderProc proc) {
    AAX_IEffectParameters& parameters = *session.parameters;
    int32_t count = 0;
    CHECK(parameters.GetNumberOfParameters(&count) == AAX_SUCCESS);
    CHECK(count >= 2);
    if (count < 2)
        return;
    AAX_CString identifier;
    CHECK(parameters.GetParameterIDFromIndex(1, &identifier) == AAX_SUCCESS);
    CHECK(session.automation.registered.count(identifier.StdString()) == 1);
    const ChunkRecord before = writeChunk(parameters, 0);
    const int requests = session.automation.setRequests;
    const int touches = session.automation.touches;
    const int releases = session.automation.releases;

    CHECK(parameters.SetParameterNormalizedValue(identifier.Get(), 0.25) == AAX_SUCCESS);
    CHECK(session.automation.setRequests == requests + 1);
    CHECK(session.automation.touches == touches + 1 && session.automation.releases == releases + 1);
    CHECK(session.automation.current.count(identifier.StdString()) == 1 &&
          std::fabs(session.automation.current[identifier.StdString()] - 0.25) < 1e-6);
    CHECK(parameters.GenerateCoefficients() == AAX_SUCCESS);
    session.instance.fillOutputs(7.0f);
    render(proc, session.instance);
    CHECK(session.instance.outputsFinite());
    CHECK(!session.instance.outputsAll(7.0f));
    CHECK(parameters.TimerWakeup() == AAX_SUCCESS);
    double value = -1.0;
    CHECK(parameters.GetParameterNormalizedValue(identifier.Get(), &value) == AAX_SUCCESS);
    CHECK(std::fabs(value - 0.25) < 1e-6);
    // Nothing is bound to the slot: the instrument's state is unchanged.
    const ChunkRecord after = writeChunk(parameters, 0);
    AAX_CBoolean equal = 0;
    CHECK(parameters.CompareActiveChunk(before.chunk(), &equal) == AAX_SUCCESS && equal == 1);
    CHECK(after.data().size() == before.data().size());

    // A set request of the value the parameter holds is no change: no request reaches the host.
    CHECK(parameters.SetParameterNormalizedValue(identifier.Get(), value) == AAX_SUCCESS);
    CHECK(session.automation.setRequests == requests + 1);

    // The master bypass automated the same way reaches the render: output copies the input.
    AAX_CString bypassID;
    CHECK(parameters.GetMasterBypassParameter(&bypassID) == AAX_SUCCESS);
    CHECK(session.automation.PostSetValueRequest(bypassID.Get(), 1.0) == AAX_SUCCESS);
    CHECK(parameters.GenerateCoefficients() == AAX_SUCCESS);
    CHECK(int32_t(session.controller.ports[0]) == 1);
    CHECK(parameters.GetParameterNormalizedValue(bypassID.Get(), &value) == AAX_SUCCESS && value == 1.0);
    session.instance.fillOutputs(7.0f);
    render(proc, session.instance);
    CHECK(session.instance.outputs[0] == session.instance.inputs[0]);
    CHECK(session.automation.PostSetValueRequest(bypassID.Get(), 0.0) == AAX_SUCCESS);
    CHECK(parameters.GenerateCoefficients() == AAX_SUCCESS);
    CHECK(int32_t(session.controller.ports[0]) == 0);
    session.instance.fillOutputs(7.0f);
    render(proc, session.instance);
    CHECK(session.instance.outputsFinite() && !session.instance.outputsAll(7.0f));
}

// The chunk written by one instance, restored into a fresh second instance and written again is
// the same bytes. The state carried is not a fresh instance's (another MIDI channel), so only a
// real restore reproduces it. The chunk holds its time of writing to the second: both writes
// happen within one wall-clock second (retried when the second turned over).
void exerciseChunks(AAX_CreateEffectParametersProc create) {
    ChunkRecord original;
    {
        Session fresh(create);
        CHECK(fresh.initialize());
        int32_t chunks = 0;
        CHECK(fresh.parameters->GetNumberOfChunks(&chunks) == AAX_SUCCESS && chunks == 1);
        original = writeChunk(*fresh.parameters, 0);
    }
    // A fresh instance's rack holds its fixed units, the input/output unit among them.
    CHECK(!withStateReplaced(original.data(), "<fix-component id=\"100\"", "<fix-component id=\"100\"").empty());
    const std::vector<char> changedData = withStateReplaced(original.data(), "midi-channel=\"16\"", "midi-channel=\"15\"");
    CHECK(!changedData.empty());
    if (changedData.empty())
        return;
    const ChunkRecord changed = withData(original, changedData);

    bool identical = false;
    for (int attempt = 0; attempt < 5 && !identical; ++attempt) {
        Session a(create), b(create), fresh(create);
        CHECK(a.initialize() && b.initialize() && fresh.initialize());
        CHECK(a.parameters->SetChunk(changed.id, changed.chunk()) == AAX_SUCCESS);
        const time_t start = time(nullptr);
        const ChunkRecord written = writeChunk(*a.parameters, 0);
        CHECK(b.parameters->SetChunk(written.id, written.chunk()) == AAX_SUCCESS);
        const ChunkRecord rewritten = writeChunk(*b.parameters, 0);
        if (time(nullptr) != start)
            continue;
        identical = rewritten.bytes == written.bytes;
        CHECK(identical);
        if (!identical)
            break;

        // The restored state compares equal; a fresh instance's state (its own units) does not.
        AAX_CBoolean equal = 0;
        CHECK(b.parameters->CompareActiveChunk(written.chunk(), &equal) == AAX_SUCCESS && equal == 1);
        CHECK(b.parameters->CompareActiveChunk(original.chunk(), &equal) == AAX_SUCCESS && equal == 0);
        CHECK(fresh.parameters->CompareActiveChunk(written.chunk(), &equal) == AAX_SUCCESS && equal == 0);
        CHECK(fresh.parameters->CompareActiveChunk(writeChunk(*fresh.parameters, 0).chunk(), &equal) == AAX_SUCCESS &&
              equal == 1);

        // Damaged chunks are refused with an error, and the instance keeps its state.
        std::vector<char> cut = written.data();
        cut.resize(cut.size() / 2);
        std::vector<char> garbled = written.data();
        for (size_t i = 0; i < garbled.size(); i += 3)
            garbled[i] = char(garbled[i] ^ 0x5A);
        for (const std::vector<char>& damaged : {cut, garbled, std::vector<char>(written.data().size(), '\0')}) {
            const ChunkRecord record = withData(written, damaged);
            CHECK(b.parameters->SetChunk(record.id, record.chunk()) != AAX_SUCCESS);
        }
        ChunkRecord zero = withData(written, std::vector<char>(8, 'x'));
        zero.chunk()->fSize = 0;
        CHECK(b.parameters->SetChunk(zero.id, zero.chunk()) != AAX_SUCCESS);
        CHECK(b.parameters->SetChunk(zero.id + 1, written.chunk()) == AAX_ERROR_INVALID_CHUNK_ID);
        CHECK(b.parameters->CompareActiveChunk(written.chunk(), &equal) == AAX_SUCCESS && equal == 1);
        CHECK(writeChunk(*b.parameters, 0).data().size() == written.data().size());
    }
    CHECK(identical);

    // The module's instances know every unit type: a state whose rack holds an amplifier
    // restores it, and the instance writes it back.
    const std::string amplifier = "<non-fix-components><component name=\"AC Box\" id=\"38000\"/></non-fix-components>";
    const std::vector<char> withAmplifier = withStateReplaced(original.data(), "<non-fix-components/>", amplifier);
    CHECK(!withAmplifier.empty());
    if (withAmplifier.empty())
        return;
    Session session(create);
    CHECK(session.initialize());
    const ChunkRecord amplified = withData(original, withAmplifier);
    CHECK(session.parameters->SetChunk(amplified.id, amplified.chunk()) == AAX_SUCCESS);
    const ChunkRecord restored = writeChunk(*session.parameters, 0);
    CHECK(!withStateReplaced(restored.data(), "id=\"38000\"", "id=\"38000\"").empty());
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

    auto session = std::make_unique<Session>(create);
    aaxhost::Controller& controller = session->controller;
    aaxhost::AutomationDelegate& automation = session->automation;
    aaxhost::MidiNode& midiIn = session->midiIn;
    HostInstance& instance = session->instance;
    AAX_IEffectParameters* parameters = session->parameters;
    CHECK(parameters != nullptr);
    if (parameters == nullptr)
        return;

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


    exerciseAutomation(*session, proc);

    CHECK(parameters->Uninitialize() == AAX_SUCCESS);
    CHECK(automation.registered.empty());
    session.reset();

    exerciseChunks(create);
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
