// Expressions of the Zemlo language as a debugger takes them from a person: any bytes are parsed into an
// expression or answered with one sentence at a column of the text, and an expression is evaluated over
// values of several kinds into a value or one sentence, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "language/debuggee_expression.h"

namespace {

const zemlo::DebuggeeValues& Values() {
    static const zemlo::DebuggeeValues values = [] {
        zemlo::DebuggeeValues out;
        const auto set = [&out](const char* name, zemlo::Kind kind, const char* shown) {
            const zemlo::DeclaredType type = zemlo::DeclaredType::Standard(kind);
            out.Set({name}, type, shown ? zemlo::FromShownText(shown, type).value : zemlo::Value::Null(kind));
        };
        set("N", zemlo::Kind::Number, "12.5");
        set("K", zemlo::Kind::KivInteger, "7");
        set("D", zemlo::Kind::BinaryDouble, "0.5");
        set("V", zemlo::Kind::VarChar2, "\"abc\"");
        set("C", zemlo::Kind::Char, "\"a\"");
        set("B", zemlo::Kind::Boolean, "TRUE");
        set("DT", zemlo::Kind::Date, "2024-02-29");
        set("TS", zemlo::Kind::TimeStampTz, "2024-02-29 10:00:00.5 +02:00");
        set("DS", zemlo::Kind::IntervalDs, "+01 12:00:00.000000");
        set("YM", zemlo::Kind::IntervalYm, "+01-06");
        set("R", zemlo::Kind::Raw, "0AFF");
        set("CL", zemlo::Kind::Clob, "clob");
        set("F", zemlo::Kind::BFile, "DOCS/a.txt");
        set("NN", zemlo::Kind::Number, nullptr);
        out.Set({"APP", "SHOP", "RATE"}, zemlo::DeclaredType::Standard(zemlo::Kind::Number),
                zemlo::FromShownText("20", zemlo::DeclaredType::Standard(zemlo::Kind::Number)).value);
        out.SetFile("DOCS/a.txt", zemlo::FileFacts{true, 12});
        return out;
    }();
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(input), size);
    zemlo::ExpressionError error;
    const auto expression = zemlo::DebuggeeExpression::Parse(text, &error);
    if (!expression) {
        if (error.message.empty() || error.column < 0) std::abort();
        return 0;
    }
    zemlo::Value result;
    if (expression->Evaluate(Values(), &result, &error)) {
        const std::string shown = zemlo::ShownText(result);
        if (result.null && shown != "NULL") std::abort();
        if (!result.null && zemlo::IsQuotedKind(result.kind) && (shown.size() < 2 || shown.front() != '"'))
            std::abort();
    } else if (error.message.empty()) {
        std::abort();
    }
    return 0;
}
