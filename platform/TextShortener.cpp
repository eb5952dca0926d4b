#include "platform/TextShortener.h"

#include "platform/KnownFolders.h"
#include "platform/TextConversion.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace OVN::GP {

namespace {

constexpr const char* kInvalidUtf8Message =
    "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character";

[[noreturn]] void throwInvalidUtf8() { throw std::out_of_range(kInvalidUtf8Message); }

unsigned char byteAt(std::string_view text, size_t pos) { return static_cast<unsigned char>(text[pos]); }

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the code point that starts at pos (pos below the length) and returns the index just
// after it. Rejects stray continuation bytes, truncated and overlong sequences, surrogates and
// values above U+10FFFF.
size_t decodeAt(std::string_view text, size_t pos, uint32_t& codePoint)
{
    const unsigned char lead = byteAt(text, pos);
    size_t length;
    uint32_t value;
    uint32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return pos + 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        throwInvalidUtf8();
    }
    if (text.size() - pos < length)
        throwInvalidUtf8();
    for (size_t i = 1; i < length; ++i) {
        const unsigned char byte = byteAt(text, pos + i);
        if (!isContinuation(byte))
            throwInvalidUtf8();
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        throwInvalidUtf8();
    codePoint = value;
    return pos + length;
}

size_t forward(std::string_view text, size_t pos)
{
    uint32_t ignored;
    return decodeAt(text, pos, ignored);
}

// One code point back from pos (pos > 0): skips continuation bytes to a lead byte, which must
// announce exactly as many bytes as were stepped over.
size_t backward(std::string_view text, size_t pos)
{
    size_t stepped = 0;
    do {
        if (pos == 0)
            throwInvalidUtf8();
        --pos;
        ++stepped;
    } while (isContinuation(byteAt(text, pos)));
    const unsigned char lead = byteAt(text, pos);
    size_t announced = 1;
    if (lead & 0x80) {
        announced = 0;
        for (unsigned char mask = 0x80; (lead & mask) && announced < 4; mask >>= 1)
            ++announced;
    }
    if (announced != stepped)
        throwInvalidUtf8();
    return pos;
}

size_t countCodePointsIn(std::string_view text)
{
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); pos = forward(text, pos))
        ++count;
    return count;
}

// The caller's measure (M) and prefix (P) functions.
class Units {
public:
    Units(const TextShortener::MeasureFunction& measure, const TextShortener::PrefixFunction& prefix)
        : measure_(measure), prefix_(prefix)
    {
    }

    int measure(const std::string& text) const { return measure_(text.c_str()); }

    // A prefix answer outside the text would cut outside it: refuse it.
    size_t prefix(const std::string& text, int n) const
    {
        const int bytes = prefix_(text.c_str(), n);
        if (bytes < 0 || static_cast<size_t>(bytes) > text.size())
            throw std::out_of_range("prefix function answered a cut outside the text");
        return static_cast<size_t>(bytes);
    }

private:
    const TextShortener::MeasureFunction& measure_;
    const TextShortener::PrefixFunction& prefix_;
};

// Ellipsis units that fit: all of them when the ellipsis fits the limit, else none.
int fittingEllipsis(int ellipsisUnits, int32_t limit) { return ellipsisUnits <= limit ? ellipsisUnits : 0; }

std::string cutEnd(const std::string& text, int32_t limit, const std::string& ellipsis, const Units& u)
{
    if (u.measure(text) <= limit)
        return text;
    const int e = fittingEllipsis(u.measure(ellipsis), limit);
    size_t cut = u.prefix(text, limit - e);
    if (e == 0)
        return text.substr(0, cut);
    bool shrank = false;
    while (cut > 0 && u.measure(text.substr(0, cut) + ellipsis) > limit) {
        cut = backward(text, cut);
        shrank = true;
    }
    if (!shrank) {
        while (cut < text.size()) {
            const size_t next = forward(text, cut);
            if (u.measure(text.substr(0, next) + ellipsis) > limit)
                break;
            cut = next;
        }
    }
    return text.substr(0, cut) + ellipsis;
}

