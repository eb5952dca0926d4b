// The XML library runs for the whole test program, as it does for the plug-in module: tests
// of every engine test program may build and parse documents.

#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

namespace {

class XmlLibraryEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(OVN::XML::initialize()); }
    void TearDown() override { OVN::XML::terminate(); }
};

[[maybe_unused]] testing::Environment* const g_xmlLibrary = testing::AddGlobalTestEnvironment(new XmlLibraryEnvironment);

} // namespace
