/*
 * Turns a value read from the debuggee into a Value that holds its text, types and kind, and lists
 * its children when asked. Value::Of takes the value over, unboxes it through AsZemlo, picks the
 * kind and keeps the debuggee's value shared for later questions. Children goes by that kind to
 * Attributes, Fields or Elements, and the last two hand what they read back to Of, so the tree
 * grows one level per call. A read that fails becomes an Unreadable node with its result code, so
 * one bad field or element does not hide its siblings.
 */
#include <zjdwp/host/value_view.h>

#include <zjdwp/host/signatures.h>
#include <zjdwp/host/text.h>

#include <algorithm>
#include <functional>
#include <type_traits>

namespace zjdwp::host {
namespace {

// ReadZemlo fetches these kinds whole and cuts them itself, since the mark on a cut text needs the
// full length; other kinds are shown as GetValue gives them.
bool IsTextKind(uint8_t kind) {
    return kind == JTypeEnum::CHAR || kind == JTypeEnum::NCHAR || kind == JTypeEnum::VARCHAR2 ||
           kind == JTypeEnum::NVARCHAR2 || kind == JTypeEnum::LONG;
}

// A string's text in double quotes, its quotes and backslashes escaped.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Going byte by byte is sound for UTF-8, whose multi-byte sequences never contain these
        // two characters. The text a"b becomes "a\"b".
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// The Disposer goes along as the deleter, so the last holder ends the value the way Owned would
// have, not with a plain delete.
std::shared_ptr<JValue> Share(Owned<JValue> value) {
    return std::shared_ptr<JValue>(value.release(), Disposer());
}

// One attribute of a Zemlo value: its name and how to read it as text.
struct AttributeRow {
    const wchar_t* name;
    // Returns the result code and writes the text only on success.
    std::function<int32_t(std::string*)> read;
};

// Kind is deduced from both the pointer and the getter, so the two must name the same class. The
// closure keeps the bare pointer: a row must not be read after its value is gone.
template <class Kind, class T>
std::function<int32_t(std::string*)> Reader(Kind* value, int32_t (Kind::*get)(T*)) {
    return [value, get](std::string* text) {
        T read{};
        const int32_t result = (value->*get)(&read);
        if (result == JResult::SUCCESS) {
            // std::to_string would turn a bool into 1 or 0, and Attributes tells booleans from
            // integers by the words true and false.
            if constexpr (std::is_same_v<T, bool>)
                *text = read ? "true" : "false";
            else
                *text = std::to_string(read);
        }
        return result;
    };
}

// The tests are separate ifs, not a chain, because a value may implement several of these
// interfaces and then gets the rows of each. Building the rows calls no getter; that happens when
// a row's read is called. The order here is the order in which Attributes lists them.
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

std::wstring SignatureOf(JValue& value) {
    JType* type = nullptr;
    if (value.Type(&type) == JResult::SUCCESS && type && type->m_signature) return type->m_signature;
    return L"";
}

// The library is asked for a name only for a Zemlo signature; for other types, or when that call
// fails, the name is worked out from the signature. A type that cannot be had gives a question
// mark.
std::string TypeNameOf(JValue& value) {
    JType* type = nullptr;
    if (value.Type(&type) != JResult::SUCCESS || !type || !type->m_signature) return "?";
    wchar_t* name = nullptr;
    if (IsZemloSignature(type->m_signature) && type->TypeName(&name) == JResult::SUCCESS)
        return TakeText(name);
    return QualifiedTypeName(type->m_signature);
}

}  // namespace

// Each element gets an owner before the list is deleted. Null entries are kept as empty owners, so
// that positions still match the fields or indexes asked for.
std::vector<Owned<JValue>> TakeValues(JValueList* list) {
    std::vector<Owned<JValue>> values;
    if (!list) return values;
    for (JValue* value : *list) values.emplace_back(value);
    delete list;
    return values;
}

// A primitive is answered before any ID is looked at, as zero is a proper value for it. For the
// rest, eight zero bytes of object ID mean null.
bool IsNullObject(const JValue& value) {
    if (dynamic_cast<const JPrimitiveValue*>(&value)) return false;
    for (int i = 0; i < 8; ++i)
        if (value.ObjectID()[i] != 0) return false;
    return true;
}

// Gives the value back unchanged unless it is a non-null plain object that yields a Zemlo value;
// then the new value is returned and the object is disposed of. A failed conversion is no error:
// the object is simply shown as an object.
Owned<JValue> AsZemlo(Owned<JValue> value) {
    if (!value || value->IsZemlo() || value->Tag() != JTag::OBJECT || IsNullObject(*value)) return value;
    auto* object = dynamic_cast<JObjectReference*>(value.get());
    if (!object) return value;
    JZemloValue* zemlo = nullptr;
    if (object->ZemloValue(&zemlo) != JResult::SUCCESS || !zemlo) return value;
    return Owned<JValue>(zemlo);
}

// The closing quote is taken off first so that the ellipsis, written as its three UTF-8 bytes,
// falls inside the quotes: "abc" with a whole length of 12 becomes "abc…" (12 characters).
std::string MarkCut(const std::string& shown, int64_t wholeLength) {
    std::string text = shown;
    if (!text.empty() && text.back() == '"') text.pop_back();
    return text + "\xE2\x80\xA6\" (" + WithThousands(wholeLength) + " characters)";
}

std::shared_ptr<Value> Value::Unreadable(int32_t result, const std::wstring& declared) {
    std::shared_ptr<Value> made(new Value());
    made->m_kind = Kind::Unreadable;
    // Fields and Elements also come here when the call succeeded but brought too few values. The
    // success code would then contradict the kind, so INTERNAL stands in for it.
    made->m_result = result ? result : JDWPError::INTERNAL;
    made->m_declared = declared;
    return made;
}

// Consumes the given value. The order of the tests matters: Zemlo values and primitives have their
// own handling, null references must be caught before a string or array is asked for its contents,
// and the plain object is what remains.
std::shared_ptr<Value> Value::Of(Owned<JValue> given, const std::wstring& declared) {
    std::shared_ptr<Value> made(new Value());
    made->m_declared = declared;
    if (!given) {
        made->m_text = "NULL";
        return made;
    }
    Owned<JValue> value = AsZemlo(std::move(given));
    if (auto* zemlo = dynamic_cast<JZemloValue*>(value.get())) {
        // ReadZemlo records its own failure in the node, so there is no early return here and the
        // debuggee's value is kept even then.
        if (!IsNullObject(*zemlo))
            made->ReadZemlo(*zemlo);
        else
            made->m_text = "NULL";
    } else if (auto* primitive = dynamic_cast<JPrimitiveValue*>(value.get())) {
        made->m_kind = Kind::Primitive;
        made->m_letter = static_cast<wchar_t>(primitive->Tag());
        wchar_t* text = nullptr;
        if (const int32_t result = primitive->Text(&text)) return Unreadable(result, declared);
        made->m_text = TakeText(text);
    } else if (IsNullObject(*value)) {
        made->m_text = "NULL";
    } else if (auto* string = dynamic_cast<JStringReference*>(value.get())) {
        made->m_kind = Kind::String;
        made->m_ownSignature = L"Ljava/lang/String;";
        wchar_t* text = nullptr;
        if (const int32_t result = string->Value(&text)) return Unreadable(result, declared);
        made->m_text = Quoted(TakeText(text));
    } else if (auto* array = dynamic_cast<JArrayReference*>(value.get())) {
        made->m_kind = Kind::Array;
        made->m_ownSignature = SignatureOf(*array);
        made->m_ownTypeName = TypeNameOf(*array);
        // The length is kept so that HasChildren and Elements can work from it.
        if (const int32_t result = array->Length(&made->m_length)) return Unreadable(result, declared);
    } else {
        made->m_kind = Kind::Object;
        made->m_ownSignature = SignatureOf(*value);
        made->m_ownTypeName = TypeNameOf(*value);
    }
    // Shared rather than owned alone, because the places of child fields and elements hold on to
    // it as well.
    made->m_value = Share(std::move(value));
    return made;
}

void Value::ReadZemlo(JZemloValue& zemlo) {
    // The text first: it brings the attributes the type name shows in the same exchange.
    wchar_t* text = nullptr;
    const bool textKind = IsTextKind(zemlo.ValueKind());
    const int32_t result = textKind ? zemlo.GetWholeValue(&text) : zemlo.GetValue(&text);
    wchar_t* name = nullptr;
    if (zemlo.ValueTypeName(&name) == JResult::SUCCESS) m_zemloType = TakeText(name);
    // The kind's pseudo-class, which the value was made for: nothing to ask the debuggee.
    m_ownSignature = KindSignature(zemlo.ValueKind());
    // A variable not yet given a value is shown as NULL, not as an error, and stays of kind Zemlo
    // so that its attributes can still be listed.
    if (result == JResult::VALUE_NOT_INITIALIZED) {
        m_text = "NULL";
        m_kind = Kind::Zemlo;
        return;
    }
    if (result != JResult::SUCCESS) {
        m_kind = Kind::Unreadable;
        m_result = result;
        return;
    }
    m_kind = Kind::Zemlo;
    m_text = TakeText(text);
    if (!textKind) return;
    // Shown as the library shows it: cut to its most, with the cut marked.
    const std::string inner = m_text.size() >= 2 ? m_text.substr(1, m_text.size() - 2) : m_text;
    const int32_t most = JZemloValue::MaxShownLength();
    const size_t length = CharacterCount(inner);
    // Lengths are counted in characters, not bytes. With a most of 4, "abcdef" is shown as "abcd…"
    // (6 characters). A negative most means no cut, and is tested first because the cast would
    // make it a huge number.
    if (most >= 0 && length > static_cast<size_t>(most)) {
        m_wholeLength = static_cast<int64_t>(length);
        m_text = MarkCut("\"" + FirstCharacters(inner, static_cast<size_t>(most)) + "\"", m_wholeLength);
    }
}

// Asks the value again instead of returning the shown text, which may be cut. Values that are not
// Zemlo are never cut, so their shown text is whole. Callers judge success by *result.
std::string Value::WholeText(int32_t* result) const {
    *result = JResult::SUCCESS;
    auto* zemlo = dynamic_cast<JZemloValue*>(m_value.get());
    if (!zemlo) return m_text;
    wchar_t* text = nullptr;
    *result = zemlo->GetWholeValue(&text);
    if (*result == JResult::VALUE_NOT_INITIALIZED) {
        *result = JResult::SUCCESS;
        return "NULL";
    }
    return TakeText(text);
}

// Answers from what is already known. An object says yes without its fields being looked at, so it
// may open to an empty list.
bool Value::HasChildren() const {
    switch (m_kind) {
        case Kind::Zemlo:
            return m_value != nullptr;
        case Kind::Object:
            return true;
        case Kind::Array:
            return m_length > 0;
        default:
            return false;
    }
}

// Only arrays use start and count; attributes and fields come all at once.
std::vector<NamedValue> Value::Children(int64_t start, int64_t count) const {
    switch (m_kind) {
        case Kind::Zemlo:
            return m_value ? Attributes() : std::vector<NamedValue>();
        case Kind::Object:
            return Fields();
        case Kind::Array:
            return Elements(start, count);
        default:
            return {};
    }
}

// Only the matching row is read. An unknown name, a failed read and a value that is not Zemlo all
// give nothing.
std::optional<std::string> Value::Attribute(const std::string& field) const {
    auto* zemlo = dynamic_cast<JZemloValue*>(m_value.get());
    if (!zemlo) return std::nullopt;
    for (const AttributeRow& row : AttributeRows(*zemlo)) {
        if (Utf8(row.name) != field) continue;
        std::string text;
        if (row.read(&text) != JResult::SUCCESS) return std::nullopt;
        return text;
    }
    return std::nullopt;
}

std::vector<NamedValue> Value::Attributes() const {
    std::vector<NamedValue> children;
    // The unchecked cast relies on Children calling this only for kind Zemlo with a value present;
    // ReadZemlo, which sets that kind, is given the very value that is then kept.
    auto* zemlo = static_cast<JZemloValue*>(m_value.get());
    for (const AttributeRow& row : AttributeRows(*zemlo)) {
        std::string text;
        const int32_t result = row.read(&text);
        if (result == JDWPError::INVALID_FIELDID) continue;  // a fact this kind's pseudo-class lacks
        std::shared_ptr<Value> attribute(new Value());
        if (result == JResult::SUCCESS) {
            attribute->m_kind = Kind::Attribute;
            attribute->m_text = text;
            attribute->m_zemloType = text == "true" || text == "false" ? "boolean" : "int";
        } else {
            attribute->m_kind = Kind::Unreadable;
            attribute->m_result = result;
        }
        children.push_back({Utf8(row.name), attribute, nullptr});
    }
    // The shown text has lost its end, so the whole is offered as one more child, read afresh.
    if (IsCut()) {
        std::shared_ptr<Value> whole(new Value());
        int32_t result = JResult::SUCCESS;
        whole->m_text = WholeText(&result);
        whole->m_kind = result == JResult::SUCCESS ? Kind::Attribute : Kind::Unreadable;
        whole->m_result = result;
        whole->m_zemloType = m_zemloType;
        children.push_back({"_value", whole, nullptr});
    }
    return children;
}

std::vector<NamedValue> Value::Fields() const {
    std::vector<NamedValue> children;
    auto* object = dynamic_cast<JObjectReference*>(m_value.get());
    JReferenceType* type = nullptr;
    if (!object || object->ReferenceType(&type) != JResult::SUCCESS || !type) return children;
    JFieldList* all = nullptr;
    if (type->Fields(&all) != JResult::SUCCESS || !all) return children;
    BorrowedList<JField> held(all);
    // Instance fields only: a unit's package variables are no part of its objects.
    JFieldList fields(false);
    // A field whose static flag cannot be read is left out, just like a static one.
    for (JField* field : *all) {
        bool isStatic = false;
        if (field->IsStatic(&isStatic) == JResult::SUCCESS && !isStatic) fields.push_back(field);
    }
    if (fields.empty()) return children;
    JValueList* list = nullptr;
    // One request covers all the fields, and the answers are matched to them by position.
    const int32_t result = object->GetValues(&fields, &list);
    std::vector<Owned<JValue>> values = TakeValues(list);
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::wstring declared = fields[i]->m_signature ? fields[i]->m_signature : L"";
        NamedValue child;
        child.name = Utf8(fields[i]->m_name);
        // When the request fails, each field is still listed by name, as Unreadable.
        child.value = result == JResult::SUCCESS && i < values.size() ? Of(std::move(values[i]), declared)
                                                                      : Unreadable(result, declared);
        // The place shares the parent's value, which therefore lives as long as the child can be
        // reached through it.
        child.place = std::make_shared<ObjectField>(m_value, fields[i]);
        children.push_back(std::move(child));
    }
    return children;
}

