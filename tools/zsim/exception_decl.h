// Exceptions: the ones a model declares, the predefined ones, and one raised while a program runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zsim {

class Method;
class Unit;

// Raised by the interpreter itself; a handler catches them by these names.
enum class Predefined {
    BadValue,        // BAD_VALUE: a text is not a value of the kind
    TooLarge,        // TOO_LARGE: more digits, characters, bytes or range than the declaration allows
    NullRefused,     // NULL_REFUSED: NULL for a not-null variable
    DivisionByZero,  // DIVISION_BY_ZERO
    NoResult,        // NO_RESULT: a function ended without returning a value
    CallTooDeep,     // CALL_TOO_DEEP: calls nested deeper than the interpreter allows
    FileNotFound,    // FILE_NOT_FOUND: a BFILE opened for a file the server does not have
};
constexpr int kPredefinedCount = 7;
const char* PredefinedName(Predefined which);

struct ExceptionDecl {
    uint64_t id = 0;
    std::string name;             // OUT_OF_STOCK
    std::string qualifiedName;    // APP.SHOP.OUT_OF_STOCK; a predefined one's name alone
    const Unit* owner = nullptr;  // the declaring unit; null when predefined
    int32_t line = 0;             // of the declaring unit
};

// One exception on its way from a raise to a handler.
struct RaisedException {
    const ExceptionDecl* declaration = nullptr;
    std::string message;
    const Method* method = nullptr;  // where it was raised
    int64_t codeIndex = -1;
};
using RaisedPtr = std::shared_ptr<const RaisedException>;

}  // namespace zsim
