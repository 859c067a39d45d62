// Which local file holds which unit, and where the unit's lines stand in it.
//   1. The model file that was launched holds every unit whose header it has, each at its header's line.
//   2. A source map names the unit of a file by display name or signature; the file's lines are the unit's.
//   3. Otherwise the file's name, without its extension or whole, is the unit's display name
//      (APP.CALC_TOTAL.zem), or its last part in a folder named after the part before it
//      (APP/CALC_TOTAL.java); the file's lines are the unit's. Letter case is not looked at.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zjdwp::host {

// The rule from file names alone (3).
bool FileNamesUnit(const std::string& path, const std::string& displayName);
// The path made absolute against the folder (when relative) and lexically normal, for comparisons.
std::string NormalPath(const std::string& path, const std::string& folder);
// The folder the debugger runs in.
std::string CurrentFolder();

class SourceMap {
  public:
    SourceMap() = default;
    // Relative paths of the map are taken against the folder.
    SourceMap(const std::map<std::string, std::string>& entries, const std::string& folder);

    // What the map says of the file: nothing when it does not name the file; else whether the file holds
    // the unit of that display name and signature.
    std::optional<bool> Says(const std::string& path, const std::string& displayName,
                             const std::string& signature) const;
    // The file the map names for the unit, if any.
    std::optional<std::string> PathOf(const std::string& displayName, const std::string& signature) const;
    const std::string& Folder() const { return m_folder; }

  private:
    std::map<std::string, std::string> m_units;  // normal path -> display name or signature
    std::string m_folder;
};

}  // namespace zjdwp::host
