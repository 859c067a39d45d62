// Where a value lives in the debuggee, so that it can be read again and written: a frame's slot, a unit's
// package variable, an object's field, an array's element.
#pragma once

#include <zjdwp/zjdwp.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tools/dap/library_objects.h"

namespace zdap {

class Place {
  public:
    virtual ~Place() = default;
    // A new value that the caller owns; the debuggee's result.
    virtual int32_t Read(JValue** value) const = 0;
    virtual int32_t Write(const JValue* value) const = 0;
    // The JDWP signature the place is declared with.
    virtual const wchar_t* Signature() const = 0;
};

class FrameSlot : public Place {
  public:
    FrameSlot(JStackFrame* frame, JLocalVariable* variable) : m_frame(frame), m_variable(variable) {}
    int32_t Read(JValue** value) const override { return m_frame->GetValue(m_variable, value); }
    int32_t Write(const JValue* value) const override { return m_frame->SetValue(m_variable, value); }
    const wchar_t* Signature() const override { return m_variable->m_signature; }

  private:
    JStackFrame* m_frame;
    JLocalVariable* m_variable;
};

class PackageVariable : public Place {
  public:
    PackageVariable(JReferenceType* unit, JField* field) : m_unit(unit), m_field(field) {}
    int32_t Read(JValue** value) const override { return m_unit->GetValue(m_field, value); }
    int32_t Write(const JValue* value) const override;
    const wchar_t* Signature() const override { return m_field->m_signature; }

  private:
    JReferenceType* m_unit;
    JField* m_field;
};

class ObjectField : public Place {
  public:
    ObjectField(JObjectReference* object, JField* field) : m_object(object), m_field(field) {}
    int32_t Read(JValue** value) const override { return m_object->GetValue(m_field, value); }
    int32_t Write(const JValue* value) const override { return m_object->SetValue(m_field, value); }
    const wchar_t* Signature() const override { return m_field->m_signature; }

  private:
    JObjectReference* m_object;
    JField* m_field;
};

class ArrayElement : public Place {
  public:
    ArrayElement(JArrayReference* array, int32_t index, std::wstring signature)
        : m_array(array), m_index(index), m_signature(std::move(signature)) {}
    int32_t Read(JValue** value) const override { return m_array->GetValue(m_index, value); }
    int32_t Write(const JValue* value) const override { return m_array->SetValue(m_index, value); }
    const wchar_t* Signature() const override { return m_signature.c_str(); }

  private:
    JArrayReference* m_array;
    int32_t m_index;
    std::wstring m_signature;
};

// A Zemlo value of the object, when the object is one of a built-in kind's pseudo-objects; else the
// value as it is. Takes the value over.
Owned<JValue> AsZemlo(Owned<JValue> value);
// Whether the value is the null object (object ID 0), which nothing may be asked about.
bool IsNullObject(const JValue& value);

// Stores the text in the place by the rules of its kind: a Zemlo value as its kind's text (a text kind's
// value in double quotes, which are added when missing), a primitive as its text, a string as its text
// (quotes taken off). Throws RequestError with a sentence when the text is no value there or the debuggee
// refuses.
void Edit(JVirtualMachine* vm, const Place& place, const std::string& text);

}  // namespace zdap
