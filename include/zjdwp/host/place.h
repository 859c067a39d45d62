// Where a value lives in the debuggee, so that it can be read again and written back: a frame's slot, a
// unit's package variable, an object's field, an array's element. A place belongs to the stop it was found
// at: its frame and its object last as long as the thread stands.
#pragma once

#include <zjdwp/owners.h>
#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zjdwp::host {

class Place {
  public:
    virtual ~Place() = default;
    // A new value that the caller owns; the debuggee's result.
    virtual int32_t Read(JValue** value) const = 0;
    virtual int32_t Write(const JValue* value) const = 0;
    // The JDWP signature the place is declared with; empty when it is not known.
    virtual std::wstring Signature() const = 0;
};

class FrameSlot : public Place {
  public:
    // The frame belongs to whoever holds the thread's frames.
    FrameSlot(JStackFrame* frame, JLocalVariable* variable) : m_frame(frame), m_variable(variable) {}
    int32_t Read(JValue** value) const override { return m_frame->GetValue(m_variable, value); }
    int32_t Write(const JValue* value) const override { return m_frame->SetValue(m_variable, value); }
    std::wstring Signature() const override;

  private:
    JStackFrame* m_frame;
    JLocalVariable* m_variable;
};

class PackageVariable : public Place {
  public:
    PackageVariable(JReferenceType* unit, JField* field) : m_unit(unit), m_field(field) {}
    int32_t Read(JValue** value) const override { return m_unit->GetValue(m_field, value); }
    int32_t Write(const JValue* value) const override;
    std::wstring Signature() const override;

  private:
    JReferenceType* m_unit;
    JField* m_field;
};

class ObjectField : public Place {
  public:
    // Keeps the object: a place of its own.
    ObjectField(std::shared_ptr<JValue> object, JField* field)
        : m_object(std::move(object)), m_field(field) {}
    int32_t Read(JValue** value) const override;
    int32_t Write(const JValue* value) const override;
    std::wstring Signature() const override;

  private:
    std::shared_ptr<JValue> m_object;
    JField* m_field;
};

class ArrayElement : public Place {
  public:
    ArrayElement(std::shared_ptr<JValue> array, int32_t index, std::wstring signature)
        : m_array(std::move(array)), m_index(index), m_signature(std::move(signature)) {}
    int32_t Read(JValue** value) const override;
    int32_t Write(const JValue* value) const override;
    std::wstring Signature() const override { return m_signature; }

  private:
    std::shared_ptr<JValue> m_array;
    int32_t m_index;
    std::wstring m_signature;
};

// Why text could not be stored in a place.
struct EditFailure {
    enum class Why {
        None,
        NotAValue,    // the text is no value of the place's kind (the library or the debuggee said so)
        NullObject,   // the variable holds the debuggee's null object: there is nothing to write into
        NotFromText,  // values of the place's type are not made from text
        Refused,      // the debuggee refused (result)
        EmptyText,    // a text kind holds no empty text: NULL clears it where the variable may be null
        NotNull,      // NULL for a variable that may not be null
    };
    Why why = Why::None;
    int32_t result = 0;     // the code that said so
    std::string stored;     // the text as it was offered (a text kind's quotes added)
    std::string typeName;   // NUMBER(10, 2), int, String: what the place holds
    bool mayBeNull = true;  // a Zemlo value's: whether NULL may be stored
    explicit operator bool() const { return why != Why::None; }
};

// Stores the text in the place by the rules of its kind: a Zemlo value as its kind's text (a text kind's
// value in double quotes, which are added when missing, and never empty; NULL where the value may be null,
// which is told before the debuggee is asked), a primitive as its text, a string as its text (quotes and
// their escapes taken off).
EditFailure Edit(JVirtualMachine* vm, const Place& place, const std::string& text);

}  // namespace zjdwp::host
