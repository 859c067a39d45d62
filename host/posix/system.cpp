// The running program's folder and the files beside it, as Linux tells them; addresses as the resolver
// reads them.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zjdwp/host/system.h>

#include <cerrno>
#include <cstring>

namespace zjdwp::host::system {

bool IsNumericAddress(const std::string& address) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const bool numeric = ::getaddrinfo(address.c_str(), nullptr, &hints, &results) == 0 && results;
    if (results) ::freeaddrinfo(results);
    return numeric;
}

std::string ProgramFolder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash);
}

std::string ProgramFile(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

bool IsExecutable(const std::string& path) {
    // A folder may be "run" as far as access() tells: only a file is a program.
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool InputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::string LastSystemError() {
    return std::strerror(errno);
}

}  // namespace zjdwp::host::system
