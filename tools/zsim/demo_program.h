// The demo program, embedded in zsim when it is built (demo/shop.zem).
#pragma once

#include <string_view>

namespace zsim {

std::string_view DemoProgram();
// The name the demo's messages give it.
constexpr const char* kDemoFileName = "shop.zem";

}  // namespace zsim
