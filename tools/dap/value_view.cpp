/*
 * Reads the debuggee's values one level at a time. Show turns a value into a variable and, when it
 * has parts, moves the value into a container in the store and gives the editor that container's
 * reference. Children takes such a container later and calls Show again for an object's fields or
 * an array's elements, so deeper levels are read only when the editor opens them. The thread
 * number and the evaluate expression pass from parent to child along this path. A single part that
 * cannot be read keeps its row with an unreadable text, so its neighbours still appear.
 */
#include "tools/dap/value_view.h"

#include <algorithm>
#include <functional>

#include "tools/dap/place.h"
#include "tools/dap/text.h"

namespace zdap {
namespace {

// A string's text in double quotes, its quotes and backslashes escaped.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // The text is UTF-8, where neither character's byte occurs inside a multi-byte sequence,
        // so going byte by byte splits nothing. The text a"b becomes "a\"b"; line ends pass
        // unchanged.
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// The letters are those of JDWP signatures, where long is J because L opens a class name, and
// boolean is Z because B is byte. Null for anything else lets callers go on to their next way of
// naming the type.
const char* PrimitiveName(wchar_t letter) {
    switch (letter) {
        case L'Z':
            return "boolean";
        case L'B':
            return "byte";
        case L'C':
            return "char";
        case L'S':
            return "short";
        case L'I':
            return "int";
        case L'J':
            return "long";
        case L'F':
            return "float";
        case L'D':
            return "double";
        default:
            return nullptr;
    }
}

// Goes from the most exact name to the least: the Zemlo value's own name, the primitive its tag
// stands for, the run-time type, then the declared signature. A field declared as Object that
// holds a string is thus shown as String. A step that fails falls through to the next.
std::string TypeOfValue(JValue& value, const wchar_t* declared) {
    if (auto* zemlo = dynamic_cast<JZemloValue*>(&value)) {
        wchar_t* name = nullptr;
        if (zemlo->ValueTypeName(&name) == JResult::SUCCESS) return TakeText(name);
    }
    // JDWP tags use the same letters as signatures for primitives. Object tags such as L or the
    // lower-case s of a string match no case, as letter case counts: S is short.
    if (const char* primitive = PrimitiveName(static_cast<wchar_t>(value.Tag()))) return primitive;
    // A null reference has no run-time type to ask for, so it takes the declared one.
    if (!IsNullObject(value)) {
        JType* type = nullptr;
        if (value.Type(&type) == JResult::SUCCESS && type && type->m_signature)
            return ValueView::SignatureTypeName(type->m_signature);
    }
    return ValueView::SignatureTypeName(declared);
}

// One attribute of a Zemlo value: its name and how to read it.
struct AttributeRow {
    const wchar_t* name;
    // Returns the library's result code and sets the text only on SUCCESS.
    std::function<int32_t(std::string*)> read;
};

// Wraps a getter so that getters of different result types fit one table. Value is deduced from
// both arguments, so the getter must be declared in the very class the pointer has, not inherited
// from a base. The function keeps the bare pointer and must not outlive the value.
template <class Value, class T>
std::function<int32_t(std::string*)> Reader(Value* value, int32_t (Value::*get)(T*)) {
    return [value, get](std::string* text) {
        T read{};
        const int32_t result = (value->*get)(&read);
        if (result == JResult::SUCCESS) {
            if constexpr (std::is_same_v<T, bool>)
                *text = read ? "true" : "false";
            else
                *text = std::to_string(read);
        }
        return result;
    };
}

// Building the rows calls no getter; each is called when its row is read. The casts are separate
// tests rather than an else chain, since one value may offer several of these interfaces and then
// gets the rows of each.
std::vector<AttributeRow> AttributeRows(JZemloValue& value) {
    std::vector<AttributeRow> rows;
    rows.push_back({L"_canBeNull", Reader(&value, &JZemloValue::CanBeNull)});
    if (auto* v = dynamic_cast<JZemloKivIntegerValue*>(&value)) {
        rows.push_back(
            {JZemloKivIntegerAttributes::MinValueField, Reader(v, &JZemloKivIntegerValue::MinValue)});
        rows.push_back(
            {JZemloKivIntegerAttributes::MaxValueField, Reader(v, &JZemloKivIntegerValue::MaxValue)});
    }
    if (auto* v = dynamic_cast<JZemloPrecisionScaleValue*>(&value)) {
        rows.push_back(
            {JZemloNumberAttributes::PrecisionField, Reader(v, &JZemloPrecisionScaleValue::Precision)});
        rows.push_back({JZemloNumberAttributes::ScaleField, Reader(v, &JZemloPrecisionScaleValue::Scale)});
    }
    if (auto* v = dynamic_cast<JZemloBinaryPrecisionValue*>(&value))
        rows.push_back({JZemloFloatAttributes::BinaryPrecisionField,
                        Reader(v, &JZemloBinaryPrecisionValue::BinaryPrecision)});
    if (auto* v = dynamic_cast<JZemloLengthValue*>(&value))
        rows.push_back({JZemloLengthAttributes::LengthField, Reader(v, &JZemloLengthValue::Length)});
    if (auto* v = dynamic_cast<JZemloMaxLengthValue*>(&value))
        rows.push_back(
            {JZemloMaxLengthAttributes::MaxLengthField, Reader(v, &JZemloMaxLengthValue::MaxLength)});
    if (auto* v = dynamic_cast<JZemloDaysSecondsPrecisionValue*>(&value))
        rows.push_back({JZemloIntervalDSAttributes::DaysPrecisionField,
                        Reader(v, &JZemloDaysSecondsPrecisionValue::DaysPrecision)});
    if (auto* v = dynamic_cast<JZemloSecondsPrecisionValue*>(&value))
        rows.push_back({JZemloTimeStampAttributes::SecondsPrecisionField,
                        Reader(v, &JZemloSecondsPrecisionValue::SecondsPrecision)});
    if (auto* v = dynamic_cast<JZemloYearsPrecisionValue*>(&value))
        rows.push_back({JZemloIntervalYMAttributes::YearsPrecisionField,
                        Reader(v, &JZemloYearsPrecisionValue::YearsPrecision)});
    if (auto* v = dynamic_cast<JZemloLob*>(&value)) {
        rows.push_back({JZemloLobType::IsOpenField, Reader(v, &JZemloLob::IsOpen)});
        rows.push_back({JZemloLobType::IsTempField, Reader(v, &JZemloLob::IsTemp)});
        rows.push_back({JZemloLobType::LengthField, Reader(v, &JZemloLob::Length)});
        rows.push_back({JZemloLobType::ChunkSizeField, Reader(v, &JZemloLob::ChunkSize)});
        rows.push_back({JZemloLobType::ExistsField, Reader(v, &JZemloLob::Exists)});
    }
    return rows;
}

// Works back from the text Reader wrote: only a bool gives true or false, so anything else is a
// number, shown as int whatever its width.
const char* AttributeType(const std::string& text) {
    return text == "true" || text == "false" ? "boolean" : "int";
}

}  // namespace

// Peels one array level per call: [[J gives long[][]. Ljava/lang/String; loses its L and
// semicolon, then everything up to the last slash, leaving String. Null or empty gives an empty
// name.
std::string ValueView::SignatureTypeName(const wchar_t* signature) {
    if (!signature || !signature[0]) return "";
    // Only a signature of one letter can be a primitive; a longer one may begin with the same
    // letter, as a class or kind name can.
    if (!signature[1])
        if (const char* primitive = PrimitiveName(signature[0])) return primitive;
    if (signature[0] == L'[') return SignatureTypeName(signature + 1) + "[]";
    std::wstring text(signature);
    if (text.front() == L'L' && text.back() == L';') text = text.substr(1, text.size() - 2);
    const size_t slash = text.rfind(L'/');
    return Utf8(slash == std::wstring::npos ? text : text.substr(slash + 1));
}

// With no value at hand, the type can come only from the declared signature. No container is
// added, so the row cannot be opened.
Variable ValueView::Unreadable(const std::string& name, int32_t result, const wchar_t* declared) {
    Variable variable;
    variable.name = name;
    variable.value = "<unreadable: " + ResultText(result) + ">";
    variable.type = SignatureTypeName(declared);
    return variable;
}

// The order of the tests matters: Zemlo values first, as they have their own null and text rules,
// then primitives, then null references before the string and array calls that need a real object.
// Branches that return early leave the variable without children.
Variable ValueView::Show(const std::string& name, Owned<JValue> given, const wchar_t* declared,
                         int64_t threadId, const std::string& evaluateName) {
    Variable variable;
    variable.name = name;
    if (!evaluateName.empty()) variable.evaluateName = evaluateName;
    if (!given) {
        variable.value = "NULL";
        variable.type = SignatureTypeName(declared);
        return variable;
    }
    Owned<JValue> value = AsZemlo(std::move(given));
    variable.type = TypeOfValue(*value, declared);
    Container container;
    container.threadId = threadId;
    container.evaluateName = evaluateName;
    if (auto* zemlo = dynamic_cast<JZemloValue*>(value.get())) {
        if (IsNullObject(*zemlo)) {
            variable.value = "NULL";
            return variable;
        }
        wchar_t* text = nullptr;
        const int32_t result = zemlo->GetValue(&text);
        // An uninitialized value reads as NULL too but, unlike the null value above, goes on to
        // get a container, so its attributes can still be opened. So does one whose text could not
        // be read.
        if (result == JResult::VALUE_NOT_INITIALIZED)
            variable.value = "NULL";
        else if (result != JResult::SUCCESS)
            variable.value = "<unreadable: " + ResultText(result) + ">";
        else
            variable.value = TakeText(text);
        container.kind = Container::Kind::Attributes;
    } else if (auto* primitive = dynamic_cast<JPrimitiveValue*>(value.get())) {
        wchar_t* text = nullptr;
        variable.value = primitive->Text(&text) == JResult::SUCCESS ? TakeText(text) : "<unreadable>";
        return variable;
    } else if (IsNullObject(*value)) {
        variable.value = "NULL";
        return variable;
    } else if (auto* string = dynamic_cast<JStringReference*>(value.get())) {
        wchar_t* text = nullptr;
        const int32_t result = string->Value(&text);
        variable.value =
            result == JResult::SUCCESS ? Quoted(TakeText(text)) : "<unreadable: " + ResultText(result) + ">";
        return variable;
    } else if (auto* array = dynamic_cast<JArrayReference*>(value.get())) {
        int32_t length = -1;
        const int32_t result = array->Length(&length);
        if (result != JResult::SUCCESS) {
            variable.value = "<unreadable: " + ResultText(result) + ">";
            return variable;
        }
        // The length goes into the first pair of brackets, the outermost dimension: long[][] of
        // length 5 shows as long[5][]. A type name without brackets gets the length appended.
        std::string type = variable.type.value_or("[]");
        const size_t brackets = type.find("[]");
        variable.value =
            brackets == std::string::npos
                ? type + "[" + std::to_string(length) + "]"
                : type.substr(0, brackets) + "[" + std::to_string(length) + "]" + type.substr(brackets + 2);
        // An empty array gets no reference, so the editor offers nothing to open.
        if (length <= 0) return variable;
        // Tells the editor how many elements there are, so it can ask for them in pages; start and
        // count then reach Elements.
        variable.indexedVariables = length;
        container.kind = Container::Kind::Elements;
    } else {
        variable.value = variable.type.value_or("object");
        container.kind = Container::Kind::Fields;
    }
    // Moved last, because the typed pointers above point into this same value. From here the
    // container owns it and keeps it for Children.
    container.value = std::move(value);
    variable.variablesReference = m_store.Add(std::move(container));
    return variable;
}

// Only Elements looks at start and count; attributes and fields come whole.
std::vector<Variable> ValueView::Children(Container& container, int64_t start, int64_t count) {
    switch (container.kind) {
        case Container::Kind::Attributes:
            // The cast holds because Show sets this kind only after the value proved to be a
            // JZemloValue.
            return Attributes(*static_cast<JZemloValue*>(container.value.get()));
        case Container::Kind::Fields:
            return Fields(container);
        case Container::Kind::Elements:
            return Elements(container, start, count);
        default:
            return {};
    }
}

std::vector<Variable> ValueView::Attributes(JZemloValue& value) {
    std::vector<Variable> variables;
    for (const AttributeRow& row : AttributeRows(value)) {
        std::string text;
        const int32_t result = row.read(&text);
        if (result == JDWPError::INVALID_FIELDID) continue;  // a fact this kind's pseudo-class lacks
        Variable variable;
        variable.name = Utf8(row.name);
        if (result == JResult::SUCCESS) {
            variable.value = text;
            variable.type = AttributeType(text);
        } else {
            variable.value = "<unreadable: " + ResultText(result) + ">";
        }
        variables.push_back(variable);
    }
    return variables;
}

std::vector<Variable> ValueView::Fields(Container& container) {
    std::vector<Variable> variables;
    auto* object = dynamic_cast<JObjectReference*>(container.value.get());
    JReferenceType* type = nullptr;
    if (!object || object->ReferenceType(&type) != JResult::SUCCESS || !type) return variables;
    JFieldList* all = nullptr;
    if (type->Fields(&all) != JResult::SUCCESS || !all) return variables;
    BorrowedList<JField> held(all);
    JFieldList fields;  // the instance fields
    for (JField* field : *all) {
        bool isStatic = false;
        // A field that cannot say whether it is static is left out as well.
        if (field->IsStatic(&isStatic) == JResult::SUCCESS && !isStatic) fields.push_back(field);
    }
    if (fields.empty()) return variables;
    JValueList* list = nullptr;
    // One call asks for all the fields; the values are then matched to fields by position, so the
    // list passed and the loop below must keep the same order.
    const int32_t result = object->GetValues(&fields, &list);
    std::vector<Owned<JValue>> values = TakeValues(list);
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string name = Utf8(fields[i]->m_name);
        const std::string evaluateName =
            container.evaluateName.empty() ? "" : container.evaluateName + "." + name;
        // Either the whole call failed, or it gave fewer values than fields; the missing ones are
        // then shown as an internal error.
        if (result != JResult::SUCCESS || i >= values.size()) {
            variables.push_back(
                Unreadable(name, result ? result : JDWPError::INTERNAL, fields[i]->m_signature));
            continue;
        }
        // Show may add containers to the store while this one is still in use. The store's
        // std::map keeps references to its entries valid when others are inserted.
        variables.push_back(
            Show(name, std::move(values[i]), fields[i]->m_signature, container.threadId, evaluateName));
    }
    return variables;
}

