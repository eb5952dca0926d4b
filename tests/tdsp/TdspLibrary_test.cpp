// Loads the built DSP-module library the way the plug-in does (dlopen, then the five entry
// points by name) and drives its listing, creation and destruction.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <string>

namespace {

struct Library {
    using GetVersion = std::int32_t (*)();
    using GetNumInstances = std::uint32_t (*)(std::int32_t, const char**);
    using GetInstanceName = bool (*)(std::uint32_t, std::int32_t, const char**, std::uint32_t, char*);
    using Create = void* (*)(std::uint32_t, std::int32_t, const char**);
    using Destroy = void (*)(void*);

    Library() : handle(dlopen(VT_TDSP_LIBRARY, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            return;
        getVersion = reinterpret_cast<GetVersion>(dlsym(handle, "TestableDSP_GetTestableDSPFactoryVersion"));
        getNumInstances = reinterpret_cast<GetNumInstances>(dlsym(handle, "TestableDSP_GetNumInstances"));
        getInstanceName = reinterpret_cast<GetInstanceName>(dlsym(handle, "TestableDSP_GetInstanceName"));
        create = reinterpret_cast<Create>(dlsym(handle, "TestableDSP_Create"));
        destroy = reinterpret_cast<Destroy>(dlsym(handle, "TestableDSP_Destroy"));
    }
    ~Library()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    bool complete() const { return getVersion && getNumInstances && getInstanceName && create && destroy; }

    void* handle;
    GetVersion getVersion = nullptr;
    GetNumInstances getNumInstances = nullptr;
    GetInstanceName getInstanceName = nullptr;
    Create create = nullptr;
    Destroy destroy = nullptr;
};

TEST(TdspLibrary, ListsTheMaximizerAndRefusesBadCreations)
{
    Library library;
    ASSERT_NE(library.handle, nullptr) << dlerror();
    ASSERT_TRUE(library.complete());
    EXPECT_EQ(library.getVersion(), 1);
    const char* options[] = {"48000.000000", "Stereo"};
    EXPECT_EQ(library.getNumInstances(0, nullptr), 1u);
    EXPECT_EQ(library.getNumInstances(2, options), 1u);

    // The plug-in finds its instance by walking the indices.
    char name[16];
    std::uint32_t maximizer = 0xFFFFFFFFu;
    for (std::uint32_t i = 0; i < library.getNumInstances(2, options); ++i)
        if (library.getInstanceName(i, 2, options, sizeof name, name) && std::string(name) == "Maximizer")
            maximizer = i;
    EXPECT_EQ(maximizer, 0u);
    EXPECT_FALSE(library.getInstanceName(1, 2, options, sizeof name, name));
    EXPECT_FALSE(library.getInstanceName(0, 2, options, 9, name));

    const char* zeroRate[] = {"0", "Stereo"};
    const char* noLayout[] = {"48000", "0"};
    EXPECT_EQ(library.create(0, 2, zeroRate), nullptr);
    EXPECT_EQ(library.create(0, 2, noLayout), nullptr);
    EXPECT_EQ(library.create(0, 1, options), nullptr);
    EXPECT_EQ(library.create(1, 2, options), nullptr);
    library.destroy(nullptr);

    // Instances that can be built are distinct and released one at a time; the library keeps
    // no list of them, so every creation repeats the resource lookup and still goes on.
    void* first = library.create(0, 2, options);
    void* second = library.create(0, 2, options);
    if (first != nullptr || second != nullptr) {
        EXPECT_NE(first, second);
    }
    library.destroy(first);
    library.destroy(second);
}

TEST(TdspLibrary, AForeignCallerSeesTheSameEntryPoints)
{
    // Python's ctypes calls the C entry points as an outside caller does.
    const std::string script =
        "import ctypes\n"
        "l = ctypes.CDLL('" VT_TDSP_LIBRARY "')\n"
        "l.TestableDSP_GetInstanceName.restype = ctypes.c_bool\n"
        "b = ctypes.create_string_buffer(b'x' * 12, 12)\n"
        "ok = l.TestableDSP_GetInstanceName(0, 0, None, 12, b)\n"
        "print(l.TestableDSP_GetTestableDSPFactoryVersion(), l.TestableDSP_GetNumInstances(0, None), ok, b.raw.hex())\n";
    const std::string command = std::string(VT_PYTHON) + " -c \"" + script + "\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe.get()), nullptr);
    // "Maximizer" and three zero bytes up to the buffer's end.
    EXPECT_EQ(std::string(line), "1 1 True 4d6178696d697a6572000000\n");
}

} // namespace
