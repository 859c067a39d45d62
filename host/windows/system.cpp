// The running program's folder and the files beside it, as Windows tells them; addresses as Winsock's
// resolver reads them; the console.
// Winsock before windows.h, which would bring its older interface otherwise.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cctype>

#include <zjdwp/host/system.h>

#include "host/windows/wide_text.h"

namespace zjdwp::host::system {

bool IsNumericAddress(const std::string& address) {
    // The resolver needs Winsock started, and this may come before the library starts it.
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    const bool numeric = ::getaddrinfo(address.c_str(), nullptr, &hints, &results) == 0 && results;
    if (results) ::freeaddrinfo(results);
    ::WSACleanup();
    return numeric;
}

std::string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return "";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? "" : Narrowed(path.substr(0, slash));
}

std::string ProgramFile(const std::string& folder, const std::string& name) {
    return folder + "\\" + name + ".exe";
}

bool IsExecutable(const std::string& path) {
    // Windows runs a file by its extension, and one named without it as the .exe of that name.
    const auto runnable = [](const std::string& candidate) {
        const size_t dot = candidate.find_last_of('.');
        if (dot == std::string::npos || candidate.find_first_of("\\/", dot) != std::string::npos)
            return false;
        std::string extension = candidate.substr(dot);
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".exe" && extension != ".com") return false;
        const DWORD attributes = ::GetFileAttributesW(Widened(candidate).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    return runnable(path) || runnable(path + ".exe");
}

bool InputIsTerminal() {
    // A console answers its mode; a pipe, a file and the NUL device do not.
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::string LastSystemError() {
    // Winsock's calls leave their code where the others do.
    return SystemMessage(::GetLastError());
}

}  // namespace zjdwp::host::system
