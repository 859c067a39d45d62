// The classes a debugger sees: the units, the built-in kinds' pseudo-classes, one class per exception, and
// the few classes of the Java platform a JVM debugger expects to exist (Object, String, Thread,
// ThreadGroup). Fixed when the program is loaded; whether a unit is loaded yet is the interpreter's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zsim/program.h"

namespace zsim {

enum class TypeKind { Unit, Pseudo, Exception, Platform };

struct TypeInfo {
    uint64_t id = 0;
    TypeKind kind = TypeKind::Platform;
    std::string signature;                     // L$Ruvano/Procedure/APP/BOOK;
    uint64_t superclass = 0;                   // 0 for java.lang.Object
    int32_t modifiers = kPublic;               //
    const Unit* unit = nullptr;                // TypeKind::Unit
    const PseudoClass* pseudo = nullptr;       // TypeKind::Pseudo
    const ExceptionDecl* exception = nullptr;  // TypeKind::Exception
};

class TypeTable {
  public:
    // Above every ID of the program's counter.
    static constexpr uint64_t kObjectClass = 0x7fffff01;
    static constexpr uint64_t kStringClass = 0x7fffff02;
    static constexpr uint64_t kThreadClass = 0x7fffff03;
    static constexpr uint64_t kThreadGroupClass = 0x7fffff04;
    // The field every exception class has, its message.
    static constexpr uint64_t kMessageField = 0x7fffff10;

    explicit TypeTable(const Program& program);

    const TypeInfo* Find(uint64_t id) const;
    const TypeInfo* FindBySignature(std::string_view signature) const;
    // In a stable order: the platform classes, the pseudo-classes, the exceptions, the units.
    const std::vector<TypeInfo>& All() const { return m_types; }
    const TypeInfo& OfUnit(const Unit& unit) const { return *Find(unit.Id()); }
    const TypeInfo& OfKind(Kind kind) const { return *Find(static_cast<uint64_t>(kind)); }
    const TypeInfo& OfException(const ExceptionDecl& exception) const { return *Find(exception.id); }

  private:
    void Add(TypeInfo type);

    std::vector<TypeInfo> m_types;
    std::map<uint64_t, size_t> m_byId;
    std::map<std::string, size_t, std::less<>> m_bySignature;
};

// A class's name as a JVM gives it: the signature without L and ;, with dots ($Ruvano.Procedure.APP.BOOK).
std::string ClassNameOf(std::string_view signature);
// The source file name a unit gives: its path with dots and the model's extension (APP.INVOICE.LINE.zem).
std::string SourceNameOf(const Unit& unit);
// JDWP's class patterns: a name, or a name with '*' at its start or end.
bool MatchesClassPattern(std::string_view name, std::string_view pattern);

}  // namespace zsim
