// Reaches the registry and factory operations that mirrors use, and makes type mirrors of a test's own.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "tests/support/host_objects.h"
// The IDs its operations take.
#include "tests/support/kept_id.h"
#include "zjdwp/constants.h"
#include "zjdwp/types.h"
#include "zjdwp/virtual_machine.h"

namespace zjdwp::test {

class MirrorProbe : public JMirror {
  public:
    explicit MirrorProbe(JVirtualMachine* vm) : JMirror(vm) {}

    using JMirror::AddType;
    using JMirror::CreateObjectValue;
    using JMirror::FindTypeByID;
    using JMirror::FindTypeByKey;
    using JMirror::FindTypeBySignature;
    using JMirror::GetRefTypeByID;
    using JMirror::GetTypeByID;
    using JMirror::GetTypeBySignature;
    using JMirror::GetTypeNameFromSignature;
    using JMirror::GetZemloTypeEnum;
    using JMirror::IsLocalType;
    using JMirror::IsValidJDWPLocation;
    using JMirror::RemoveType;
};

// A malloc'd copy, as the registry takes signatures over.
inline wchar_t* NewText(const wchar_t* text) {
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(std::malloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

// A type mirror that counts its destruction.
class CountedType : public JType {
  public:
    CountedType(JVirtualMachine* vm, const uint8_t* id, const wchar_t* signature, std::atomic<int>* destroyed)
        : JType(vm, JTypeTag::CLASS, id, NewText(signature), JClassStatus::PREPARED),
          m_destroyed(destroyed) {}
    ~CountedType() override { ++*m_destroyed; }
    void Dispose() override {}

  private:
    std::atomic<int>* m_destroyed;
};

}  // namespace zjdwp::test
