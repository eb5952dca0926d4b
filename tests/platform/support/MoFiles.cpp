#include "support/MoFiles.h"

#include "platform/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace OVN::GP::MoFiles {

std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string compileMoImage(const std::string& poName, const std::string& endianness)
{
    const std::string po = std::string(VT_TEST_DATA_DIR) + "/catalogs/" + poName;
    const std::string mo =
        testing::TempDir() + "catalog-" + std::to_string(getpid()) + "-" + endianness + ".mo";
    const std::string command = "msgfmt --endianness=" + endianness + " -o '" + mo + "' '" + po + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::string image = readFileBytes(mo);
    std::remove(mo.c_str());
    return image;
}

std::unique_ptr<MessageCatalog> catalogFromImage(const std::string& image)
{
    // No resource of this domain exists in any language.
    auto catalog = std::make_unique<MessageCatalog>(nullptr);
    MemoryStream stream;
    stream.memory().openBuffer(kModeRead, const_cast<char*>(image.data()), image.size());
    catalog->parse(stream);
    return catalog;
}

} // namespace OVN::GP::MoFiles
