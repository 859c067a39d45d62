// Code locations and local variables. A location is a point in the debuggee's code (type, method, code
// index); a local variable is one entry of a method's variable table, an argument or a local with its slot
// and its scope of code indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zjdwp/export.h"
#include "zjdwp/list.h"
#include "zjdwp/mirror.h"
#include "zjdwp/wire.h"

class JLocalVariable;
class JLocation;
class JMethod;
class JReferenceType;
class JStackFrame;
class JType;

using JLocationList = JList<JLocation>;
using JLocalVariableList = JList<JLocalVariable>;

// The line numbers of a line table in table order, duplicates kept. Held by value.
class JLineNumberList {
  public:
    size_t size() const { return m_lines.size(); }
    bool empty() const { return m_lines.empty(); }
    int32_t operator[](size_t index) const { return m_lines[index]; }
    std::vector<int32_t>::const_iterator begin() const { return m_lines.begin(); }
    std::vector<int32_t>::const_iterator end() const { return m_lines.end(); }
    void push_back(int32_t line) { m_lines.push_back(line); }

  private:
    std::vector<int32_t> m_lines;
};

// What stands at a code location: methods, stack frames, breakpoint requests and located events.
class ZJDWP_API JILocatable {
  public:
    // A new location that the caller releases with Dispose.
    virtual int32_t Location(JLocation** location) = 0;

  protected:
    JILocatable() = default;
    JILocatable(const JILocatable&) = default;
    JILocatable& operator=(const JILocatable&) = default;
    ~JILocatable() = default;
};

// The locations of a method's line table belong to the method, and their Dispose does nothing; every other
// location belongs to whoever received it and ends with Dispose.
class ZJDWP_API JLocation : public JMirror {
  public:
    // Adopts the record (a null one stands for the empty location): the location releases it from now on.
    JLocation(JVirtualMachine* vm, JDWPLocation* record, bool ownedByTable);
    // Copies the record.
    JLocation(JVirtualMachine* vm, const JDWPLocation& record, bool ownedByTable);
    // Builds a record from the parts; both IDs are copied whole (8 bytes each).
    JLocation(JVirtualMachine* vm, uint8_t typeTag, const uint8_t* classID, const uint8_t* methodID,
              int64_t codeIndex, bool ownedByTable);
    // A location owns its record: copying one would release it twice.
    JLocation(const JLocation&) = delete;
    JLocation& operator=(const JLocation&) = delete;

    // Destroys the location unless a method's line table owns it.
    void Dispose();

    // Always SUCCESS.
    int32_t CodeIndex(int64_t* codeIndex) const;
    // The registry's mirror of the location's class.
    int32_t DeclaringType(JReferenceType** type) const;
    // The method's mirror; INVALID_METHODID (23) when the class has no such method.
    int32_t Method(JMethod** method) const;
    // The declaring type's source file name, a copy that the caller frees.
    int32_t SourceName(wchar_t** name) const;
    // The declaring type's display name (APP.PKG_A), without method or line; the caller frees it.
    int32_t LocationString(wchar_t** text) const;
    // The source line of the code index; -1 on failure (INVALID_LOCATION when no line holds it).
    int32_t LineNumber(int32_t* line) const;

    const JDWPLocation& Record() const { return *m_location; }
    bool IsOwnedByTable() const { return m_ownedByTable; }

  protected:
    ~JLocation() override;

  private:
    template <class>
    friend class JList;
    friend struct std::default_delete<JLocation>;

    bool m_ownedByTable;
    std::unique_ptr<JDWPLocation> m_location;
};

// An argument or local variable of a method. It belongs to its method's variable table and lives as long as
// the method; its Dispose does nothing.
class ZJDWP_API JLocalVariable : public JMirror {
  public:
    // A variable owns its texts: copying one would free them twice.
    JLocalVariable(const JLocalVariable&) = delete;
    JLocalVariable& operator=(const JLocalVariable&) = delete;

    // The variable's type, resolved through the debuggee by its signature.
    int32_t Type(JType** type) const;
    // The display name of the signature; the caller frees it.
    int32_t TypeName(wchar_t** name) const;
    // Whether the frame stands in the variable's method, inside its scope (the end excluded). *visible is
    // left alone when the method's line table cannot be had.
    int32_t IsVisible(const JStackFrame* frame, bool* visible) const;
    void Dispose() {}

    JMethod* Method() const { return m_method; }

    wchar_t* m_name = nullptr;
    wchar_t* m_signature = nullptr;
    bool m_isArgument;
    int32_t m_slot;
    int32_t m_length;     // code indexes in its scope
    int64_t m_codeIndex;  // first code index of its scope

  private:
    friend class JMethod;
    template <class>
    friend class JList;
    friend struct std::default_delete<JLocalVariable>;

    // The malloc'd texts pass to the variable.
    JLocalVariable(JVirtualMachine* vm, JMethod* method, wchar_t* name, wchar_t* signature, int32_t slot,
                   int32_t length, int64_t codeIndex, bool isArgument);
    ~JLocalVariable() override;

    JMethod* m_method;  // not owned: the method owns the variable
};
