// Values: what the debuggee holds in fields, variables and array elements, read as tagged object IDs.
// Every value handed out is new and belongs to the caller, who releases it with Dispose.
#pragma once

#include <cstdint>

#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"
#include "zjdwp/type_enum.h"

class ZJDWP_API JValue : public JMirror {
  public:
    // The text that stands for a null value.
    static constexpr const wchar_t* Null = L"NULL";

    virtual void Dispose() = 0;

    uint8_t Tag() const { return m_tag; }
    uint8_t ValueKind() const { return m_valueKind; }
    bool IsZemlo() const { return m_isZemlo; }
    const uint8_t* ObjectID() const { return m_objectID; }

  protected:
    // The object ID is copied at the announced width; the reference type is fetched later.
    JValue(JVirtualMachine* vm, uint8_t tag, const uint8_t* objectID);
    ~JValue() override = default;

    uint8_t m_tag;                               // JTag
    uint8_t m_valueKind = JTypeEnum::REFERENCE;  // set by the subclass
    bool m_isZemlo = false;                      // set by the subclass
    uint8_t m_objectID[8] = {};
    bool m_typeFetched = false;
    uint8_t m_refTypeTag = 0;
    uint8_t m_refTypeID[8] = {};

  private:
    template <class>
    friend class JList;
};

// An object of the debuggee: an ordinary reference (kind REFERENCE) or an opaque object (OPAQUETYPE).
class ZJDWP_API JObjectReference : public JValue {
  public:
    // Command set 9, ObjectReference.
    static constexpr uint8_t CmdSet = 9;
    static constexpr uint8_t Cmd_ReferenceType = 1;
    static constexpr uint8_t Cmd_GetValues = 2;
    static constexpr uint8_t Cmd_SetValues = 3;
    static constexpr uint8_t Cmd_MonitorInfo = 4;
    static constexpr uint8_t Cmd_InvokeMethod = 5;
    static constexpr uint8_t Cmd_DisableCollection = 6;
    static constexpr uint8_t Cmd_EnableCollection = 7;
    static constexpr uint8_t Cmd_IsCollected = 8;

    // Deletes the reference.
    void Dispose() override;

  protected:
    friend class JMirror;

    JObjectReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID);
    ~JObjectReference() override = default;
};

class ZJDWP_API JStringReference : public JObjectReference {
  public:
    // Command set 10, StringReference.
    static constexpr uint8_t CmdSet = 10;
    static constexpr uint8_t Cmd_Value = 1;

  private:
    friend class JMirror;
    friend class JVirtualMachine;

    JStringReference(JVirtualMachine* vm, const uint8_t* objectID);
    ~JStringReference() override = default;
};

class ZJDWP_API JArrayReference : public JObjectReference {
  public:
    // Command set 13, ArrayReference.
    static constexpr uint8_t CmdSet = 13;
    static constexpr uint8_t Cmd_Length = 1;
    static constexpr uint8_t Cmd_GetValues = 2;
    static constexpr uint8_t Cmd_SetValues = 3;
    static constexpr int32_t LENGTH = 1;
    static constexpr int32_t GETVALUES = 2;
    static constexpr int32_t SETVALUES = 3;

  protected:
    friend class JMirror;

    JArrayReference(JVirtualMachine* vm, uint8_t tag, uint8_t kind, const uint8_t* objectID);
    ~JArrayReference() override = default;
};

// The class object of a reference type.
class ZJDWP_API JClassObjectReference : public JObjectReference {
  public:
    // Command set 17, ClassObjectReference.
    static constexpr uint8_t CmdSet = 17;
    static constexpr uint8_t Cmd_ReflectedType = 1;

  private:
    friend class JMirror;
    friend class JReferenceType;

    JClassObjectReference(JVirtualMachine* vm, const uint8_t* objectID);
    ~JClassObjectReference() override = default;
};
