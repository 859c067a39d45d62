// The sentence that tells how an uncaught exception ended a session.
#pragma once

#include <string>

#include "tools/zsim/program.h"
#include "tools/zsim/session.h"

namespace zsim {

// "session 2 ended by the uncaught exception APP.SHOP.OUT_OF_STOCK at shop.zem:18 in APP.SHOP.BOOK: only 1
// left"
std::string UncaughtSentence(const Program& program, const Session& session);

}  // namespace zsim
