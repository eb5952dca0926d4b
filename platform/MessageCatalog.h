#pragma once
// The translations of one text domain for the process's language, read from the module's
// "LOCA" resource "<domain>_<code>" (a GNU gettext MO file, either byte order). A text
// without a translation comes back unchanged. Catalogs are built on first use from any
// thread; their caches are not locked, so one thread at a time uses a catalog.

#include <boost/format/format_fwd.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace OVN::GP {

class Stream;

class MessageCatalog {
public:
    // Loads the domain's catalog when a language is set; stays empty otherwise (and for a
    // null domain).
    explicit MessageCatalog(const char* domain);
    MessageCatalog(const MessageCatalog&) = delete;
    MessageCatalog& operator=(const MessageCatalog&) = delete;

    // The translation, or text itself when the catalog has none.
    std::string_view lookup(std::string_view text) const;
    // Cached lookup. text must be a constant whose address identifies it for the life of
    // the process: each call site is looked up once.
    const std::string& translate(const char* text);
    // A formatter prepared from the translation of a constant format text, shared by every
    // catalog. Callers copy it, feed the arguments and take the result; on a format error
    // they call reportFormatError.
    const boost::format& format(const char* text);

    // Adds the entries of an MO image read from the stream's start. Damaged data ends the
    // read: entries read before the damage are kept.
    void parse(Stream& stream);

    size_t entryCount() const { return m_entries.size(); }

private:
    std::map<std::string, std::string, std::less<>> m_entries;
    std::map<const char*, std::string> m_cache;
};

// The catalogs of the domains "application" and "lib", built on first use.
MessageCatalog& applicationCatalog();
MessageCatalog& libCatalog();

// Reports a formatter's error in a message box (the first time in the process only) and sets
// result to text as translated by the "lib" catalog, unformatted.
void reportFormatError(std::string& result, const std::exception& error, const char* text);

} // namespace OVN::GP
