// Values: what the debuggee holds in fields, variables and array elements, each read in the width its tag
// names: objects (and Zemlo values, which are objects of the built-in kinds' pseudo-classes) and primitives.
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

class JZemloValue;

namespace zjdwp {
class ValueFactory;
}  // namespace zjdwp

class ZJDWP_API JValue : public JMirror {
  public:
    // The text that stands for a null value.
    ZJDWP_CONSTANT const wchar_t* Null = L"NULL";

    virtual void Dispose() = 0;

    // The type of the value: for a reference the registry's mirror of the object's class, for a Zemlo value
    // its built-in type mirror. The object's type is asked for once (ObjectReference.ReferenceType) and kept.
    // The null object has none, nor a primitive: INVALID_OBJECT (20), and nothing is sent.
    int32_t Type(JType** type);

    // Whether the value is the null object: a value of an object tag (a Zemlo value too) whose object ID
    // is 0. A primitive is never null. Nothing is asked of the debuggee.
    bool IsNull() const;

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
    friend class zjdwp::ValueFactory;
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
    // A new Zemlo value of the same object, which the caller disposes of, when the object's class is a
    // built-in kind's pseudo-class (its type is asked for once); TYPE_MISMATCH (34) when it is not.
    int32_t ZemloValue(JZemloValue** value);

    // Deletes the reference.
    void Dispose() override;

  protected:
    friend class zjdwp::ValueFactory;

    JObjectReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID);
    ~JObjectReference() override = default;

  private:
    int32_t SendGetValues(const JFieldList& fields, std::unique_ptr<JDWPMessage>* reply) const;
};

// A value of a primitive type (tags BOOLEAN, BYTE, CHAR, SHORT, INT, LONG, FLOAT, DOUBLE), as a frame slot, a
// field or an array element holds it. Read from the debuggee, or made by the host to pass to a SetValue,
// which writes it with its own tag and width. It belongs to the caller and ends with Dispose.
class ZJDWP_API JPrimitiveValue : public JValue {
  public:
    // New values made by the host: OUT_OF_MEMORY is the only failure.
    static int32_t CreateBoolean(JVirtualMachine* vm, bool value, JPrimitiveValue** made);
    static int32_t CreateByte(JVirtualMachine* vm, int8_t value, JPrimitiveValue** made);
    // A char is one UTF-16 unit.
    static int32_t CreateChar(JVirtualMachine* vm, uint16_t value, JPrimitiveValue** made);
    static int32_t CreateShort(JVirtualMachine* vm, int16_t value, JPrimitiveValue** made);
    static int32_t CreateInt(JVirtualMachine* vm, int32_t value, JPrimitiveValue** made);
    static int32_t CreateLong(JVirtualMachine* vm, int64_t value, JPrimitiveValue** made);
    static int32_t CreateFloat(JVirtualMachine* vm, float value, JPrimitiveValue** made);
    static int32_t CreateDouble(JVirtualMachine* vm, double value, JPrimitiveValue** made);
    // A new value of the tag from text as Text shows it: true or false (any letter case), a decimal integer
    // in the tag's range, a decimal number, a char as its one character. ILLEGAL_ARGUMENT (103) for a tag
    // that names no primitive, INVALID_STRING (506) for a text that is no value of the tag.
    static int32_t CreateFromText(JVirtualMachine* vm, uint8_t tag, const wchar_t* text,
                                  JPrimitiveValue** made);

    // The value, when its tag is the accessor's; TYPE_MISMATCH (34) and *value left alone otherwise.
    int32_t BooleanValue(bool* value) const;
    int32_t ByteValue(int8_t* value) const;
    int32_t CharValue(uint16_t* value) const;
    int32_t ShortValue(int16_t* value) const;
    int32_t IntValue(int32_t* value) const;
    int32_t LongValue(int64_t* value) const;
    int32_t FloatValue(float* value) const;
    int32_t DoubleValue(double* value) const;
    // The value as text, a new text that the caller frees: "true", "-42", "3.5", a char as itself.
    int32_t Text(wchar_t** text) const;

    // Deletes the value.
    void Dispose() override;

  private:
    friend class zjdwp::ValueFactory;

    // The value's bytes as one unsigned number: a float's or a double's bits, a char's unit.
    JPrimitiveValue(JVirtualMachine* vm, uint8_t tag, uint64_t bits);
    ~JPrimitiveValue() override = default;
    static int32_t Make(JVirtualMachine* vm, uint8_t tag, uint64_t bits, JPrimitiveValue** made);

    uint64_t m_bits;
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
    ZJDWP_CONSTANT int32_t LENGTH = 1;
    ZJDWP_CONSTANT int32_t GETVALUES = 2;
    ZJDWP_CONSTANT int32_t SETVALUES = 3;

    using JObjectReference::GetValue;
    using JObjectReference::GetValues;
    using JObjectReference::SetValue;
    using JValue::Type;

    // The number of elements; -1 when it cannot be had.
    int32_t Length(int32_t* length) const;
    // New values of the elements first .. first + length - 1, in order, in one command: a new list that the
    // caller deletes after disposing of each value; the elements of an array of a primitive type are
    // JPrimitiveValues. A length below 1 answers INVALID_LENGTH (504) and sends nothing.
    int32_t GetValues(int32_t first, int32_t length, JValueList** values) const;
    // Every element; an empty array gives an empty list.
    int32_t GetValues(JValueList** values) const;
    // One new element that the caller disposes of; INVALID_INDEX (503) when the debuggee sends none.
    int32_t GetValue(int32_t index, JValue** value) const;
    // Sets the element to the value (an object, or a primitive of the array's type); the debuggee's result.
    int32_t SetValue(int32_t index, const JValue* value) const;
    // The array's type; null (and SUCCESS) when the registry's mirror of the object's class is no array type.
    int32_t Type(JArrayType** type);

  protected:
    friend class zjdwp::ValueFactory;

    JArrayReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID);
    ~JArrayReference() override = default;

  private:
    int32_t SendGetValues(int32_t first, int32_t length, std::unique_ptr<JDWPMessage>* reply) const;
    const wchar_t* ElementDeclaration() const;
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
