#include "platform/CrashHandler.h"

#include "platform/KnownFolders.h"
#include "platform/MessageBox.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <stdexcept>

namespace OVN::GP {

namespace {

constexpr size_t kTextCapacity = 4096;    // caption and paths
constexpr size_t kMessageCapacity = 8192; // lines naming a path
constexpr const char* kNoticeFileName = "pending-notice";
constexpr const char* kForbiddenNameCharacters = "\\/:*?\"<>|";

// Everything the crash hook reads: written by install before the signals are taken, read-only
// afterwards, so that the hook only copies prepared bytes.
struct Prepared {
    int32_t kinds = 0;
    char caption[kTextCapacity] = {};
    char folder[kTextCapacity] = {};
    char miniPath[kTextCapacity] = {};
    char fullPath[kTextCapacity] = {};
    char noticePath[kTextCapacity] = {};
    char recordTitle[kMessageCapacity] = {};
    char miniNotice[kTextCapacity + 1] = {}; // the record's path and a line break
    char fullNotice[kTextCapacity + 1] = {};
    char miniLine[kMessageCapacity] = {};
    char fullLine[kMessageCapacity] = {};
    char noRecordLine[kMessageCapacity] = {};
};

Prepared g_prepared;
std::atomic<int32_t> g_state{CrashHandler::kNotInstalled};
static_assert(std::atomic<int32_t>::is_always_lock_free, "the crash hook needs a lock-free state");

template <size_t N>
bool store(char (&buffer)[N], const std::string& text)
{
    if (text.size() >= N)
        return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

// Cuts a UTF-8 text to fewer than capacity bytes without splitting a character.
std::string cutUtf8(const std::string& text, size_t capacity)
{
    if (text.size() < capacity)
        return text;
    size_t end = capacity - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The local time as the user's short date and a 24-hour time.
std::string timeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    char buffer[256];
    size_t length = 0;
    locale_t userLocale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (userLocale != static_cast<locale_t>(nullptr)) {
        length = strftime_l(buffer, sizeof buffer, "%x %H:%M:%S", &local, userLocale);
        freelocale(userLocale);
    } else {
        length = std::strftime(buffer, sizeof buffer, "%x %H:%M:%S", &local);
    }
    return std::string(buffer, length);
}

bool makeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error && std::filesystem::is_directory(folder, error);
}

// The crash-log folder: under the maker's folder in Documents, else under the temporary folder.
std::filesystem::path makeCrashLogFolder(const std::string& productName)
{
    const std::filesystem::path tail = std::filesystem::path(productName) / "Crashlogs";
    try {
        std::filesystem::path base = documentsMakerFolder();
        if (!base.empty() && makeFolder(base / tail))
            return base / tail;
    } catch (const std::exception&) {
        // no Documents folder: the temporary folder below
    }
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error && !temporary.empty() && makeFolder(temporary / kMakerFolderName / tail))
        return temporary / kMakerFolderName / tail;
    return {};
}

bool prepare(const std::string& productName, int32_t dumpKinds)
{
    Prepared next;
    next.kinds = dumpKinds;
    const std::string caption = cutUtf8(productName, kTextCapacity);
    store(next.caption, caption);

    std::filesystem::path folder = makeCrashLogFolder(productName);
    if (folder.empty())
        return false;

    std::string baseName = timeText() + " - " + productName;
    for (char& c : baseName)
        if (std::strchr(kForbiddenNameCharacters, c) != nullptr)
            c = '_';
    const std::string fullPath = (folder / (baseName + "-full.ovncrash")).string();
    const std::string miniPath = (folder / (baseName + "-mini.ovncrash")).string();
    const std::string noticePath = (folder / kNoticeFileName).string();
    const std::string linePrefix = caption + ": crashed; crash log written to ";
    // A path that does not fit is not cut: a record there would be lost anyway.
    bool fits = store(next.folder, folder.string()) && store(next.fullPath, fullPath)
        && store(next.miniPath, miniPath) && store(next.noticePath, noticePath)
        && store(next.recordTitle, caption + " crash record") && store(next.fullNotice, fullPath + "\n")
        && store(next.miniNotice, miniPath + "\n") && store(next.fullLine, linePrefix + fullPath + "\n")
        && store(next.miniLine, linePrefix + miniPath + "\n")
        && store(next.noRecordLine, caption + ": crashed; no crash log could be written\n");
    if (!fits)
        return false;
    g_prepared = next;
    return true;
}

// A record written by an earlier run: tell the user once, then forget it.
void showPendingNotice()
{
    const std::string noticePath = g_prepared.noticePath;
    std::ifstream file(noticePath, std::ios::binary);
    if (!file)
        return;
    char buffer[kTextCapacity + 1];
    file.read(buffer, sizeof buffer);
    std::string recordPath(buffer, static_cast<size_t>(file.gcount()));
    file.close();
    std::error_code error;
    std::filesystem::remove(noticePath, error);

    size_t lineEnd = recordPath.find('\n');
    if (lineEnd == std::string::npos)
        return; // cut short: not a notice this handler wrote
    recordPath.resize(lineEnd);
    if (recordPath.empty() || !std::filesystem::is_regular_file(recordPath, error))
        return;
    const std::string caption = g_prepared.caption;
    const std::string text = CrashHandler::noticeText(caption, recordPath);
    showMessageBox(text.data(), text.size(), kButtonsOk, kButtonOk, kIconStop, caption.c_str());
}

void crashHook(int signalNumber, const siginfo_t* info, const void* context)
{
    CrashHandler::filter(signalNumber, info, context);
}

} // namespace

