// The components of a reference type. They belong to their declaring type and live as long as it does;
// their Dispose does nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/accessible.h"
#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"

class JReferenceType;
class JType;

// Name, signature, modifiers and declaring type of a field or method.
class ZJDWP_API JTypeComponent : public JIAccessible, public JMirror {
  public:
    // A component owns its texts: copying one would free them twice.
    JTypeComponent(const JTypeComponent&) = delete;
    JTypeComponent& operator=(const JTypeComponent&) = delete;

    int32_t Modifiers(int32_t* modifiers) override;
    // Whether the bit is set.
    int32_t IsPrivate(bool* answer) override;
    int32_t IsProtected(bool* answer) override;
    int32_t IsPublic(bool* answer) override;
    int32_t IsFinal(bool* answer);
    int32_t IsStatic(bool* answer);
    int32_t DeclaringType(JReferenceType** type) const;

    const uint8_t* DeclaringTypeID() const { return m_declaringTypeID; }

    wchar_t* m_name = nullptr;
    wchar_t* m_signature = nullptr;

  protected:
    // The malloc'd texts pass to the component.
    JTypeComponent(JVirtualMachine* vm, uint8_t declaringTypeTag, const uint8_t* declaringTypeID,
                   wchar_t* name, wchar_t* signature, int32_t modifiers);
    ~JTypeComponent() override;

    int32_t m_modifiers;
    uint8_t m_declaringTypeTag;
    uint8_t m_declaringTypeID[8] = {};
};

class ZJDWP_API JField : public JTypeComponent {
  public:
    // Command set 8, Field (none of its commands is sent).
    static constexpr uint8_t CmdSet = 8;

    // The field's type, resolved through the debuggee by its signature.
    int32_t Type(JType** type) const;
    // The display name of the field's signature; the caller frees it.
    int32_t TypeName(wchar_t** name) const;
    void Dispose() {}

    const uint8_t* FieldID() const { return m_fieldID; }

  private:
    friend class JReferenceType;
    template <class>
    friend class JList;
    friend struct std::default_delete<JField>;

    JField(JVirtualMachine* vm, uint8_t declaringTypeTag, const uint8_t* declaringTypeID,
           const uint8_t* fieldID, wchar_t* name, wchar_t* signature, int32_t modifiers);
    ~JField() override = default;

    uint8_t m_fieldID[8] = {};
};
