/*
 * Decides which source file belongs to which unit, by an explicit map or by the file's own name.
 * SourceMap normalizes paths both when it is built and when it is asked, so different spellings of
 * one path meet at the same key.
 */
#include <zjdwp/host/source_files.h>

#include <zjdwp/host/text.h>

#include <filesystem>
#include <system_error>

namespace zjdwp::host {
namespace {

// The display name may differ in letter case, but a signature has to match exactly.
bool NamesUnit(const std::string& entry, const std::string& displayName, const std::string& signature) {
    return EqualsFolded(entry, displayName) || entry == signature;
}

}  // namespace

bool FileNamesUnit(const std::string& path, const std::string& displayName) {
    if (displayName.empty()) return false;
    const std::filesystem::path file(path);
    const std::string stem = file.stem().string();
    // The whole file name is tried too because stem() drops the last extension: a file "HR.PAY"
    // has only the stem "HR".
    if (EqualsFolded(stem, displayName) || EqualsFolded(file.filename().string(), displayName)) return true;
    const size_t dot = displayName.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string folder = file.parent_path().filename().string();
    // The folder can stand for the qualifier: "HR/PAY.sql" matches "hr.pay".
    return EqualsFolded(stem, displayName.substr(dot + 1)) &&
           EqualsFolded(folder, displayName.substr(0, dot));
}

std::string NormalPath(const std::string& path, const std::string& folder) {
    std::filesystem::path normal(path);
    if (normal.is_relative() && !folder.empty()) normal = std::filesystem::path(folder) / normal;
    // This works on the text alone, so the file need not exist and links are not resolved.
    return normal.lexically_normal().string();
}

std::string CurrentFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? "" : folder.string();
}

SourceMap::SourceMap(const std::map<std::string, std::string>& entries, const std::string& folder)
    : m_folder(folder) {
    for (const auto& [path, unit] : entries) m_units[NormalPath(path, folder)] = Trim(unit);
}

// An empty result means the path is not mapped, while false means it is mapped to another unit.
std::optional<bool> SourceMap::Says(const std::string& path, const std::string& displayName,
                                    const std::string& signature) const {
    const auto entry = m_units.find(NormalPath(path, m_folder));
    if (entry == m_units.end()) return std::nullopt;
    return NamesUnit(entry->second, displayName, signature);
}

std::optional<std::string> SourceMap::PathOf(const std::string& displayName,
                                             const std::string& signature) const {
    for (const auto& [path, unit] : m_units)
        if (NamesUnit(unit, displayName, signature)) return path;
    return std::nullopt;
}

}  // namespace zjdwp::host
