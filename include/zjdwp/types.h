// Type mirrors: the types the debuggee names by reference type ID, one mirror per ID while the class is
// loaded. They belong to the virtual machine's type registry and live until it is disposed, an unloaded
// class's mirror included; their Dispose does nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "zjdwp/accessible.h"
#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"
#include "zjdwp/protocol.h"
#include "zjdwp/type_enum.h"

class JClassObjectReference;
class JClassType;
class JDWPReader;
class JField;
class JLocation;
class JMethod;
class JReferenceType;
class JValue;

using JFieldList = JList<JField>;
using JLocationList = JList<JLocation>;
using JMethodList = JList<JMethod>;
using JReferenceTypeList = JList<JReferenceType>;
using JValueList = JList<JValue>;

// The common base of reference types and of the built-in kinds' type mirrors.
class ZJDWP_API JType : public JMirror {
  public:
    // The signature of the opaque pseudo-class; its objects are ordinary objects.
    ZJDWP_CONSTANT const wchar_t* OPAQUE_ZemloSignature = L"L$Ruvano/Builtin/OPAQUE;";

    // A type mirror owns its texts: copying one would free them twice.
    JType(const JType&) = delete;
    JType& operator=(const JType&) = delete;

    // Does nothing: the registry owns every type mirror.
    virtual void Dispose() = 0;

    // The display name of the signature; the caller frees it.
    int32_t TypeName(wchar_t** name) const;

    uint8_t TypeTag() const { return m_typeTag; }
    uint8_t ZemloKind() const { return m_zemloKind; }
    // True once the debuggee unloaded the class: the mirror stays readable (what it fetched, it keeps) until
    // the virtual machine is disposed, but everything that would ask the debuggee answers INVALID_CLASS (21)
    // and sends nothing. A class prepared later under the same signature gets a new mirror.
    bool IsUnloaded() const { return m_unloaded.load(std::memory_order_acquire); }
    bool IsZemlo() const { return m_isZemlo; }
    // A JReferenceType (a class, interface or array type): what a JType* may be cast to without a check.
    bool IsReferenceType() const { return m_isReference; }
    const uint8_t* RefTypeID() const { return m_refTypeID; }

    // The JDWP signature, with its final ';'; null while a mirror still has to read it.
    wchar_t* m_signature = nullptr;

  protected:
    // The ID is copied; the malloc'd signature passes to the mirror.
    JType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature, int32_t status);
    ~JType() override;

    // Reads one entry of a ReferenceType.Fields reply and appends its field.
    int32_t ReadField(JDWPReader& in, JFieldList* fields) const;

    uint8_t m_typeTag;
    uint8_t m_zemloKind = JTypeEnum::REFERENCE;
    bool m_isZemlo = false;
    // Set by JReferenceType: the registry tells a reference type from a built-in kind's mirror by these two
    // flags, without a cast.
    bool m_isReference = false;
    // The mirror lives in the registry's arena (a class listing made it): the registry destroys it in place.
    bool m_inArena = false;
    // The signature lives in the registry's arena: it is not freed on its own.
    bool m_signatureInArena = false;
    uint8_t m_refTypeID[8] = {};
    int32_t m_status;  // JClassStatus bits

  private:
    friend struct std::default_delete<JType>;
    friend class zjdwp::TypeRegistry;

    std::atomic<bool> m_unloaded{false};
};

// A class or array type of the debuggee, in practice a Zemlo program unit. Every fact but the status is
// asked for once, the first time it is needed, and kept.
class ZJDWP_API JReferenceType : public JType, public JIAccessible {
  public:
    ZJDWP_COMMAND_SET(ReferenceType, ZJDWP_REFERENCE_TYPE_COMMANDS)

    // The modifier bits; 0 on failure.
    int32_t Modifiers(int32_t* modifiers) override;
    // Whether the bit is set; *answer is left alone when the modifiers cannot be had.
    int32_t IsPrivate(bool* answer) override;
    int32_t IsProtected(bool* answer) override;
    int32_t IsPublic(bool* answer) override;

    // A copy of the source file name that the caller frees; null on failure.
    int32_t SourceName(wchar_t** name);
    // Asked anew on every call; CLASS_STATUS_ERROR (8) on failure.
    int32_t Status(int32_t* status);
    // A new list of this type's fields in the debuggee's order; the caller deletes the list, the fields stay
    // this type's.
    int32_t Fields(JFieldList** fields);
    // The first field of that name; INVALID_FIELDID (25) when there is none or the fields cannot be had.
    int32_t FieldByName(const wchar_t* name, JField** field);
    int32_t FieldByName(const wchar_t* name, bool caseSensitive, JField** field);
    // A new list of this type's methods in the debuggee's order; the caller deletes the list, the methods
    // stay this type's.
    int32_t Methods(JMethodList** methods);
    // A new list of the line-table locations of every method, methods in order; a method whose line table
    // cannot be had adds none. The caller deletes the list, the locations stay their methods'.
    int32_t AllLineLocations(JLocationList** locations);
    // The first location of the line, methods in order; it belongs to its method's line table.
    int32_t LocationsOfLine(int32_t line, JLocation** location);
    // A new list of the nested types' mirrors; the caller deletes the list only.
    int32_t NestedTypes(JReferenceTypeList** types);
    // A new class object mirror that the caller disposes of.
    int32_t ClassObject(JClassObjectReference** object);
    // The static values of the fields, one new value per field in list order: a new list that the caller
    // deletes after disposing of each value.
    int32_t GetValues(const JFieldList* fields, JValueList** values);
    // One new value that the caller disposes of.
    int32_t GetValue(JField* field, JValue** value);