std::string cutStart(const std::string& text, int32_t limit, const std::string& ellipsis, const Units& u)
{
    const int size = u.measure(text);
    if (size <= limit)
        return text;
    const int e = fittingEllipsis(u.measure(ellipsis), limit);
    // The skip errs short when an ellipsis is shown; the loop below walks the rest of the way.
    const int64_t skip = std::max<int64_t>(0, int64_t(size) - limit - e);
    size_t start = u.prefix(text, static_cast<int>(std::min<int64_t>(skip, INT32_MAX)));
    if (e == 0)
        return text.substr(start);
    while (start < text.size() && u.measure(ellipsis + text.substr(start)) > limit)
        start = forward(text, start);
    return ellipsis + text.substr(start);
}

// Longer keys first, keys of equal length in ascending byte order: the first key that starts a
// path is then its most specific known folder.
struct LongerKeyFirst {
    bool operator()(const std::string& a, const std::string& b) const
    {
        if (a.size() != b.size())
            return a.size() > b.size();
        return a < b;
    }
};

using FolderLabels = std::map<std::string, std::string, LongerKeyFirst>;

FolderLabels buildFolderLabels()
{
    using FolderFunction = std::filesystem::path (*)();
    const FolderFunction folders[] = {commonFilesFolder, homeFolder, documentsFolder, musicFolder, picturesFolder};
    FolderLabels labels;
    for (FolderFunction folder : folders) {
        std::string key;
        try {
            key = toGenericUtf8(folder());
        } catch (const std::system_error&) {
            // A folder the system cannot tell (no home, say) or whose name is not UTF-8 has no label.
            continue;
        }
        if (!key.empty() && key.back() == TextShortener::kPathSeparator)
            key.pop_back();
        const size_t lastSeparator = key.rfind(TextShortener::kPathSeparator);
        if (key.empty() || lastSeparator == std::string::npos)
            continue;
        labels[key] = "[" + key.substr(lastSeparator + 1) + "]";
    }
    return labels;
}

const FolderLabels& folderLabels()
{
    static const FolderLabels labels = buildFolderLabels();
    return labels;
}

std::string withFolderLabel(const std::string& text)
{
    for (const auto& [key, label] : folderLabels()) {
        // The folder must end where the text ends or a separator follows: "/home/me/Musicals" does
        // not lie in "/home/me/Music".
        if (key.size() > text.size() || text.compare(0, key.size(), key) != 0)
            continue;
        if (key.size() == text.size() || text[key.size()] == TextShortener::kPathSeparator)
            return label + text.substr(key.size());
    }
    return text;
}

std::string pathMiddle(const std::string& path, int32_t limit, const std::string& ellipsis, const Units& u)
{
    constexpr char sep = TextShortener::kPathSeparator;
    // Widening stops once the text is this close to the limit.
    constexpr int kCloseEnough = 10;
    if (u.measure(path) <= limit)
        return path;
    if (u.measure(ellipsis) > limit)
        return cutStart(path, limit, ellipsis, u);
    size_t first = path.find(sep);
    size_t last = path.rfind(sep);
    if (first == std::string::npos || first == last)
        return cutStart(path, limit, ellipsis, u);
    if (last == path.size() - 1) {
        last = path.rfind(sep, last - 1);
        if (last == first)
            return cutStart(path, limit, ellipsis, u);
    }
    auto build = [&] { return path.substr(0, first + 1) + ellipsis + path.substr(last); };
    std::string candidate = build();
    if (u.measure(candidate) > limit)
        return cutStart(path, limit, ellipsis, u);
    bool tailTurn = true;
    for (;;) {
        if (u.measure(candidate) >= limit - kCloseEnough)
            return candidate;
        std::string best = candidate;
        if (tailTurn)
            last = path.rfind(sep, last - 1);
        else
            first = path.find(sep, first + 1);
        if (first == last)
            return best;
        candidate = build();
        tailTurn = !tailTurn;
        if (u.measure(candidate) > limit)
            return best;
    }
}

