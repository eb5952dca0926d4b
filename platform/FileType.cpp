#include "platform/FileType.h"

#include "platform/FileFilter.h"
#include "platform/detail/FileTypeState.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace OVN::GP {

namespace {

bool isAscii(const char* text)
{
    for (; *text; ++text) {
        if (static_cast<unsigned char>(*text) > 127)
            return false;
    }
    return true;
}

template <class T>
bool holds(const std::vector<std::unique_ptr<T>>& list, const T* item)
{
    return std::any_of(list.begin(), list.end(), [item](const auto& held) { return held.get() == item; });
}

struct BuiltInType {
    const char* singularName;
    const char* pluralName;
    std::initializer_list<const char*> extensions;
    std::initializer_list<int32_t> typeCodes;
};

// In slot order.
const BuiltInType kBuiltInTypes[FileType::kBuiltInTypeCount] = {
    {"Unknown", "All Files", {"*"}, {kNoTypeCode}},
    {"Directory", "Directories", {"*"}, {kNoTypeCode}},
    {"Volume", "Volumes", {"*"}, {kNoTypeCode}},
    {"WAV File", "WAV Files", {"wav"}, {0x57415645 /*WAVE*/, 0x57415620 /*WAV */, 0x2E574156 /*.WAV*/}},
    {"AIFF File", "AIFF Files", {"aif", "aiff"}, {0x41494646 /*AIFF*/}},
    {"SD2 File", "SD2 Files", {"sd2"}, {0x53643266 /*Sd2f*/}},
    {"MIDI File", "MIDI Files", {"mid"}, {0x4D696469 /*Midi*/}},
    {"Executable File", "Executable Files", {"exe", "com"}, {0x4150504C /*APPL*/}},
    {"Dynamic Link Library", "Dynamic Link Libraries", {"dll"}, {0x424E444C /*BNDL*/, 0x61506373 /*aPcs*/}},
    {"GIF File", "GIF Files", {"gif"}, {0x47494620 /*GIF */}},
    {"Bitmap File", "Bitmap Files", {"bmp"}, {0x424D5066 /*BMPf*/}},
    {"Picture File", "Picture Files", {"pic"}, {0x50494354 /*PICT*/}},
    {"JPEG File", "JPEG Files", {"jpeg", "jpg", "jpe", "jfif", "jif"}, {0x4A504547 /*JPEG*/}},
    {"PNG File", "PNG Files", {"png"}, {0x504E4766 /*PNGf*/}},
    {"True Type Font", "True Type Fonts", {"ttf"}, {0x7466696C /*tfil*/}},
    {"XML File", "XML Files", {"xml"}, {kNoTypeCode}},
};

} // namespace

FileType::FileType(std::string singularName, std::string pluralName, FileFilter* ownFilter)
    : singularName_(std::move(singularName)), pluralName_(std::move(pluralName)), ownFilter_(ownFilter)
{
}

FileType* FileType::registerType(const char* singularName, const char* pluralName, const char* extension,
                                 const int32_t* typeCode)
{
    return registerType(std::string(singularName ? singularName : ""), std::string(pluralName ? pluralName : ""),
                        extension, typeCode);
}

FileType* FileType::registerType(const std::string& singularName, const std::string& pluralName,
                                 const char* extension, const int32_t* typeCode)
{
    detail::FileTypeState& state = detail::fileTypeState();
    if (!state.canRegister())
        return nullptr;
    FileFilter* ownFilter = FileFilter::registerFilter(singularName.c_str(), pluralName.c_str());
    std::unique_ptr<FileType> type(new FileType(singularName, pluralName, ownFilter));
    FileType* result = type.get();
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.types.push_back(std::move(type));
    }
    addExtension(extension, result);
    addTypeCode(typeCode, result);
    FileFilter::addType(result, ownFilter);
    return result;
}

void FileType::addExtension(const char* extension, FileType* type)
{
    if (!extension || !isAscii(extension))
        return;
    detail::FileTypeState& state = detail::fileTypeState();
    std::lock_guard<std::mutex> guard(state.mutex);
    if (holds(state.types, type))
        type->extensions_.emplace_back(extension);
}

void FileType::addTypeCode(const int32_t* typeCode, FileType* type)
{
    if (!typeCode)
        return;
    detail::FileTypeState& state = detail::fileTypeState();
    std::lock_guard<std::mutex> guard(state.mutex);
    if (holds(state.types, type))
        type->typeCodes_.push_back(*typeCode);
}

bool FileType::registerBuiltInTypes()
{
    detail::FileTypeState& state = detail::fileTypeState();
    if (state.initialised)
        return true;
    state.initialised = true;
    state.builtInScope = FileTypeRegistry::beginScope();

    for (int slot = 0; slot < kBuiltInTypeCount; ++slot) {
        const BuiltInType& entry = kBuiltInTypes[slot];
        auto extension = entry.extensions.begin();
        auto code = entry.typeCodes.begin();
        FileType* type = registerType(entry.singularName, entry.pluralName, *extension, &*code);
        for (++extension; extension != entry.extensions.end(); ++extension)
            addExtension(*extension, type);
        for (++code; code != entry.typeCodes.end(); ++code)
            addTypeCode(&*code, type);
        state.builtInTypes[slot] = type;
    }

    auto& filters = state.builtInFilters;
    auto& types = state.builtInTypes;
    filters[FileFilter::kAllFilesSlot] = filter(types[kUnknownSlot]);
    filters[FileFilter::kAudioFilesSlot] = FileFilter::registerFilter("Audio File", "Audio Files");
    FileFilter::addType(types[kWavSlot], filters[FileFilter::kAudioFilesSlot]);
    FileFilter::addType(types[kAiffSlot], filters[FileFilter::kAudioFilesSlot]);
    filters[FileFilter::kSampleFilesSlot] = FileFilter::registerFilter("Sample File", "Sample Files");
    filters[FileFilter::kBitmapFilesSlot] = FileFilter::registerFilter("Bitmap File", "Bitmap Files");
    filters[FileFilter::kMidiSequencesSlot] = FileFilter::registerFilter("Midi Sequence", "Midi Sequences");
    FileFilter::addType(types[kMidiSlot], filters[FileFilter::kMidiSequencesSlot]);

    FileTypeRegistry::keepScope(state.builtInScope);
    return true;
}

void FileType::unregisterAll()
{
    detail::FileTypeState& state = detail::fileTypeState();
    if (!state.initialised)
        return;
    FileTypeRegistry::revertScope(state.builtInScope);
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.filters.clear();
        state.types.clear();
    }
    state.builtInTypes.fill(nullptr);
    state.builtInFilters.fill(nullptr);
    state.initialised = false;
}

FileType* FileType::builtIn(int slot)
{
    if (slot < 0 || slot >= kBuiltInTypeCount)
        return nullptr;
    return detail::fileTypeState().builtInTypes[slot];
}

FileFilter* FileType::filter(const FileType* type) { return type ? type->ownFilter_ : nullptr; }

bool FileType::accepts(const std::string& path, const FileType* type)
{
    if (!type)
        return false;
    const std::string extension = detail::pathExtension(path);
    return !extension.empty() && detail::typeHasExtension(*type, extension);
}

std::string FileType::defaultExtension(const FileType* type)
{
    if (!type)
        type = builtIn(kUnknownSlot);
    if (!type || type->extensions_.empty())
        return {};
    return type->extensions_.front();
}

} // namespace OVN::GP