std::vector<Variable> ValueView::Elements(Container& container, int64_t start, int64_t count) {
    std::vector<Variable> variables;
    auto* array = dynamic_cast<JArrayReference*>(container.value.get());
    int32_t length = 0;
    if (!array || array->Length(&length) != JResult::SUCCESS) return variables;
    // A negative start counts as 0, and a start at or past the end gives an empty page. With
    // length 120, start 100 and count 50 the page is 100 to 119.
    const int64_t first = std::max<int64_t>(0, start);
    if (first >= length) return variables;
    const int64_t last = count > 0 ? std::min<int64_t>(length, first + count) : length;
    JValueList* list = nullptr;
    const int32_t result =
        array->GetValues(static_cast<int32_t>(first), static_cast<int32_t>(last - first), &list);
    std::vector<Owned<JValue>> values = TakeValues(list);
    std::wstring element;
    JType* type = nullptr;
    // Dropping one bracket gives the elements' declared signature: [[J becomes [J, so a null inner
    // array still shows long[]. If the type cannot be had, it stays empty.
    if (array->JValue::Type(&type) == JResult::SUCCESS && type && type->m_signature &&
        type->m_signature[0] == L'[')
        element = type->m_signature + 1;
    for (int64_t i = first; i < last; ++i) {
        const std::string name = "[" + std::to_string(i) + "]";
        // i is the index in the array, at the one in this page: with first 100, element 103 is
        // values[3], named [103].
        const size_t at = static_cast<size_t>(i - first);
        if (result != JResult::SUCCESS || at >= values.size()) {
            variables.push_back(Unreadable(name, result ? result : JDWPError::INTERNAL, element.c_str()));
            continue;
        }
        variables.push_back(Show(name, std::move(values[at]), element.c_str(), container.threadId,
                                 container.evaluateName.empty() ? "" : container.evaluateName + name));
    }
    return variables;
}

}  // namespace zdap
