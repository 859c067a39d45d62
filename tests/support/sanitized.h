// Whether the build runs under a sanitizer: load tests then run a smaller load (the same paths, at a cost the
// build can bear), and the soak run does not judge its resident size, which the sanitizer's own memory moves.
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

}  // namespace zjdwp::test
