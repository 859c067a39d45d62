// Which local file holds which unit. A unit's text is a file of its own: the file's lines are the unit's.
//   1. The configuration's sourceMap names the unit of a file by display name or signature.
//   2. Otherwise the file's name, without its extension or whole, is the unit's display name
//      (APP.CALC_TOTAL.zem), or
//      its last part in a folder named after the part before it (APP/CALC_TOTAL.java). Letter case is not
//      looked at.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zdap {

// The rule from file names alone (2).
bool FileNamesUnit(const std::string& path, const std::string& displayName);
// The path made absolute against the folder (when relative) and lexically normal, for comparisons.
std::string NormalPath(const std::string& path, const std::string& folder);

class SourceMap {
  public:
    SourceMap() = default;
    // Relative paths of the map are taken against the folder.
    SourceMap(const std::map<std::string, std::string>& entries, const std::string& folder);

    // Whether the file holds the unit of that display name and signature.
    bool Matches(const std::string& path, const std::string& displayName, const std::string& signature) const;
    // The file the map names for the unit, if any.
    std::optional<std::string> PathOf(const std::string& displayName, const std::string& signature) const;

  private:
    std::map<std::string, std::string> m_units;  // normal path -> display name or signature
    std::string m_folder;
};

}  // namespace zdap
