#include "sound/info/VTSoundInfo.h"

#include "app/contentcodes/ContentCodes.h"
#include "platform/IStorage.h"
#include "platform/Stream.h"
#include "platform/xml/Document.h"
#include "platform/xml/XmlValues.h"
#include "sound/info/LegacyVocabulary.h"
#include "sound/info/PresetLocation.h"

#include <exception>

namespace OVN::PM::PRS {

using XML::Node;

namespace {

// Element names of the "soundinfo" layout.
constexpr const char* kSoundInfo = "soundinfo";
constexpr const char* kVersion = "version";
constexpr const char* kProperties = "properties";
constexpr const char* kBanks = "banks";
constexpr const char* kBank = "bank";
constexpr const char* kComponents = "components";
constexpr const char* kComponent = "component";
constexpr const char* kModules = "modules";
constexpr const char* kModule = "module";
constexpr const char* kAttributes = "attributes";
constexpr const char* kAttribute = "attribute";
constexpr const char* kValue = "value";
constexpr const char* kUserSet = "user-set";

// Root of the oldest layout.
constexpr const char* kOldestRoot = "OVN_DOC_HEADER";

// Texts the oldest-layout reader puts in place of "Synth" for instruments.
constexpr const char* kSynth = "Synth";
constexpr const char* kLead = "Lead";
constexpr const char* kPad = "Pad";

bool storageGood(GP::Stream& stream)
{
    return stream.storage() != nullptr && stream.storage()->good();
}

} // namespace

const std::string& legacyProductText()
{
    static const std::string text = "Vellatone 4";
    return text;
}

void VTSoundInfo::clear()
{
    m_name.clear();
    m_vendor.clear();
    m_author.clear();
    m_comment.clear();
    m_inputs.clear();
    m_outputs.clear();
    m_color.clear();
    m_banks.clear();
    m_modules.clear();
    m_components.clear();
    m_attributes.clear();
    m_userSet.clear();
    m_legacyModules = false;
}

const std::string& VTSoundInfo::firstBank() const
{
    static const std::string empty;
    return m_banks.empty() ? empty : *m_banks.begin();
}

void VTSoundInfo::setBank(const std::string& text)
{
    m_banks.clear();
    if (!text.empty())
        m_banks.insert(text);
}

bool VTSoundInfo::insertAttribute(const std::string& text)
{
    if (text.empty())
        return false;
    return m_attributes.insert(text).second;
}

bool VTSoundInfo::setAttribute(const std::string& text, const std::string& userSetText)
{
    if (text.empty())
        return false;
    const bool added = m_attributes.insert(text).second;
    if (userSetText.empty())
        return added;
    const auto found = m_userSet.find(text);
    if (!added && found != m_userSet.end() && found->second == userSetText)
        return false;
    m_userSet[text] = userSetText;
    return true;
}

bool VTSoundInfo::removeAttribute(const std::string& text)
{
    const bool inAttributes = m_attributes.erase(text) != 0;
    const bool inUserSet = m_userSet.erase(text) != 0;
    return inAttributes || inUserSet;
}

void VTSoundInfo::addModule(const std::string& text, bool alsoComponent)
{
    if (text.empty())
        return;
    m_modules.insert(text);
    if (alsoComponent)
        m_components.insert(text);
}

void VTSoundInfo::clearModules()
{
    m_modules.clear();
    m_components.clear();
}

void VTSoundInfo::deriveProductCode()
{
    if (m_productCode != kUndefinedProductCode)
        return;
    for (const std::string& component : m_components) {
        if (component == legacyProductText())
            continue;
        const uint32_t code = VLTR::APP::contentCodeOfName(component);
        if (code != 0) {
            m_productCode = code;
            return;
        }
    }
}

bool VTSoundInfo::operator==(const VTSoundInfo& other) const
{
    return m_name == other.m_name && m_vendor == other.m_vendor && m_author == other.m_author
           && m_comment == other.m_comment && m_inputs == other.m_inputs
           && m_outputs == other.m_outputs && m_color == other.m_color
           && m_banks == other.m_banks && m_modules == other.m_modules
           && m_components == other.m_components && m_attributes == other.m_attributes
           && m_userSet == other.m_userSet;
}

// ---- writing ----

bool VTSoundInfo::writeXml(Node element) const
{
    if (!element.hasName(kSoundInfo))
        return false;
    element.setAttribute(kVersion, std::to_string(kXmlVersion));

    Node properties;
    element.appendChild(kProperties, nullptr, &properties);
    const std::pair<const char*, const std::string*> texts[] = {
        {"name", &m_name},       {"vendor", &m_vendor}, {"author", &m_author},
        {"comment", &m_comment}, {"color", &m_color},   {"inputs", &m_inputs},
        {"outputs", &m_outputs},
    };
    for (const auto& [name, text] : texts) {
        if (!text->empty())
            properties.appendChild(name, text->c_str());
    }

    if (!m_banks.empty()) {
        Node banks;
        element.appendChild(kBanks, nullptr, &banks);
        for (const std::string& bank : m_banks)
            banks.appendChild(kBank, bank.c_str());
    }
    if (!m_components.empty()) {
        Node components;
        element.appendChild(kComponents, nullptr, &components);
        for (const std::string& component : m_components)
            components.appendChild(kComponent, component.c_str());
    }
    // Modules that are components are listed once, under "components".
    Node modules;
    for (const std::string& module : m_modules) {
        if (m_components.count(module) != 0)
            continue;
        if (modules.isNull())
            element.appendChild(kModules, nullptr, &modules);
        modules.appendChild(kModule, module.c_str());
    }
    if (!m_attributes.empty()) {
        Node attributes;
        element.appendChild(kAttributes, nullptr, &attributes);
        for (const std::string& text : m_attributes) {
            Node attribute;
            attributes.appendChild(kAttribute, nullptr, &attribute);
            attribute.appendChild(kValue, text.c_str());
            const auto userSet = m_userSet.find(text);
            if (userSet != m_userSet.end())
                attribute.appendChild(kUserSet, userSet->second.c_str());
        }
    }
    return true;
}

void VTSoundInfo::addLegacyMarks()
{
    addModule(legacyProductText(), true);
    insertAttribute(MGR::effectCategoryText());
}

bool VTSoundInfo::writeXmlForLegacy(Node element)
{
    addLegacyMarks();
    return writeXml(element);
}

bool VTSoundInfo::writeLegacyInfo(GP::Stream& stream)
{
    addLegacyMarks();
    if (m_productCode != kUndefinedProductCode)
        addModule(VLTR::APP::contentCodeName(m_productCode), true);
    return writeInfoChunk(stream);
}

bool VTSoundInfo::writeInfoChunk(GP::Stream& stream) const
{
    try {
        XML::Document document;
        Node root;
        if (!document.create(kSoundInfo) || !document.getRoot(root))
            return false;
        writeXml(root);
        return document.write(stream, false);
    } catch (...) {
        // The XML library's errors (out of memory, a text it cannot hold).
        return false;
    }
}

// ---- reading ----

bool VTSoundInfo::readAttributeList(Node list)
{
    Node attribute = list;
    if (!attribute.toFirstChildElement())
        return true;
    do {
        if (!attribute.hasName(kAttribute))
            return false;
        Node child = attribute;
        if (!child.toFirstChildElement())
            continue;
        std::string value;
        std::string userSet;
        do {
            if (child.hasName(kValue))
                value = child.text();
            else if (child.hasName(kUserSet))
                userSet = child.text();
        } while (child.toNextElement());
        if (value.empty())
            continue;
        m_attributes.insert(value);
        if (!userSet.empty())
            m_userSet[value] = userSet;
    } while (attribute.toNextElement());
    return true;
}

bool VTSoundInfo::readXml(Node node)
{
    if (!node.hasName(kSoundInfo))
        return false;
    const int version = XML::toInt(node.attribute(kVersion));
    if (version > kXmlVersion)
        return false;
    if (version < kFirstComponentsVersion)
        m_legacyModules = true;

    Node child = node;
    if (!child.toFirstChildElement())
        return true;
    do {
        if (child.hasName(kProperties)) {
            Node property = child;
            if (!property.toFirstChildElement())
                continue;
            const std::pair<const char*, std::string*> fields[] = {
                {"name", &m_name},       {"vendor", &m_vendor}, {"author", &m_author},
                {"comment", &m_comment}, {"color", &m_color},   {"inputs", &m_inputs},
                {"outputs", &m_outputs},
            };
            do {
                if (property.hasName(kBank)) {
                    const std::string bank = property.text();
                    if (!bank.empty())
                        m_banks.insert(bank);
                    continue;
                }
                for (const auto& [name, field] : fields) {
                    if (property.hasName(name)) {
                        *field = property.text();
                        break;
                    }
                }
            } while (property.toNextElement());
        } else if (child.hasName(kBanks)) {
            Node bank = child;
            if (!bank.toFirstChildElement())
                continue;
            do {
                if (!bank.hasName(kBank))
                    return false;
                const std::string text = bank.text();
                if (!text.empty())
                    m_banks.insert(text);
            } while (bank.toNextElement());
        } else if (child.hasName(kComponents)) {
            Node component = child;
            if (component.toFirstChildElement()) {
                do {
                    if (!component.hasName(kComponent))
                        return false;
                    if (version < kFirstComponentsVersion)
                        m_modules.insert(component.text());
                    else
                        m_components.insert(component.text());
                } while (component.toNextElement());
            }
            if (version >= kFirstComponentsVersion)
                m_modules.insert(m_components.begin(), m_components.end());
        } else if (child.hasName(kModules)) {
            Node module = child;
            if (module.toFirstChildElement()) {
                do {
                    if (!module.hasName(kModule))
                        return false;
                    const std::string text = module.text();
                    if (!text.empty())
                        m_modules.insert(text);
                } while (module.toNextElement());
            }
            m_legacyModules = false;
        } else if (child.hasName(kAttributes)) {
            if (!readAttributeList(child))
                return false;
        }
    } while (child.toNextElement());
    return true;
}

bool VTSoundInfo::readLettered(Node& current, const char* name, const TextSet& vocabulary)
{
    if (!current.hasName(name))
        return false;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char attributeName[2] = {letter, '\0'};
        std::string value;
        if (!current.getAttribute(attributeName, value))
            break;
        if (!value.empty() && vocabulary.count(value) != 0)
            m_attributes.insert(value);
    }
    current.toNextElement();
    return true;
}

