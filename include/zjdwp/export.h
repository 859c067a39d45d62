// Export macros of the zjdwp interface.
#pragma once

#if defined(_WIN32)
#if defined(ZJDWP_BUILDING)
#define ZJDWP_API __declspec(dllexport)
#else
#define ZJDWP_API __declspec(dllimport)
#endif
#else
#define ZJDWP_API __attribute__((visibility("default")))
#endif

// A constant of an exported class: `ZJDWP_CONSTANT int32_t SUCCESS = 0;`. It is usable in constant
// expressions everywhere. A Windows host imports the class's data from the DLL, so a host that binds a
// constant to a reference (std::max, push_back, a test's comparison) without optimising reads it there: the
// DLL emits every one and exports it, whether or not the library itself uses it. Elsewhere a host keeps its
// own copy, as with any inline variable.
#if defined(_WIN32) && defined(ZJDWP_BUILDING)
#define ZJDWP_CONSTANT __attribute__((used)) static constexpr
#else
#define ZJDWP_CONSTANT static constexpr
#endif
