/*
 * Builds the fixed list of classes a debugger can ask about and answers lookups by ID and by
 * signature. The constructor passes each type through Add, which appends it to one vector and
 * notes its position in two maps. Find and FindBySignature return pointers into that vector; they
 * stay good because nothing is added once construction is over. The free functions turn signatures
 * and unit paths into readable names and test names against patterns.
 */
#include "tools/zsim/wire/type_table.h"

#include <algorithm>

namespace zsim {
namespace {

// Dots become slashes, so a qualified name A.B gives Lzemlo/exception/A/B;.
std::string ExceptionSignature(const ExceptionDecl& exception) {
    std::string path = exception.qualifiedName;
    std::replace(path.begin(), path.end(), '.', '/');
    return "Lzemlo/exception/" + path + ";";
}

}  // namespace

TypeTable::TypeTable(const Program& program) {
    // Kind and modifiers keep the defaults of TypeInfo, Platform and kPublic. A superclass of 0
    // marks the root.
    const auto platform = [&](uint64_t id, const char* signature, uint64_t superclass) {
        TypeInfo type;
        type.id = id;
        type.signature = signature;
        type.superclass = superclass;
        Add(type);
    };
    platform(kObjectClass, "Ljava/lang/Object;", 0);
    platform(kStringClass, "Ljava/lang/String;", kObjectClass);
    platform(kThreadClass, "Ljava/lang/Thread;", kObjectClass);
    platform(kThreadGroupClass, "Ljava/lang/ThreadGroup;", kObjectClass);
    for (const PseudoClass& pseudo : program.PseudoClasses()) {
        TypeInfo type;
        type.id = pseudo.id;
        type.kind = TypeKind::Pseudo;
        type.signature = pseudo.signature;
        type.superclass = kObjectClass;
        type.modifiers = kPublic | kFinal;
        // Only the address is kept, here and for exceptions and units below, so the program's
        // objects must outlive the table.
        type.pseudo = &pseudo;
        Add(type);
    }
    for (const ExceptionDecl* exception : program.Exceptions()) {
        TypeInfo type;
        type.id = exception->id;
        type.kind = TypeKind::Exception;
        type.signature = ExceptionSignature(*exception);
        type.superclass = kObjectClass;
        type.exception = exception;
        Add(type);
    }
    for (const Unit* unit : program.Units()) {
        TypeInfo type;
        type.id = unit->Id();
        type.kind = TypeKind::Unit;
        type.signature = unit->Signature();
        type.superclass = kObjectClass;
        type.modifiers = unit->Modifiers();
        type.unit = unit;
        Add(type);
    }
}

void TypeTable::Add(TypeInfo type) {
    // The size before the push is the index the type is about to get, and the type is moved last
    // because both maps still read from it. On a duplicate key emplace keeps the first entry: the
    // later type is listed by All() but not found by that key.
    m_byId.emplace(type.id, m_types.size());
    m_bySignature.emplace(type.signature, m_types.size());
    m_types.push_back(std::move(type));
}

const TypeInfo* TypeTable::Find(uint64_t id) const {
    auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : &m_types[found->second];
}

const TypeInfo* TypeTable::FindBySignature(std::string_view signature) const {
    auto found = m_bySignature.find(signature);
    return found == m_bySignature.end() ? nullptr : &m_types[found->second];
}

std::string ClassNameOf(std::string_view signature) {
    if (signature.size() >= 2 && signature.front() == 'L' && signature.back() == ';')
        signature = signature.substr(1, signature.size() - 2);
    std::string name(signature);
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

std::string SourceNameOf(const Unit& unit) {
    std::string name;
    // The dot is added only once the name holds something, so the parts APP and LINE give
    // APP.LINE.zem.
    for (const std::string& part : unit.Path()) name += (name.empty() ? "" : ".") + part;
    return name + ".zem";
}

bool MatchesClassPattern(std::string_view name, std::string_view pattern) {
    // A lone "*" leaves an empty tail and matches every name. The size test must come first, or
    // the subtraction would wrap for a name shorter than the tail.
    if (!pattern.empty() && pattern.front() == '*') {
        const std::string_view tail = pattern.substr(1);
        return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
    }
    if (!pattern.empty() && pattern.back() == '*') {
        const std::string_view head = pattern.substr(0, pattern.size() - 1);
        // substr stops at the end of a short name, which then simply compares unequal.
        return name.substr(0, head.size()) == head;
    }
    return name == pattern;
}

}  // namespace zsim
