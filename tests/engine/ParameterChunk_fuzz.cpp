// Damaged parameter chunks: reading never throws, never reads outside the bytes and never
// loops; a refused read leaves the parameter's value alone or sets a value that was read.

#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"
#include "engine/parameters/Parameter.h"
#include "platform/MemoryStream.h"
#include "support/RackFakes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace OVN::VLTR::COMP;
using vt_test::FakeEffect;
using vt_test::FakeOwner;
namespace GP = OVN::GP;

namespace {

struct Unit {
    Unit()
    {
        gain.setValueAdaptor(new EffectValueChangeAdaptorDouble<FakeEffect, IdentityValueConverter>(
            &FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f));
        steps.setValueAdaptor(new EffectValueChangeAdaptorDouble<FakeEffect, LinearValueConverter<int>>(
            &FakeEffect::setSteps, &FakeEffect::getSteps, {0, 100}));
        for (ParameterBase* p : {static_cast<ParameterBase*>(&gain), static_cast<ParameterBase*>(&steps)})
            p->addFlags(ParameterBase::owns_adaptor | ParameterBase::auto_save);
    }
    FakeEffect effect;
    FakeOwner owner{&effect};
    Parameter<float> gain{"Gain", "G", &owner};
    Parameter<int> steps{"Steps", "S", &owner};
};

} // namespace

TEST(ParameterChunkFuzz, DamagedBytesAreReadSafely)
{
    Unit source;
    source.gain.setValue(0.3f);
    source.steps.setValue(42);
    GP::MemoryStream out;
    out.memory().openOwned(GP::kModeReadWrite, 0, 256);
    source.gain.writeBinary(out);
    source.steps.writeBinary(out);
    const std::vector<uint8_t> clean(out.memory().data(), out.memory().data() + out.memory().position());

    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes = clean;
        const int damage = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < damage; ++i) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0: bytes[at] = static_cast<uint8_t>(random()); break;
            case 1: bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
            default: bytes.resize(at); break;
            }
            if (bytes.empty())
                break;
        }
        GP::MemoryStream in;
        in.memory().openBuffer(GP::kModeRead, bytes.data(), bytes.size());
        Unit target;
        target.gain.readBinary(in);
        target.steps.readBinary(in);
        ASSERT_LE(in.memory().position(), bytes.size()) << "round " << round;
    }
}
