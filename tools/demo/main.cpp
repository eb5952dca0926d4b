// A short demonstration of the libraries built so far, until the stand-alone application
// exists: identifiers and versions, a small XML document, digests, and the rack's
// sample-rate converter taking a 44.1 kHz tone up to the internal rate.
#include "dsp/resampler/Resampler.h"
#include "platform/Base64.h"
#include "platform/Digest.h"
#include "platform/MemoryStream.h"
#include "platform/Uuid.h"
#include "platform/Version.h"
#include "platform/xml/Document.h"
#include "platform/xml/Node.h"
#include "platform/xml/XmlLibrary.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void showIdentifiers()
{
    OVN::GP::Uuid id;
    id.generateRandom();
    const OVN::GP::Version version = OVN::GP::Version::parse("7.0.0-demo");
    std::printf("unit id:       %s\n", id.toString().c_str());
    std::printf("version:       %s\n", version.toString(3).c_str());
    const std::string text = "Vellatone 7";
    std::printf("sha-256:       %s\n", OVN::GP::digestHex(text, OVN::GP::kDigestSha256).c_str());
    std::printf("base64:        %s\n", OVN::GP::base64Encode(text.data(), text.size()).c_str());
}

void showXml()
{
    if (!OVN::XML::initialize())
        return;
    {
        OVN::XML::Document document;
        document.create("component");
        OVN::XML::Node root;
        document.getRoot(root);
        root.setAttribute("name", "Demo Unit");
        root.appendChild("parameter", "0.5");
        OVN::GP::MemoryStream stream;
        stream.memory().openOwned(OVN::GP::kModeReadWrite, 0, 1024);
        if (document.write(stream, false)) {
            const auto* bytes = reinterpret_cast<const char*>(stream.memory().data());
            std::printf("xml:           %.*s\n", static_cast<int>(stream.memory().position()), bytes);
        }
    }
    OVN::XML::terminate();
}

void showResampler()
{
    constexpr float kHostRate = 44100.0f;
    constexpr float kRackRate = 88200.0f;
    constexpr uint32_t kFrames = 4410;
    std::vector<float> input(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        input[i] = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / kHostRate);

    OVN::DSP::Resampler up;
    up.setup(kHostRate, kRackRate, 1, 1);
    std::vector<float> output(up.outputFramesFor(kFrames));
    const float* in[] = {input.data()};
    float* out[] = {output.data()};
    up.process(in, kFrames, out, static_cast<uint32_t>(output.size()), 1);
    double energy = 0.0;
    for (size_t i = up.latencySamples(); i < output.size(); ++i)
        energy += double(output[i]) * output[i];
    const double rms = std::sqrt(energy / double(output.size() - up.latencySamples()));
    std::printf("resampler:     %u frames at %.0f Hz -> %zu frames at %.0f Hz, latency %u, rms %.4f (sine 0.5: %.4f)\n",
                kFrames, kHostRate, output.size(), kRackRate, up.latencySamples(), rms, 0.5 / std::sqrt(2.0));
}

} // namespace

int main()
{
    std::puts("Vellatone 7: demonstration of the libraries built so far\n");
    showIdentifiers();
    showXml();
    showResampler();
    return 0;
}
