#pragma once
// The plain types, result codes and constants shared by the host and the plug-in across the
// AAX interfaces: parameter identifiers, stem formats, properties, render-context field kinds
// and the plug-in chunk record. Values only; usable from any thread.

#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CBoolean = uint8_t;
using AAX_CTypeID = uint32_t;
using AAX_CParamID = const char*;
using AAX_CFieldIndex = int32_t;
using AAX_CSampleRate = float;
using AAX_CPropertyValue = int32_t;
using AAX_CProcPtrID = int32_t;

// Result codes: 0 is success, errors are negative.
enum AAX_EError : AAX_Result {
    AAX_SUCCESS = 0,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_NULL_COMPONENT = -20015,
};

// Four-character codes as the host writes them: 'vtMM' == 0x76744D4D.
constexpr uint32_t AAX_FourCharCode(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

// Stem formats: the channel count sits in the low 16 bits.
enum AAX_EStemFormat : int32_t {
    AAX_eStemFormat_None = 0,
    AAX_eStemFormat_Mono = 0x1,
    AAX_eStemFormat_Stereo = 0x10002,
    AAX_eStemFormat_LCR = 0x20003,
    AAX_eStemFormat_Quad = 0x40004,
    AAX_eStemFormat_5_0 = 0x50005,
    AAX_eStemFormat_5_1 = 0x60006,
    AAX_eStemFormat_6_1 = 0x80007,
    AAX_eStemFormat_7_1 = 0xC0008,
};
constexpr int32_t AAX_StemFormatChannelCount(int32_t format) { return format & 0xFFFF; }

// Identifiers of the component properties the plug-in declares.
enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_SupportsSideChainConfiguration = 308,
};

enum AAX_EPlugInCategory : uint32_t {
    AAX_ePlugInCategory_None = 0,
    AAX_ePlugInCategory_Harmonic = 0x2000,
};

// The two factories an effect registers with its description.
enum AAX_EProcPtrID : AAX_CProcPtrID {
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1,
};

enum AAX_EDataInPortType : int32_t {
    AAX_eDataInPortType_Unbuffered = 0,
    AAX_eDataInPortType_Buffered = 1,
};

enum AAX_EMIDINodeType : int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
};
constexpr uint32_t AAX_MIDIChannelMask_All = 0xFFFFFFFFu;

enum AAX_EParameterType : uint32_t {
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous = 1,
};
using AAX_EParameterOrientation = uint32_t;

enum AAX_EHighlightColor : int32_t {
    AAX_eHighlightColor_Red = 0,
    AAX_eHighlightColor_Blue = 1,
    AAX_eHighlightColor_Green = 2,
    AAX_eHighlightColor_Yellow = 3,
};

// Notifications the host sends the effect-parameters object.
enum AAX_ENotificationEvent : AAX_CTypeID {
    AAX_eNotificationEvent_EnteringOfflineMode = 0x41586F66, // 'AXof'
    AAX_eNotificationEvent_ExitingOfflineMode = 0x41586F78,  // 'AXox'
};

struct AAX_Point {
    float vert = 0.0f;
    float horz = 0.0f;
};

// A plug-in chunk as the host hands it over: a 56-byte header, then fSize bytes of data (the
// host allocates the record with room for them).
struct AAX_SPlugInChunk {
    int32_t fSize;
    int32_t fVersion;
    uint32_t fManID;
    uint32_t fProductID;
    uint32_t fPlugInID;
    uint32_t fChunkID;
    uint8_t fName[32];
    char fData[1];
};
constexpr uint32_t AAX_ChunkHeaderSize = 56;
static_assert(offsetof(AAX_SPlugInChunk, fData) == AAX_ChunkHeaderSize);
