// Paths and the environment are bytes here, UTF-8 by convention.
#include "platform/file.h"

#include <cstdlib>

namespace zjdwp::platform {

std::FILE* CreateFileForWriting(const std::string& path) {
    return std::fopen(path.c_str(), "wb");
}

bool EnvironmentVariable(const char* name, std::string* value) {
    const char* found = std::getenv(name);
    if (!found) return false;
    *value = found;
    return true;
}

}  // namespace zjdwp::platform
