// The module's effect description: one effect with a component per offered channel
// configuration. Host main thread, while the host scans the module.

#include "aax/EffectFactories.h"
#include "aax/InterfaceAAX.h"
#include "aax/ProductInfo.h"
#include "sys/aax/AAX_ICollection.h"
#include "sys/aax/AAX_IComponentDescriptor.h"
#include "sys/aax/AAX_IEffectDescriptor.h"
#include "sys/aax/AAX_IPropertyMap.h"

#include <string>

namespace OVN::AB {

namespace {
constexpr const char* kInvalidStemName = "<invalid>";
}

AAX_Result InterfaceAAX::describeEffect(AAX_IEffectDescriptor* effect) {
    if (effect == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    effect->AddName(ProductInfo::kEffectName);
    effect->AddCategory(ProductInfo::kCategory);
    if (channelConfigurations().empty())
        addDefaultChannelConfigurations();
    for (const ChannelConfiguration& configuration : channelConfigurations()) {
        AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
        if (component == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        describeConfiguration(component, configuration);
        effect->AddComponent(component);
    }
    effect->AddProcPtr(reinterpret_cast<void*>(&EffectFactories::createParameters),
                       kAAX_ProcPtrID_Create_EffectParameters);
    effect->AddProcPtr(reinterpret_cast<void*>(&EffectFactories::createGUI), kAAX_ProcPtrID_Create_EffectGUI);
    return AAX_SUCCESS;
}

AAX_Result InterfaceAAX::describeConfiguration(AAX_IComponentDescriptor* component,
                                               const ChannelConfiguration& configuration) {
    if (component == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    component->AddAudioIn(kFieldAudioIn);
    component->AddAudioOut(kFieldAudioOut);
    component->AddAudioBufferLength(kFieldBufferLength);
    component->AddSampleRate(kFieldSampleRate);
    if (configuration.sideChainInput)
        component->AddSideChainIn(kFieldSideChain);

    int32_t firstChannel = int32_t(channelsOfStemFormat(configuration.outputStemFormat));
    for (size_t i = 0; i < configuration.auxOutputStemFormats.size(); ++i) {
        const int32_t format = configuration.auxOutputStemFormats[i];
        const char* name = i < configuration.auxOutputStemNames.size() ? configuration.auxOutputStemNames[i].c_str()
                                                                       : kInvalidStemName;
        component->AddAuxOutputStem(firstChannel, format, name);
        firstChannel += int32_t(channelsOfStemFormat(format));
    }

    component->AddDataInPort(kFieldBypass, sizeof(int32_t), AAX_eDataInPortType_Buffered);
    component->AddDataInPort(kFieldEngine, sizeof(InterfaceAAX*), AAX_eDataInPortType_Buffered);

    const std::string product = ProductInfo::kProductName;
    component->AddMIDINode(kFieldMidiIn, AAX_eMIDINodeType_LocalInput, (product + " MIDI In").c_str(),
                           AAX_MIDIChannelMask_All);
    if (configuration.midiOutput)
        component->AddMIDINode(kFieldMidiOut, AAX_eMIDINodeType_LocalOutput, (product + " MIDI Out").c_str(),
                               AAX_MIDIChannelMask_All);

    if (AAX_IPropertyMap* properties = component->NewPropertyMap()) {
        properties->AddProperty(AAX_eProperty_ManufacturerID, AAX_CPropertyValue(ProductInfo::kManufacturerID));
        properties->AddProperty(AAX_eProperty_ProductID, AAX_CPropertyValue(ProductInfo::kProductID));
        properties->AddProperty(AAX_eProperty_PlugInID_Native, AAX_CPropertyValue(configuration.plugInId));
        properties->AddProperty(AAX_eProperty_InputStemFormat, configuration.inputStemFormat);
        properties->AddProperty(AAX_eProperty_OutputStemFormat, configuration.outputStemFormat);
        properties->AddProperty(AAX_eProperty_CanBypass, 1);
        if (productConfigurationsRegistered())
            properties->AddProperty(AAX_eProperty_SupportsSideChainConfiguration, 1);
        component->AddProcessProc_Native(&InterfaceAAX::renderAudio, properties, nullptr, nullptr);
    }
    return AAX_SUCCESS;
}

} // namespace OVN::AB

AAX_Result GetEffectDescriptions(AAX_ICollection* collection) {
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (AAX_IEffectDescriptor* effect = collection->NewDescriptor()) {
        result = OVN::AB::InterfaceAAX::describeEffect(effect);
        if (result == AAX_SUCCESS)
            collection->AddEffect(OVN::AB::ProductInfo::kEffectID, effect);
    }
    collection->SetManufacturerName(OVN::AB::ProductInfo::kManufacturerName);
    collection->AddPackageName(OVN::AB::ProductInfo::kPackageName);
    collection->SetPackageVersion(OVN::AB::ProductInfo::kPackageVersion);
    return result;
}
