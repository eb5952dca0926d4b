// Starts the XML library once for every test program of this folder.

#include "platform/xml/XmlLibrary.h"

#include <gtest/gtest.h>

namespace {

class XmlLibraryEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(OVN::XML::initialize()); }
    void TearDown() override { OVN::XML::terminate(); }
};

const testing::Environment* const kXmlLibrary =
    testing::AddGlobalTestEnvironment(new XmlLibraryEnvironment);

} // namespace
