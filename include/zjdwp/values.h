// Values: what the debuggee holds in fields, variables and array elements, read as tagged object IDs.
// Every value handed out is new and belongs to the caller, who releases it with Dispose.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"
#include "zjdwp/protocol.h"
#include "zjdwp/type_enum.h"
#include "zjdwp/types.h"

namespace zjdwp {
class ValueFactory;
}  // namespace zjdwp

class ZJDWP_API JValue : public JMirror {
  public:
    // The text that stands for a null value.
    static constexpr const wchar_t* Null = L"NULL";

    virtual void Dispose() = 0;

    // The type of the value: for a reference the registry's mirror of the object's class, for a Zemlo value
    // its built-in type mirror. The object's type is asked for once (ObjectReference.ReferenceType) and kept.
    // The null object has none: INVALID_OBJECT (20), and nothing is sent.
    int32_t Type(JType** type);

    uint8_t Tag() const { return m_tag; }
    uint8_t ValueKind() const { return m_valueKind; }
    bool IsZemlo() const { return m_isZemlo; }
    const uint8_t* ObjectID() const { return m_objectID; }

  protected:
    // The object ID is copied at the announced width; the reference type is fetched later.
    JValue(JVirtualMachine* vm, uint8_t tag, const uint8_t* objectID);
    ~JValue() override = default;

    // The all-zero ID of the null object: nothing is ever asked about it (a JVM's agent dies of such a
    // question); the operations that would ask answer INVALID_OBJECT (20) instead.
    bool IsNullObject() const;

    uint8_t m_tag;                               // JTag
    uint8_t m_valueKind = JTypeEnum::REFERENCE;  // set by the subclass
    bool m_isZemlo = false;                      // set by the subclass
    uint8_t m_objectID[8] = {};
    bool m_typeKnown = false;
    uint8_t m_refTypeTag = 0;
    uint8_t m_refTypeID[8] = {};

  private:
    template <class>
    friend class JList;
};

// An object of the debuggee: an ordinary reference (kind REFERENCE) or an opaque object (OPAQUETYPE).
class ZJDWP_API JObjectReference : public JValue {
  public:
    ZJDWP_COMMAND_SET(ObjectReference, ZJDWP_OBJECT_REFERENCE_COMMANDS)

    // The registry's mirror of the object's class (Type).
    int32_t ReferenceType(JReferenceType** type);
    // The values of the object's fields, one new value per field in list order, each made by the kind of its
    // field's type: a new list that the caller deletes after disposing of each value.
    int32_t GetValues(const JFieldList* fields, JValueList** values) const;
    // One new value that the caller disposes of.
    int32_t GetValue(JField* field, JValue** value) const;
    // Sets the field to the value's object; the debuggee's result.
    int32_t SetValue(JField* field, const JValue* value) const;
    // A boolean field's value; INVALID_TAG (500) when the field holds anything else.
    int32_t GetBooleanValue(JField* field, bool* value) const;

    // Deletes the reference.
    void Dispose() override;

  protected:
    friend class zjdwp::ValueFactory;

    JObjectReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID);
    ~JObjectReference() override = default;

  private:
    int32_t SendGetValues(const JFieldList& fields, std::unique_ptr<JDWPMessage>* reply) const;
};

class ZJDWP_API JStringReference : public JObjectReference {
  public:
    ZJDWP_COMMAND_SET(StringReference, ZJDWP_STRING_REFERENCE_COMMANDS)

    // The string's text, a new text that the caller frees.
    int32_t Value(wchar_t** text) const;

  private:
    friend class zjdwp::ValueFactory;
    friend class JVirtualMachine;

    JStringReference(JVirtualMachine* vm, const uint8_t* objectID);
    ~JStringReference() override = default;
};

class ZJDWP_API JArrayReference : public JObjectReference {
  public:
    ZJDWP_COMMAND_SET(ArrayReference, ZJDWP_ARRAY_REFERENCE_COMMANDS)
    static constexpr int32_t LENGTH = 1;
    static constexpr int32_t GETVALUES = 2;
    static constexpr int32_t SETVALUES = 3;

    using JObjectReference::GetValue;
    using JObjectReference::GetValues;
    using JObjectReference::SetValue;
    using JValue::Type;

    // The number of elements; -1 when it cannot be had.
    int32_t Length(int32_t* length) const;
    // New values of the elements first .. first + length - 1, in order, in one command: a new list that the
    // caller deletes after disposing of each value. Only arrays of objects are read: an array of a primitive
    // type answers NOT_IMPLEMENTED (99). A length below 1 answers INVALID_LENGTH (504) and sends nothing.
    int32_t GetValues(int32_t first, int32_t length, JValueList** values) const;
    // Every element; an empty array gives an empty list.
    int32_t GetValues(JValueList** values) const;
    // One new element that the caller disposes of; INVALID_INDEX (503) when the debuggee sends none.
    int32_t GetValue(int32_t index, JValue** value) const;
    // Sets the element to the value's object; the debuggee's result.
    int32_t SetValue(int32_t index, const JValue* value) const;
    // The array's type; null (and SUCCESS) when the registry's mirror of the object's class is no array type.
    int32_t Type(JArrayType** type);

  protected:
    friend class zjdwp::ValueFactory;

    JArrayReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID);
    ~JArrayReference() override = default;

  private:
    int32_t SendGetValues(int32_t first, int32_t length, std::unique_ptr<JDWPMessage>* reply) const;
};

// The class object of a reference type.
class ZJDWP_API JClassObjectReference : public JObjectReference {
  public:
    ZJDWP_COMMAND_SET(ClassObjectReference, ZJDWP_CLASS_OBJECT_REFERENCE_COMMANDS)

    // The registry's mirror of the type this object stands for.
    int32_t ReflectedType(JReferenceType** type) const;

  private:
    friend class zjdwp::ValueFactory;
    friend class JReferenceType;

    JClassObjectReference(JVirtualMachine* vm, const uint8_t* objectID);
    ~JClassObjectReference() override = default;
};
