// Windows keeps paths and the environment in UTF-16: the wide calls of the C runtime take them whole, where
// the narrow ones would go through the system's code page.
#include "platform/file.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>

namespace zjdwp::platform {

namespace {

std::wstring Widened(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0],
                        units);
    return wide;
}

std::string Narrowed(const wchar_t* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &narrow[0], bytes, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(bytes) - 1);  // the terminator
    return narrow;
}

}  // namespace

std::FILE* CreateFileForWriting(const std::string& path) {
    const std::wstring wide = Widened(path);
    if (wide.empty()) return nullptr;
    return _wfopen(wide.c_str(), L"wb");
}

bool EnvironmentVariable(const char* name, std::string* value) {
    const std::wstring wideName = Widened(name);
    const wchar_t* found = wideName.empty() ? nullptr : _wgetenv(wideName.c_str());
    if (!found) return false;
    *value = Narrowed(found);
    return true;
}

}  // namespace zjdwp::platform
