// Names of the three map locks: one per kind of map, shared by every map of that kind in the process.
#pragma once

namespace zjdwp {

inline constexpr const char* kObjectMapMutex = "MutexToObjectMap";
inline constexpr const char* kRefTypIDMapMutex = "MutexToRefTypIDMap";
inline constexpr const char* kTypStrToIDMapMutex = "MutexToTypStrToIDMap";

}  // namespace zjdwp
