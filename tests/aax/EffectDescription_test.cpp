#include "aax/ChannelConfiguration.h"
#include "aax/VellatonePlugIn.h"
#include "sys/aax/AAX_ICollection.h"
#include "sys/aax/AAX_IComponentDescriptor.h"
#include "sys/aax/AAX_IEffectDescriptor.h"
#include "sys/aax/AAX_IPropertyMap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class Properties : public AAX_IPropertyMap {
public:
    AAX_Result AddProperty(AAX_EProperty p, AAX_CPropertyValue v) override {
        values[p] = v;
        return AAX_SUCCESS;
    }
    bool GetProperty(AAX_EProperty, AAX_CPropertyValue*) const override { return false; }
    std::map<int32_t, int32_t> values;
};

class Component : public AAX_IComponentDescriptor {
public:
    AAX_Result AddAudioIn(AAX_CFieldIndex f) override { return add(f); }
    AAX_Result AddAudioOut(AAX_CFieldIndex f) override { return add(f); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex f) override { return add(f); }
    AAX_Result AddSampleRate(AAX_CFieldIndex f) override { return add(f); }
    AAX_Result AddSideChainIn(AAX_CFieldIndex f) override { return add(f); }
    AAX_Result AddAuxOutputStem(int32_t first, int32_t format, const char* name) override {
        aux.push_back({first, format, name});
        return AAX_SUCCESS;
    }
    AAX_Result AddDataInPort(AAX_CFieldIndex f, uint32_t, AAX_EDataInPortType) override { return add(f); }
    AAX_Result AddMIDINode(AAX_CFieldIndex f, AAX_EMIDINodeType, const char*, uint32_t) override { return add(f); }
    AAX_IPropertyMap* NewPropertyMap() override {
        properties = std::make_unique<Properties>();
        return properties.get();
    }
    AAX_Result AddProcessProc_Native(AAX_CRenderProc proc, AAX_IPropertyMap*, AAX_CInstanceInitProc,
                                     AAX_CBackgroundProc) override {
        render = proc;
        return AAX_SUCCESS;
    }
    AAX_Result add(AAX_CFieldIndex f) {
        fields.push_back(f);
        return AAX_SUCCESS;
    }
    struct Aux {
        int32_t first, format;
        std::string name;
    };
    std::vector<int32_t> fields;
    std::vector<Aux> aux;
    std::unique_ptr<Properties> properties;
    AAX_CRenderProc render = nullptr;
};

class Effect : public AAX_IEffectDescriptor {
public:
    AAX_Result AddName(const char*) override { return AAX_SUCCESS; }
    AAX_Result AddCategory(uint32_t) override { return AAX_SUCCESS; }
    AAX_IComponentDescriptor* NewComponentDescriptor() override {
        if (int(owned.size()) == componentLimit)
            return nullptr;
        owned.push_back(std::make_unique<Component>());
        return owned.back().get();
    }
    AAX_Result AddComponent(AAX_IComponentDescriptor*) override { return AAX_SUCCESS; }
    AAX_Result AddProcPtr(void*, AAX_CProcPtrID id) override {
        procs.push_back(id);
        return AAX_SUCCESS;
    }
    int componentLimit = -1;
    std::vector<std::unique_ptr<Component>> owned;
    std::vector<int32_t> procs;
};

class Collection : public AAX_ICollection {
public:
    AAX_IEffectDescriptor* NewDescriptor() override { return giveEffect ? &effect : nullptr; }
    AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor*) override {
        added.push_back(id);
        return AAX_SUCCESS;
    }
    AAX_Result SetManufacturerName(const char* n) override {
        maker = n;
        return AAX_SUCCESS;
    }
    AAX_Result AddPackageName(const char* n) override {
        package = n;
        return AAX_SUCCESS;
    }
    AAX_Result SetPackageVersion(uint32_t v) override {
        version = v;
        return AAX_SUCCESS;
    }
    bool giveEffect = true;
    Effect effect;
    std::vector<std::string> added;
    std::string maker, package;
    uint32_t version = 0;
};