bool isAsciiAlphanumeric(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

void keepAlphanumeric(std::string& text)
{
    std::erase_if(text, [](char c) { return !isAsciiAlphanumeric(static_cast<unsigned char>(c)); });
}

void collapseRuns(std::string& text) { text.erase(std::unique(text.begin(), text.end()), text.end()); }

// Erases every occurrence of the byte at index 1 or later; the first byte always stays.
void eraseAfterFirst(std::string& text, char byte)
{
    if (text.size() > 1)
        text.erase(std::remove(text.begin() + 1, text.end(), byte), text.end());
}

// The final cut of the squeezing modes.
std::string cutToUnits(const std::string& text, int32_t limit, const Units& u)
{
    return text.substr(0, u.prefix(text, limit));
}

std::string squeeze(const std::string& text, int32_t limit, const Units& u)
{
    if (limit < 1)
        return {};
    std::string r = text;
    auto fits = [&] { return u.measure(r) <= limit; };
    if (fits())
        return r;
    std::erase(r, ' ');
    if (fits())
        return r;
    keepAlphanumeric(r);
    if (fits())
        return r;
    collapseRuns(r);
    if (fits())
        return r;
    for (const char* digraph : {"ei", "ie", "ou", "ue"}) {
        for (size_t pos = r.find(digraph, 1); pos != std::string::npos; pos = r.find(digraph, 1))
            r.erase(pos, 2);
        if (fits())
            return r;
    }
    for (char vowel : {'e', 'a', 'i', 'o', 'u'}) {
        eraseAfterFirst(r, vowel);
        if (fits())
            return r;
    }
    return cutToUnits(r, limit, u);
}

std::string camelWords(const std::string& text, int32_t limit, const Units& u)
{
    const int32_t fit = std::max(limit, 0);
    if (u.measure(text) <= fit)
        return text;
    std::vector<std::string> words;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = std::min(text.find(' ', pos), text.size());
        if (end > pos)
            words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    std::string r;
    auto join = [&] {
        r.clear();
        for (const std::string& word : words)
            r += word;
        return u.measure(r) <= fit;
    };
    for (std::string& word : words) {
        keepAlphanumeric(word);
        if (!word.empty())
            word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    }
    if (join())
        return r;
    for (std::string& word : words)
        collapseRuns(word);
    if (join())
        return r;
    for (std::string& word : words) {
        for (char vowel : {'e', 'a', 'i', 'o', 'u'})
            eraseAfterFirst(word, vowel);
    }
    if (join())
        return r;
    for (size_t longest : {5, 4, 3, 2}) {
        for (std::string& word : words) {
            const bool hasDigit = std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!hasDigit && word.size() > longest)
                word.resize(longest);
        }
        if (join())
            return r;
    }
    return cutToUnits(r, fit, u);
}

std::string rulesThenCamelWords(const std::string& text, int32_t limit, const std::vector<TextShortener::Rule>& rules,
                                const Units& u)
{
    const int32_t fit = std::max(limit, 0);
    if (u.measure(text) <= fit)
        return text;
    std::string r = text;
    for (const TextShortener::Rule& rule : rules) {
        size_t pos = findCaseInsensitiveUtf8(r, rule.pattern, 0);
        while (pos != std::string::npos) {
            replaceRange(r, pos, rule.pattern.size(), rule.replacement);
            if (u.measure(r) <= fit)
                return r;
            pos = findCaseInsensitiveUtf8(r, rule.pattern, pos + rule.replacement.size());
        }
    }
    return camelWords(r, fit, u);
}

std::string middle(const std::string& text, int32_t limit, const std::string& ellipsis, const Units& u)
{
    const int size = u.measure(text);
    if (size <= limit)
        return text;
    const int e = u.measure(ellipsis);
    if (e > limit)
        return cutEnd(text, limit, ellipsis, u);
    const std::string head = text.substr(0, u.prefix(text, std::max(0, (limit - e) / 2)));
    const int64_t tailSkip = std::max<int64_t>(0, int64_t(size) - (int64_t(e) + limit) / 2);
    size_t tailStart = u.prefix(text, static_cast<int>(std::min<int64_t>(tailSkip, INT32_MAX)));
    std::string candidate = head + ellipsis + text.substr(tailStart);
    while (u.measure(candidate) > limit && tailStart < text.size()) {
        tailStart = forward(text, tailStart);
        candidate = head + ellipsis + text.substr(tailStart);
    }
    return candidate;
}