bool VTSoundInfo::readOldestLayout(Node root)
{
    // The name stands among the root's children before the first "info".
    Node info = root;
    if (!info.toFirstChildElement())
        return false;
    for (;;) {
        if (info.hasName("info"))
            break;
        if (info.hasName("doc_name"))
            m_name = info.text();
        if (!info.toNextElement())
            return false;
    }

    // Common attributes: fixed positions, two of them ignored.
    Node common = info;
    if (!common.toFirstChildElement() || !common.hasName("commonAttr"))
        return false;
    Node entry = common;
    if (!entry.toFirstChildElement())
        return false;
    const char* const commonNames[] = {"Author", "Vendor", "Bankname", "Comment"};
    for (const char* name : commonNames) {
        if (!entry.toNextElement())
            return false;
        if (!entry.hasName(name))
            continue;
        const std::string text = entry.text();
        if (name == commonNames[0])
            m_author = text;
        else if (name == commonNames[1])
            m_vendor = text;
        else if (name == commonNames[2])
            setBank(text);
        else
            m_comment = text;
    }
    if (!entry.toNextElement())
        return false;
    if (!entry.toNextElement() || !entry.hasName("Prop"))
        return false;
    if (!entry.toNextElement() || !entry.hasName("Color"))
        return false;
    entry.getAttribute("A", m_color);

    // Technical attributes: the kind of sound, input and output counts, the plug-ins used.
    Node technical = common;
    if (!technical.toNextElement() || !technical.hasName("TechnicalAttr"))
        return false;
    entry = technical;
    if (!entry.toFirstChildElement() || !entry.hasName("DeviceType"))
        return false;
    bool instrument = true;
    std::string deviceType;
    if (entry.getAttribute("A", deviceType)) {
        instrument = deviceType == "Instrument";
        insertAttribute(deviceType);
    }
    if (!entry.toNextElement())
        return false;
    if (!entry.toNextElement() || !entry.hasName("TechnicalProperties"))
        return false;
    std::string inputs;
    std::string outputs;
    if (!entry.getAttribute("NumInputs", inputs) || !entry.getAttribute("NumOutputs", outputs))
        return false;
    if (XML::toInt(inputs) > 0)
        m_inputs = "s";
    if (XML::toInt(outputs) > 0)
        m_outputs = "s";
    if (!entry.toNextElement() || !entry.hasName("Plugins"))
        return false;
    Node plugin = entry;
    if (plugin.toFirstChildElement()) {
        do {
            if (!plugin.hasName("Plugin"))
                break;
            addModule(plugin.text(), true);
        } while (plugin.toNextElement());
    }

    // Musical attributes: lettered values filtered through the vocabulary.
    Node musical = technical;
    if (!musical.toNextElement() || !musical.hasName("MusicalAttr"))
        return false;
    entry = musical;
    if (!entry.toFirstChildElement())
        return false;
    const LegacyVocabulary& vocabulary = legacyVocabulary();
    const std::pair<const char*, LegacyCategory> categories[] = {
        {"Instrument", LegacyCategory::Instrument},
        {"Type", LegacyCategory::Type},
        {"Timbre", LegacyCategory::Timbre},
        {"Articulation", LegacyCategory::Articulation},
    };
    for (const auto& [name, category] : categories) {
        if (!readLettered(entry, name, vocabulary.set(category, instrument)))
            return false;
    }
    if (instrument && m_attributes.count(kSynth) != 0) {
        // The old tree had one synth category refined by articulation; the current one has
        // three synth categories.
        removeAttribute(kSynth);
        if (m_attributes.count(kLead) != 0) {
            insertAttribute("Synth Lead");
            removeAttribute(kLead);
        } else if (m_attributes.count(kPad) != 0) {
            insertAttribute("Synth Pad");
            removeAttribute(kPad);
        } else {
            insertAttribute("Synth Misc");
        }
    }
    if (!readLettered(entry, "Genre", vocabulary.set(LegacyCategory::Genre, instrument)))
        return false;

    // An optional second "info" holds the attributes of the newer form.
    Node second = info;
    if (second.toNextElement() && second.hasName("info"))
        return readAttributeList(second);
    return true;
}

bool VTSoundInfo::readInfoChunk(GP::Stream& stream, uint32_t size)
{
    clear();
    if (!storageGood(stream) || size == 0)
        return false;
    try {
        XML::Document document;
        if (!document.read(stream, size) || !storageGood(stream))
            return false;
        Node root;
        if (!document.getRoot(root))
            return false;
        if (root.hasName(kOldestRoot)) {
            if (XML::toInt(root.attribute("doc_version")) > kOldestLayoutVersion)
                return false;
            m_legacyModules = true;
            return readOldestLayout(root);
        }
        return readXml(root);
    } catch (...) {
        return false;
    }
}

} // namespace OVN::PM::PRS

namespace OVN::PM::MGR {

void updateModulesFromRack(PRS::VTSoundInfo& record, const XML::Document&)
{
    record.setProductCode(PRS::kUndefinedProductCode);
    record.clearModules();
}

} // namespace OVN::PM::MGR
