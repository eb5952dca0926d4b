#pragma once
// One processing component of an effect as the plug-in declares it: the fields of its render
// context, its MIDI nodes, its properties and its render procedure. Host thread, while the
// effect is described; the descriptor owns the property maps it hands out.

#include "sys/aax/AAX.h"

class AAX_IPropertyMap;

// The render procedure: a range of instance contexts, each a record of 8-byte fields.
using AAX_CRenderProc = void (*)(void* const instancesBegin[], const void* instancesEnd);
using AAX_CInstanceInitProc = int32_t (*)(const void* instance, const void* data, int32_t action);
using AAX_CBackgroundProc = int32_t (*)();

class AAX_IComponentDescriptor {
public:
    virtual ~AAX_IComponentDescriptor() = default;

    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSampleRate(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAuxOutputStem(int32_t firstChannel, int32_t stemFormat, const char* name) = 0;
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                   uint32_t channelMask) = 0;
    // Null when the host cannot give one.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc_Native(AAX_CRenderProc proc, AAX_IPropertyMap* properties,
                                             AAX_CInstanceInitProc initProc, AAX_CBackgroundProc backgroundProc) = 0;
};
