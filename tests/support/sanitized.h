// Whether the build runs under a sanitizer, whose own memory moves a run's resident size; and whether the
// load tests run a smaller load: the same paths, at a cost CI can bear.
#pragma once

namespace zjdwp::test {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Under the sanitizers, and on Windows (the tests run under Wine, whose every wait on a lock or an event goes
// through its server process), the load tests run a smaller load.
#if defined(_WIN32)
constexpr bool kSmallLoad = true;
#else
constexpr bool kSmallLoad = kSanitized;
#endif

}  // namespace zjdwp::test