std::string balancedMiddle(const std::string& text, int32_t limit, const std::string& ellipsis, const Units& u)
{
    const int32_t fit = std::max(limit, 0);
    const int size = u.measure(text);
    if (size <= fit)
        return text;
    const size_t n = countCodePointsIn(text);
    const int half = fit >= 2 ? fit / 2 : 1;
    const size_t headCodePoints = countCodePointsIn(std::string_view(text).substr(0, u.prefix(text, half)));
    const size_t tailCodePoints = countCodePointsIn(std::string_view(text).substr(u.prefix(text, std::max(1, size - fit / 2))));
    const size_t keepForTail = std::max<size_t>(4, tailCodePoints);
    size_t h = std::min(headCodePoints, n > keepForTail ? n - keepForTail : 0);

    size_t headEnd = 0;
    for (size_t i = 0; i < h; ++i)
        headEnd = forward(text, headEnd);
    std::string head = text.substr(0, headEnd);
    std::string tail = text.substr(headEnd);
    std::string dots = ellipsis;
    size_t t = n - h;
    size_t k = countCodePointsIn(dots);

    while (h + t + k >= 1) {
        if (u.measure(head + dots + tail) <= fit)
            break;
        const size_t kept = h + t;
        if ((kept < 8 && k > 2) || (kept < 4 && k > 1) || (kept < 3 && k > 0)) {
            dots.resize(backward(dots, dots.size()));
            --k;
        } else if (t > h && (h < 1 || t > 4)) {
            tail.erase(0, forward(tail, 0));
            --t;
        } else {
            head.resize(backward(head, head.size()));
            --h;
        }
    }
    while (!head.empty() && head.back() == ' ')
        head.pop_back();
    tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
    return head + dots + tail;
}

} // namespace

TextShortener::TextShortener(Mode mode, std::string ellipsis) : mode_(mode), ellipsis_(std::move(ellipsis)) {}

void TextShortener::addRule(std::string pattern, std::string replacement)
{
    if (pattern.empty())
        throw std::invalid_argument("text shortener rule with an empty pattern");
    rules_.push_back({std::move(pattern), std::move(replacement)});
}

std::string TextShortener::shorten(const std::string& text, int32_t limit, const MeasureFunction& measure,
                                   const PrefixFunction& prefix) const
{
    if (text.empty() || mode_ < CutEnd || mode_ > BalancedMiddle)
        return text;
    if (!measure || !prefix)
        throw std::bad_function_call();
    const Units units(measure, prefix);
    switch (mode_) {
    case CutEnd: return cutEnd(text, limit, ellipsis_, units);
    case CutStart: return cutStart(text, limit, ellipsis_, units);
    case PathMiddle: return pathMiddle(text, limit, ellipsis_, units);
    case PathMiddleWithFolderLabels: return pathMiddle(withFolderLabel(text), limit, ellipsis_, units);
    case Squeeze: return squeeze(text, limit, units);
    case CamelWords: return camelWords(text, limit, units);
    case RulesThenCamelWords: return rulesThenCamelWords(text, limit, rules_, units);
    case Middle: return middle(text, limit, ellipsis_, units);
    case BalancedMiddle: return balancedMiddle(text, limit, ellipsis_, units);
    default: return text;
    }
}

int TextShortener::countCodePoints(const char* text)
{
    const size_t count = countCodePointsIn(text);
    return count > size_t(INT32_MAX) ? INT32_MAX : static_cast<int>(count);
}

int TextShortener::codePointPrefix(const char* text, int n)
{
    const std::string_view view(text);
    size_t pos = 0;
    for (int i = 0; i < n && pos < view.size(); ++i)
        pos = forward(view, pos);
    return static_cast<int>(std::min(pos, size_t(INT32_MAX)));
}

size_t findCaseInsensitiveUtf8(const std::string& text, const std::string& pattern, size_t from)
{
    auto fold = [](uint32_t cp) { return cp < 0x10000 ? upperCodePoint(cp) : cp; };
    for (size_t start = from; start <= text.size(); start = forward(text, start)) {
        size_t t = start;
        size_t p = 0;
        while (p < pattern.size() && t < text.size()) {
            uint32_t a;
            uint32_t b;
            t = decodeAt(text, t, a);
            p = decodeAt(pattern, p, b);
            if (fold(a) != fold(b))
                break;
            if (p == pattern.size())
                return start;
        }
        if (pattern.empty())
            return start;
        if (start == text.size())
            break;
    }
    return std::string::npos;
}

} // namespace OVN::GP