class EffectDescription : public ::testing::Test {
protected:
    void SetUp() override { OVN::AB::clearChannelConfigurations(); }
    void TearDown() override { OVN::AB::clearChannelConfigurations(); }
};

TEST_F(EffectDescription, WithoutProductConfigurationsTheDefaultsAreDeclaredAndKept) {
    Collection collection;
    EXPECT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
    ASSERT_EQ(collection.effect.owned.size(), 2u);
    const uint32_t ids[] = {0x6F764D53, 0x6F765353};
    for (size_t i = 0; i < 2; ++i) {
        const Component& c = *collection.effect.owned[i];
        EXPECT_EQ(c.fields, (std::vector<int32_t>{2, 3, 4, 5, 0, 1, 6}));
        EXPECT_EQ(c.properties->values.at(13), int32_t(ids[i]));
        EXPECT_EQ(c.properties->values.count(308), 0u);
        EXPECT_NE(c.render, nullptr);
    }
    EXPECT_EQ(collection.effect.procs, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(collection.added, std::vector<std::string>{"com.orvanne.aax.Vellatone 7"});
    EXPECT_EQ(OVN::AB::channelConfigurations().size(), 2u);
}

TEST_F(EffectDescription, ProductConfigurationsDeclareSideChainAndTheirMark) {
    VellatonePlugIn::registerChannelConfigurations();
    VellatonePlugIn::registerChannelConfigurations(); // once per process
    Collection collection;
    EXPECT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
    ASSERT_EQ(collection.effect.owned.size(), 3u);
    const int32_t formats[][2] = {{0x1, 0x1}, {0x1, 0x10002}, {0x10002, 0x10002}};
    for (size_t i = 0; i < 3; ++i) {
        const Component& c = *collection.effect.owned[i];
        EXPECT_EQ(c.fields, (std::vector<int32_t>{2, 3, 4, 5, 8, 0, 1, 6}));
        const auto& p = c.properties->values;
        EXPECT_EQ(p.at(11), 0x4F76496E);
        EXPECT_EQ(p.at(12), 0x4F762454);
        EXPECT_EQ(p.at(51), formats[i][0]);
        EXPECT_EQ(p.at(52), formats[i][1]);
        EXPECT_EQ(p.at(60), 1);
        EXPECT_EQ(p.at(308), 1);
        EXPECT_TRUE(c.aux.empty());
    }
}

TEST_F(EffectDescription, AuxStemsStartAfterTheOutputsAndNameMissingOnesInvalid) {
    OVN::AB::ChannelConfiguration configuration{1, 0x10002, 0x10002, 0, 1, {0x1, 0x10002}, {"Aux A"}};
    Component component;
    OVN::AB::InterfaceAAX::describeConfiguration(&component, configuration);
    ASSERT_EQ(component.aux.size(), 2u);
    EXPECT_EQ(component.aux[0].first, 2);
    EXPECT_EQ(component.aux[0].name, "Aux A");
    EXPECT_EQ(component.aux[1].first, 3);
    EXPECT_EQ(component.aux[1].name, "<invalid>");
    EXPECT_EQ(component.fields.back(), 7); // the MIDI output node
}

TEST_F(EffectDescription, MissingDescriptorsFailButTheCollectionIsNamed) {
    Collection noEffect;
    noEffect.giveEffect = false;
    EXPECT_EQ(GetEffectDescriptions(&noEffect), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(noEffect.maker, "Orvanne");

    Collection noComponent;
    noComponent.effect.componentLimit = 1;
    EXPECT_EQ(GetEffectDescriptions(&noComponent), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(noComponent.added.empty());
    EXPECT_EQ(noComponent.package, "Vellatone 7");
    EXPECT_EQ(noComponent.version, 0x10002u);
}

} // namespace
