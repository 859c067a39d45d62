// Export macro of the zjdwp interface.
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
