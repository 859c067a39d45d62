// Values read from the debuggee as a front end shows them: a text (a Zemlo value as the library shows it,
// NULL for the null value, a primitive's text, a string in double quotes), the facts a type name is made
// of, and as children a Zemlo value's attributes, an object's fields or an array's elements (in pages).
// A text kind's value longer than the library shows is cut where the library cuts it, the cut marked and
// its length said: "abc…" (1,503 characters); its whole text comes on demand.
#pragma once

#include <zjdwp/host/place.h>
#include <zjdwp/owners.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zjdwp::host {

class Value;

// A value with the name it is shown under and the place it can be written back to (null: nowhere).
struct NamedValue {
    std::string name;
    std::shared_ptr<Value> value;
    std::shared_ptr<Place> place;
};

class Value {
  public:
    enum class Kind {
        Null,       // the null value, or a Zemlo value that holds NULL
        Primitive,  // a JDWP primitive
        Zemlo,      // a value of a built-in kind
        String,     // a debuggee string
        Array,
        Object,
        Attribute,   // a Zemlo value's attribute (_maxLength), or the whole text of a cut one (_value)
        Unreadable,  // the debuggee would not give it: Result() says why
    };

    // Takes the value over; `declared` is the signature of the place it was read from (may be empty).
    static std::shared_ptr<Value> Of(Owned<JValue> value, const std::wstring& declared);
    static std::shared_ptr<Value> Unreadable(int32_t result, const std::wstring& declared);

    Kind GetKind() const { return m_kind; }
    // What a person reads: empty for arrays and objects, whose text the front end makes of their parts.
    const std::string& Text() const { return m_text; }
    int32_t Result() const { return m_result; }
    // A text kind's value that was cut, and its whole length in characters.
    bool IsCut() const { return m_wholeLength > 0; }
    int64_t WholeLength() const { return m_wholeLength; }
    // The whole text in double quotes, asked of the debuggee anew; *result its answer.
    std::string WholeText(int32_t* result) const;

    // The Zemlo value's type name with its attributes (NUMBER(10, 2)); an attribute's type (int,
    // boolean); empty for any other value.
    const std::string& ZemloType() const { return m_zemloType; }
    // The signature of the object's own type; empty for primitives and null.
    const std::wstring& OwnSignature() const { return m_ownSignature; }
    // An object's or array's own type by its whole name: the debuggee's name for a Zemlo type
    // (APP.ORDER), else the class's (java.lang.Thread, long[]).
    const std::string& OwnTypeName() const { return m_ownTypeName; }
    const std::wstring& DeclaredSignature() const { return m_declared; }
    // A primitive's JDWP tag letter.
    wchar_t PrimitiveLetter() const { return m_letter; }
    // An array's length.
    int32_t Length() const { return m_length; }

    bool HasChildren() const;
    // Attributes, fields or elements, `count` of them from `start` (0: all); places where they can be set.
    std::vector<NamedValue> Children(int64_t start = 0, int64_t count = 0) const;
    // One attribute of a Zemlo value by its field's name (_precision, _canBeNull) as text, read alone; empty
    // when the value is no Zemlo value, its kind lacks the attribute or the debuggee refuses it.
    std::optional<std::string> Attribute(const std::string& field) const;
    // The library's value, for the front end's own use; null for the null value and attributes.
    JValue* Raw() const { return m_value.get(); }
    std::shared_ptr<JValue> Shared() const { return m_value; }

  private:
    Value() = default;
    void ReadZemlo(JZemloValue& zemlo);
    std::vector<NamedValue> Attributes() const;
    std::vector<NamedValue> Fields() const;
    std::vector<NamedValue> Elements(int64_t start, int64_t count) const;

    Kind m_kind = Kind::Null;
    std::shared_ptr<JValue> m_value;
    std::string m_text;
    int32_t m_result = 0;
    int64_t m_wholeLength = 0;
    std::string m_zemloType;
    std::wstring m_ownSignature;
    std::string m_ownTypeName;
    std::wstring m_declared;
    wchar_t m_letter = 0;
    int32_t m_length = 0;
};

// The Zemlo value of an object whose class is a built-in kind's pseudo-class; else the value as it is.
Owned<JValue> AsZemlo(Owned<JValue> value);
// Whether the value is the null object (object ID 0), which nothing may be asked about.
bool IsNullObject(const JValue& value);
// The values of a list the caller owns, each in its holder; the list is deleted.
std::vector<Owned<JValue>> TakeValues(JValueList* list);
// "abc" (a text kind's value as GetValue shows it, its quotes included) marked as cut: "abc…" (1,503
// characters).
std::string MarkCut(const std::string& shown, int64_t wholeLength);

}  // namespace zjdwp::host