  protected:
    // A given signature is known from the start; without one InitSignature reads it.
    JReferenceType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
                   int32_t status);
    // With the signature's value kind already classified (a class listing classifies each signature once).
    JReferenceType(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
                   int32_t status, uint8_t kind);
    ~JReferenceType() override;

    int32_t InitSignature();
    // Reads the status into the type, on every call.
    int32_t InitStatus();
    // Fetches the unit's source text once (JKivExtension).
    int32_t InitSourceCode();
    int32_t FieldByID(const uint8_t* fieldID, JField** field);
    // INVALID_METHODID (23) when the type has no such method.
    int32_t MethodByID(const uint8_t* methodID, JMethod** method);

    // Sends a command whose only data is this type's ID and hands back the reply.
    int32_t AskAboutType(uint8_t commandSet, uint8_t command, std::unique_ptr<JDWPMessage>* reply) const;

  private:
    template <class>
    friend class JList;
    friend class JKivExtension;
    friend class JLocation;
    friend class zjdwp::TypeRegistry;

    // The facts fetched once and kept (modifiers, source name, fields, methods, line locations, source
    // text), made with the first of them: a mirror nobody asks about (a class listing makes thousands) holds
    // nothing beyond its identity and signature.
    struct Facts;
    // Fetches a fact once, as FetchOnce does, its flag among the facts (made here when missing):
    // OUT_OF_MEMORY when they cannot be had.
    template <class Fetch>
    int32_t FetchFact(bool Facts::*known, Fetch&& fetch);

    int32_t InitModifiers();
    int32_t InitSourceName();
    int32_t InitFields();
    int32_t InitMethods();
    int32_t ReadMethod(JDWPReader& in, JMethodList* methods) const;
    int32_t InitLineLocations();
    int32_t ReadLineLocations();
    int32_t TestModifier(int32_t bit, bool* answer);
    int32_t SendGetValues(const JFieldList& fields, std::unique_ptr<JDWPMessage>* reply) const;

    bool m_signatureKnown = false;
    Facts* m_facts = nullptr;  // owned
};

// A type of tag CLASS.
class ZJDWP_API JClassType : public JReferenceType {
  public:
    ZJDWP_COMMAND_SET(ClassType, ZJDWP_CLASS_TYPE_COMMANDS)

    // The superclass's mirror; its ID is asked for once.
    int32_t SuperClass(JClassType** superclass);
    // Sets a static field to an object value.
    int32_t SetValue(JField* field, JValue* value);
    void Dispose() override {}

  private:
    friend class zjdwp::TypeRegistry;

    JClassType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status);
    JClassType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
               uint8_t kind);
    ~JClassType() override = default;

    bool m_superclassKnown = false;
    uint8_t m_superclassID[8] = {};
};

// A type of tag ARRAY; its element type is found through its signature.
class ZJDWP_API JArrayType : public JReferenceType {
  public:
    ZJDWP_COMMAND_SET(ArrayType, ZJDWP_ARRAY_TYPE_COMMANDS)

    // Copies that the caller frees.
    int32_t ElementSignature(wchar_t** signature);
    int32_t ElementTypeName(wchar_t** name);
    int32_t ElementType(JType** type);
    void Dispose() override {}

  private:
    friend class zjdwp::TypeRegistry;

    JArrayType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status);
    JArrayType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
               uint8_t kind);
    ~JArrayType() override;

    int32_t InitElementInfo();
    int32_t ReadElementInfo();

    bool m_elementInfoKnown = false;
    wchar_t* m_elementSignature = nullptr;
    wchar_t* m_elementTypeName = nullptr;
    uint8_t m_elementTypeTag = 0;
    uint8_t m_elementZemloKind = JTypeEnum::REFERENCE;
    uint8_t m_elementTypeID[8] = {};
};

// A type of tag INTERFACE: a Zemlo object type's declared interface (L$Ruvano/Type/APP/ADDRESS_T;), with what
// every reference type answers (its display name, modifiers, methods, fields, line tables).
class ZJDWP_API JInterfaceType : public JReferenceType {
  public:
    // None of its commands is sent.
    ZJDWP_COMMAND_SET(InterfaceType, ZJDWP_INTERFACE_TYPE_COMMANDS)

    void Dispose() override {}

  private:
    friend class zjdwp::TypeRegistry;

    JInterfaceType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status);
    JInterfaceType(JVirtualMachine* vm, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
                   uint8_t kind);
    ~JInterfaceType() override = default;
};
