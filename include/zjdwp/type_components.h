// The components of a reference type. They belong to their declaring type and live as long as it does;
// their Dispose does nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/accessible.h"
#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/locations.h"
#include "zjdwp/mirror.h"
#include "zjdwp/protocol.h"

class JDWPReader;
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
    // The mirror that made the component and owns it; it outlives the component, an unloaded one too.
    const JType* m_declaringType = nullptr;
};

class ZJDWP_API JField : public JTypeComponent {
  public:
    // None of its commands is sent.
    ZJDWP_COMMAND_SET(Field, ZJDWP_FIELD_COMMANDS)

    // The field's type, resolved through the debuggee by its signature.
    int32_t Type(JType** type) const;
    // The display name of the field's signature; the caller frees it.
    int32_t TypeName(wchar_t** name) const;
    void Dispose() {}

    const uint8_t* FieldID() const { return m_fieldID; }

  private:
    friend class JType;
    friend class JReferenceType;
    friend class JZemloType;
    template <class>
    friend class JList;
    friend struct std::default_delete<JField>;

    JField(JVirtualMachine* vm, uint8_t declaringTypeTag, const uint8_t* declaringTypeID,
           const uint8_t* fieldID, wchar_t* name, wchar_t* signature, int32_t modifiers);
    ~JField() override = default;

    uint8_t m_fieldID[8] = {};
};

using JMethodList = JList<JMethod>;

// A procedure or function of a unit (a function is told by the "_return" entry of its variable table). It
// fetches its line table and its variable table once each, the first time one is needed.
class ZJDWP_API JMethod : public JTypeComponent, public JILocatable {
  public:
    ZJDWP_COMMAND_SET(Method, ZJDWP_METHOD_COMMANDS)

    // A new location of the method's first code index, which the caller releases with Dispose.
    int32_t Location(JLocation** location) override;
    // New lists of the line table's locations and line numbers in table order; the caller deletes the list,
    // the locations stay the method's.
    int32_t AllLineLocations(JLocationList** locations);
    int32_t AllLineNumbers(JLineNumberList** lines);
    // Whether the line table holds any entry.
    int32_t ContainLineInfo(bool* answer);
    // New lists of the arguments (the entries whose slots lie below the table's argument count), of all
    // variables, and of the variables of exactly that name, in table order and without the return entry; the
    // caller deletes the list, the variables stay the method's.
    int32_t Arguments(JLocalVariableList** variables);
    int32_t Variables(JLocalVariableList** variables);
    int32_t VariablesByName(const wchar_t* name, JLocalVariableList** variables);
    // Whether the variable table holds a return entry.
    int32_t IsFunction(bool* answer);
    // The return entry's type and its display name (which the caller frees); null for a procedure.
    int32_t ReturnType(JType** type);
    int32_t ReturnTypeName(wchar_t** name);
    // The return entry itself ("_return"), which holds what the function returns once it is set: a variable
    // of the method like the others, read and written through a frame; null (and SUCCESS) for a procedure.
    int32_t ReturnVariable(JLocalVariable** variable);
    void Dispose() {}

    const uint8_t* MethodID() const { return m_methodID; }

  private:
    friend class JLocation;
    friend class JLocalVariable;
    friend class JReferenceType;
    friend class JStackFrame;
    template <class>
    friend class JList;
    friend struct std::default_delete<JMethod>;

    JMethod(JVirtualMachine* vm, uint8_t declaringTypeTag, const uint8_t* declaringTypeID,
            const uint8_t* methodID, wchar_t* name, wchar_t* signature, int32_t modifiers);
    ~JMethod() override;

    int32_t InitLineTable();
    int32_t InitVariableTable();
    // Sends a command of the Method set for this method.
    int32_t AskAboutMethod(uint8_t command, std::unique_ptr<JDWPMessage>* reply) const;
    int32_t ReadLineTable(JDWPReader& in);
    int32_t ReadVariableTable(JDWPReader& in);

    // The line of the entry whose code range holds the index; INVALID_LOCATION (24) outside the table.
    int32_t FindLineNumberByCodeIndex(int64_t codeIndex, int32_t* line);
    // The table's first location of that line (owned by the table); INVALID_LOCATION (24) when none.
    int32_t FindLocationByLineNumber(int32_t line, JLocation** location);
    // A new list of every variable in scope at the index: a scope runs from its first code index up to, not
    // including, the first plus its length.
    int32_t FindVisibleVariablesByCodeIndex(int64_t codeIndex, JLocalVariableList** variables);
    // The first variable of that name in scope at the index, matched exactly and else without regard to
    // case; ILLEGAL_ARGUMENT (103) when none.
    int32_t FindVisibleVariableByNameByCodeIndex(const wchar_t* name, int64_t codeIndex,
                                                 JLocalVariable** variable);
    bool FindVariableExist(const wchar_t* name, int64_t codeIndex, bool caseSensitive,
                           JLocalVariable** variable) const;

    uint8_t m_methodID[8] = {};
    bool m_lineTableKnown = false;
    bool m_hasLineInfo = false;
    std::unique_ptr<JLocationList> m_lineLocations;  // owns its locations
    int64_t m_startCodeIndex = -1;
    int64_t m_endCodeIndex = -1;
    int32_t m_lineCount = -1;
    std::unique_ptr<JLineNumberList> m_lineNumbers;  // parallel to m_lineLocations
    bool m_variableTableKnown = false;
    std::unique_ptr<JLocalVariableList> m_variables;  // owns its variables; without the return entry
    std::unique_ptr<JLocalVariable> m_returnVariable;
    int32_t m_argumentCount = -1;
    int32_t m_slotCount = -1;
};
