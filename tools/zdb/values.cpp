#include "tools/zdb/values.h"

#include "tools/zdb/reasons.h"

namespace zdb {
namespace {

using zjdwp::host::Value;

// The most elements of an array and fields of an object shown, and how deep objects open.
constexpr int64_t kShownElements = 10;
constexpr int kShownDepth = 1;

std::string ArrayText(const Value& array, int depth) {
    if (array.Length() == 0) return "[]";
    const std::vector<zjdwp::host::NamedValue> elements = array.Children(0, kShownElements);
    std::string text = "[";
    for (size_t i = 0; i < elements.size(); ++i)
        text += (i ? ", " : "") + ValueText(*elements[i].value, depth + 1);
    if (array.Length() > kShownElements) text += ", ... (" + std::to_string(array.Length()) + " in all)";
    return text + "]";
}

std::string ObjectText(const Value& object, int depth) {
    const std::string& typeName = object.OwnTypeName();
    if (depth >= kShownDepth) return typeName + " {...}";
    const std::vector<zjdwp::host::NamedValue> fields = object.Children();
    if (fields.empty()) return typeName + " {}";
    std::string text = typeName + " {";
    for (size_t i = 0; i < fields.size(); ++i) {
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

}  // namespace zdb
