#pragma once
// The descriptive record of one preset (sound information): its texts, banks, the products
// it needs, its attributes (tags) with their user-set locations and the product that authored
// it; with its XML forms: the "soundinfo" element, written and read, and the oldest layout
// ("OVN_DOC_HEADER"), read only. A value, copied whole; used by one thread at a time.

#include "platform/xml/Node.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace OVN::GP {
class Stream;
}

namespace OVN::XML {
class Document;
}

namespace OVN::PM::PRS {

// Ordered by byte-wise comparison, the shorter text first on a common prefix.
using TextSet = std::set<std::string>;
using TextMap = std::map<std::string, std::string>;

// 'undf': no known product.
inline constexpr uint32_t kUndefinedProductCode = 0x756E6466;

// The version-4 product that every record written for a legacy reader names among its modules
// and components; lives for the process.
const std::string& legacyProductText();

class VTSoundInfo {
public:
    // The "soundinfo" element's version as written, and the highest one read.
    static constexpr int kXmlVersion = 400;
    // Elements older than this keep components among the modules only.
    static constexpr int kFirstComponentsVersion = 322;
    // The oldest layout's highest "doc_version".
    static constexpr int kOldestLayoutVersion = 306;

    VTSoundInfo() = default;

    const std::string& name() const { return m_name; }
    const std::string& vendor() const { return m_vendor; }
    const std::string& author() const { return m_author; }
    const std::string& comment() const { return m_comment; }
    const std::string& inputs() const { return m_inputs; }
    const std::string& outputs() const { return m_outputs; }
    const std::string& color() const { return m_color; }
    void setName(const std::string& text) { m_name = text; }
    void setVendor(const std::string& text) { m_vendor = text; }
    void setAuthor(const std::string& text) { m_author = text; }
    void setComment(const std::string& text) { m_comment = text; }
    void setInputs(const std::string& text) { m_inputs = text; }
    void setOutputs(const std::string& text) { m_outputs = text; }
    void setColor(const std::string& text) { m_color = text; }

    const TextSet& banks() const { return m_banks; }
    const TextSet& modules() const { return m_modules; }
    const TextSet& components() const { return m_components; }
    const TextSet& attributes() const { return m_attributes; }
    const TextMap& userSet() const { return m_userSet; }
    // Set by the readers when the record came from an element older than version 322 (or the
    // oldest layout) and no "modules" element followed: its modules were derived.
    bool legacyModules() const { return m_legacyModules; }
    uint32_t productCode() const { return m_productCode; }
    void setProductCode(uint32_t code) { m_productCode = code; }

    // Empties texts, sets and map and clears legacyModules; the product code stays.
    void clear();
    // The first bank in set order, or a shared empty text.
    const std::string& firstBank() const;
    // The banks become exactly {text}; none for an empty text.
    void setBank(const std::string& text);
    // True when the text was added; an empty text is ignored.
    bool insertAttribute(const std::string& text);
    // Adds the attribute and, for a non-empty userSetText, makes it its user-set entry.
    // Returns whether anything changed.
    bool setAttribute(const std::string& text, const std::string& userSetText);
    // Removes the attribute and its user-set entry; true when either existed.
    bool removeAttribute(const std::string& text);
    // Adds a non-empty text to the modules and, when alsoComponent, to the components.
    void addModule(const std::string& text, bool alsoComponent);
    void clearModules();
    // While the product code is undefined, the first component (other than the legacy
    // product) whose text is the name of a content code makes that code the product code.
    void deriveProductCode();

    // Fills an element named "soundinfo" (false, nothing written, for any other name).
    bool writeXml(XML::Node element) const;
    // Adds the legacy product and the effect category to the record, then writeXml.
    bool writeXmlForLegacy(XML::Node element);
    // The payload of a legacy document's "info" chunk: adds the legacy product and the effect
    // category (and, for a known product code, that product's name as module and component)
    // to the record, then writeInfoChunk.
    bool writeLegacyInfo(GP::Stream& stream);
    // A document with the root "soundinfo" filled by writeXml, written as bare XML text
    // (no stream header). False when the document could not be made; a failing stream shows
    // in its state.
    bool writeInfoChunk(GP::Stream& stream) const;

    // Reads a "soundinfo" element into the record (not cleared first). False for another
    // name, a version above 400 or a list element holding a foreign child; the record may
    // then be partly filled.
    bool readXml(XML::Node node);
    // Clears the record (product code kept) and reads exactly size bytes of bare XML text:
    // a "soundinfo" root, or the oldest layout. False when the stream is in its error state
    // before or after, the text is not XML, or the content does not read.
    bool readInfoChunk(GP::Stream& stream, uint32_t size);

    // Texts, sets and map; legacyModules and the product code take no part.
    bool operator==(const VTSoundInfo& other) const;

private:
    bool readAttributeList(XML::Node list);
    bool readOldestLayout(XML::Node root);
    bool readLettered(XML::Node& current, const char* name, const TextSet& vocabulary);
    // Adds the legacy product and the effect category.
    void addLegacyMarks();

    std::string m_name;
    std::string m_vendor;
    std::string m_author;
    std::string m_comment;
    std::string m_inputs;
    std::string m_outputs;
    std::string m_color;
    TextSet m_banks;
    TextSet m_modules;
    TextSet m_components;
    TextSet m_attributes;
    TextMap m_userSet;
    bool m_legacyModules = false;
    uint32_t m_productCode = kUndefinedProductCode;
};

} // namespace OVN::PM::PRS

namespace OVN::PM::MGR {

// Resets the record's product information before it is written for a rack state document:
// product code undefined, no modules or components.
void updateModulesFromRack(PRS::VTSoundInfo& record, const XML::Document& rack);

} // namespace OVN::PM::MGR