std::vector<NamedValue> Value::Elements(int64_t start, int64_t count) const {
    std::vector<NamedValue> children;
    auto* array = dynamic_cast<JArrayReference*>(m_value.get());
    const int64_t first = std::max<int64_t>(0, start);
    if (!array || first >= m_length) return children;
    // A count of zero or less means up to the end. For a length of 10, a start of 8 and a count of
    // 5, last is 10 and two elements are asked for.
    const int64_t last = count > 0 ? std::min<int64_t>(m_length, first + count) : m_length;
    JValueList* list = nullptr;
    const int32_t result =
        array->GetValues(static_cast<int32_t>(first), static_cast<int32_t>(last - first), &list);
    std::vector<Owned<JValue>> values = TakeValues(list);
    const std::wstring element =
        !m_ownSignature.empty() && m_ownSignature[0] == L'[' ? m_ownSignature.substr(1) : L"";
    for (int64_t i = first; i < last; ++i) {
        // The answer starts at zero while names and places keep the array's own index: with first
        // at 8, element 9 is answer 1.
        const size_t at = static_cast<size_t>(i - first);
        NamedValue child;
        child.name = "[" + std::to_string(i) + "]";
        child.value = result == JResult::SUCCESS && at < values.size() ? Of(std::move(values[at]), element)
                                                                       : Unreadable(result, element);
        child.place = std::make_shared<ArrayElement>(m_value, static_cast<int32_t>(i), element);
        children.push_back(std::move(child));
    }
    return children;
}

}  // namespace zjdwp::host
