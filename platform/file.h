// Files and the environment, by paths and values in UTF-8: the few calls the library makes of the system
// beside its sockets and threads.
#pragma once

#include <cstdio>
#include <string>

namespace zjdwp::platform {

// Opens a file for writing from its start, made anew or emptied; null when it cannot be.
std::FILE* CreateFileForWriting(const std::string& path);
// The value of an environment variable; false when it is not set.
bool EnvironmentVariable(const char* name, std::string* value);

}  // namespace zjdwp::platform
