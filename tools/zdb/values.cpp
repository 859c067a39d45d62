/*
 * Turns debuggee values, and the names or expressions that lead to them, into one line of text.
 * PrintText takes a name through ResolveName and NamedValue, and hands anything else to the host
 * layer's evaluator. ValueText picks the form by the value's kind; arrays and objects call back
 * into it one level deeper for what they hold. Failures become sentences in the same output string
 * that a result would use, so the returned bool or optional tells them apart.
 */
#include "tools/zdb/values.h"

#include <zjdwp/host/expression.h>

#include "tools/zdb/reasons.h"

namespace zdb {
namespace {

using zjdwp::host::Value;

// The most elements of an array and fields of an object shown, and how deep objects open.
constexpr int64_t kShownElements = 10;
// Only an object at depth 0 opens. Elements and fields are shown at depth 1, so an object inside
// an array or another object appears as its type name and {...}. Arrays don't test the depth.
constexpr int kShownDepth = 1;

std::string ArrayText(const Value& array, int depth) {
    if (array.Length() == 0) return "[]";
    const std::vector<zjdwp::host::NamedValue> elements = array.Children(0, kShownElements);
    std::string text = "[";
    for (size_t i = 0; i < elements.size(); ++i)
        text += (i ? ", " : "") + ValueText(*elements[i].value, depth + 1);
    // Only the first ten elements were asked for, so the full length is given here: an array of 25
    // ends with ", ... (25 in all)".
    if (array.Length() > kShownElements) text += ", ... (" + std::to_string(array.Length()) + " in all)";
    return text + "]";
}

std::string ObjectText(const Value& object, int depth) {
    const std::string& typeName = object.OwnTypeName();
    // Tested before the fields are fetched, so a closed object costs no read of them, and objects
    // that refer to each other cannot recurse forever.
    if (depth >= kShownDepth) return typeName + " {...}";
    const std::vector<zjdwp::host::NamedValue> fields = object.Children();
    if (fields.empty()) return typeName + " {}";
    std::string text = typeName + " {";
    for (size_t i = 0; i < fields.size(); ++i) {
        // Reached only when there is an eleventh field, so an object with exactly ten ends without
        // the dots.
        if (i == static_cast<size_t>(kShownElements)) {
            text += ", ...";
            break;
        }
        text += (i ? ", " : "") + fields[i].name + " = " + ValueText(*fields[i].value, depth + 1);
    }
    return text + "}";
}

}  // namespace

std::string ValueText(const Value& value, int depth) {
    switch (value.GetKind()) {
        case Value::Kind::Unreadable:
            return "<" + Reason(value.Result()) + ">";
        case Value::Kind::Array:
            return ArrayText(value, depth);
        case Value::Kind::Object:
            return ObjectText(value, depth);
        default:
            return value.Text();
    }
}

std::string ValueTypeName(const Value& value, const std::string& declared) {
    return value.ZemloType().empty() ? declared : value.ZemloType();
}

std::string NamedValue(const std::string& name, const Value& value, const std::string& declared) {
    return name + " " + ValueTypeName(value, declared) + " = " + ValueText(value);
}

std::string NameFailureSentence(const zjdwp::host::NameFailure& failure, const std::string& name,
                                bool inFrame) {
    using Why = zjdwp::host::NameFailure::Why;
    switch (failure.why) {
        case Why::BadName:
            return "A variable's name is NAME, UNIT.NAME or NAME.FIELD, not " + name + ".";
        case Why::Unreadable:
            return "Cannot read " + failure.name + ": " + Reason(failure.result) + ".";
        case Why::NoObject:
            return failure.name + " holds no object with fields.";
        case Why::NoField:
            return failure.name + " has no field " + failure.field + ".";
        default:
            // The ending depends on inFrame: without a frame there are no locals or arguments to
            // look among, and the sentence says so.
            return "There is no variable " + name +
                   (inFrame ? " here: not a local, an argument, nor a package variable UNIT.NAME of a loaded "
                              "unit."
                            : ": not a package variable UNIT.NAME of a loaded unit (locals need a stopped "
                              "frame).");
    }
}

std::optional<zjdwp::host::Variable> ResolveName(zjdwp::host::UnitCatalog& units,
                                                 const zjdwp::host::NameLookup& lookup,
                                                 const std::string& name, std::string* error) {
    zjdwp::host::NameFailure failure;
    std::optional<zjdwp::host::Variable> found = zjdwp::host::FindName(units, lookup, name, &failure);
    // *error is written only on failure; after a success it still holds whatever the caller had in
    // it.
    if (!found) *error = NameFailureSentence(failure, name, lookup.frame != nullptr);
    return found;
}

bool PrintText(zjdwp::host::UnitCatalog& units, const zjdwp::host::NameLookup& lookup,
               const std::string& text, std::string* shown) {
    if (zjdwp::host::IsName(text)) {
        // shown is passed as the error string, so on failure it already holds the sentence when
        // false is returned.
        const std::optional<zjdwp::host::Variable> found = ResolveName(units, lookup, text, shown);
        if (!found) return false;
        *shown = NamedValue(found->named.name, *found->named.value, found->declaredType);
        return true;
    }
    const zjdwp::host::Evaluation evaluation = zjdwp::host::Evaluate(units, lookup, text);
    if (!evaluation.ok) {
        *shown = "Cannot evaluate " + text + ": " + evaluation.error + ".";
        return false;
    }
    *shown = text + " " + evaluation.typeName + " = " + evaluation.text;
    return true;
}

}  // namespace zdb