bool CrashHandler::install(const std::string& productName, int32_t dumpKinds)
{
    if (g_state.exchange(kArmed) != kNotInstalled)
        return true;
    bool ready = false;
    try {
        ready = prepare(productName, dumpKinds) && sys::os::installCrashSignals(&crashHook);
    } catch (const std::exception&) {
        ready = false;
    }
    if (!ready) {
        g_state.store(kNotInstalled);
        return false;
    }
    try {
        showPendingNotice();
    } catch (const std::exception&) {
        // a notice that cannot be shown is not worth failing the start for
    }
    return true;
}

int32_t CrashHandler::uninstall()
{
    int32_t previous = g_state.exchange(kNotInstalled);
    sys::os::removeCrashSignals();
    return previous;
}

int32_t CrashHandler::filter(int signalNumber, const siginfo_t* info, const void* /*context*/)
{
    int32_t expected = kArmed;
    if (!g_state.compare_exchange_strong(expected, kFired))
        return 0;
    const Prepared& prepared = g_prepared;
    bool fullWritten = false;
    bool miniWritten = false;
    if (prepared.kinds & kCrashDumpFull) {
        fullWritten = writeDump(prepared.fullPath, kCrashDumpFull, signalNumber, info);
        if (fullWritten && (prepared.kinds & kCrashDumpMini))
            miniWritten = writeDump(prepared.miniPath, kCrashDumpMini, signalNumber, info);
    } else if (prepared.kinds & kCrashDumpMini) {
        miniWritten = writeDump(prepared.miniPath, kCrashDumpMini, signalNumber, info);
    }

    // The notice names the record the message names (the full one only for kinds 2), or the
    // one that was written when that one failed.
    const char* notice = nullptr;
    const char* line = prepared.noRecordLine;
    bool namesFull = prepared.kinds == kCrashDumpFull;
    if (fullWritten && (namesFull || !miniWritten)) {
        notice = prepared.fullNotice;
        line = prepared.fullLine;
    } else if (miniWritten) {
        notice = prepared.miniNotice;
        line = prepared.miniLine;
    }
    if (notice != nullptr)
        sys::os::replaceFileWith(prepared.noticePath, notice);
    sys::os::writeStandardError(line);
    return 0;
}

bool CrashHandler::writeDump(const char* path, int32_t kind, int signalNumber, const siginfo_t* info)
{
    if ((kind != kCrashDumpMini && kind != kCrashDumpFull) || path == nullptr || path[0] == '\0')
        return false;
    return sys::os::writeCrashRecord(path, g_prepared.recordTitle, signalNumber, info);
}

int32_t CrashHandler::state() { return g_state.load(); }
int32_t CrashHandler::dumpKinds() { return g_prepared.kinds; }
std::string CrashHandler::caption() { return g_prepared.caption; }
std::string CrashHandler::crashLogFolder() { return g_prepared.folder; }
std::string CrashHandler::miniDumpPath() { return g_prepared.miniPath; }
std::string CrashHandler::fullDumpPath() { return g_prepared.fullPath; }

std::string CrashHandler::noticeText(const std::string& caption, const std::string& path)
{
    return caption
        + " has encountered a major problem and has been terminated.\n\n"
          "A crashlog file has been created at the following location:\n\n"
        + path
        + "\n\nPlease provide this crashlog to the Orvanne technical support.\n\n"
          "Thank you for your cooperation!";
}

bool installCrashHandler(const std::string& caption, int32_t flags) { return CrashHandler::install(caption, flags); }

void removeCrashHandler() { CrashHandler::uninstall(); }

} // namespace OVN::GP
