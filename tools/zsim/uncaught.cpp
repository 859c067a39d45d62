/*
 * Joins the session's name, the exception and, where known, its place and message into one
 * sentence. The session must have an uncaught exception, as the pointer is dereferenced unchecked.
 */
#include "tools/zsim/uncaught.h"

namespace zsim {

// "session 2 ended by the uncaught exception APP.SHOP.OUT_OF_STOCK at shop.zem:18 in APP.SHOP.BOOK: only 1
// left"
std::string UncaughtSentence(const Program& program, const Session& session) {
    const RaisedException& raised = *session.Uncaught();
    std::string sentence =
        session.Name() + " ended by the uncaught exception " + raised.declaration->qualifiedName;
    if (raised.method) {
        const Unit& unit = raised.method->Owner();
        const int32_t line = raised.method->LineOf(raised.codeIndex);
        sentence += " at " + program.FileName() + ":" + std::to_string(unit.FirstFileLine() + line - 1) +
                    " in " + unit.DisplayName();
        if (unit.Kind() == UnitKind::PackageBody) sentence += "." + raised.method->Name();
    }
    if (!raised.message.empty()) sentence += ": " + raised.message;
    return sentence;
}

}  // namespace zsim
