// JMirror: the base of every object that mirrors something in the debuggee.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/export.h"
#include "zjdwp/wire.h"

class JVirtualMachine;
struct JDWPMessage;

namespace zjdwp {
struct IdSizes;
}

class ZJDWP_API JMirror {
  public:
    JMirror() = default;
    explicit JMirror(JVirtualMachine* vm) : m_vm(vm) {}
    JMirror(const JMirror&) = default;
    JMirror& operator=(const JMirror&) = default;
    virtual ~JMirror() = default;

    void SetVirtualMachine(JVirtualMachine* vm) { m_vm = vm; }
    JVirtualMachine* VirtualMachine() const { return m_vm; }

    // *out = a malloc'd copy of text, which the caller frees; INVALID_STRING for a null text.
    static int32_t AllocWCharStr(wchar_t** out, const wchar_t* text);

  protected:
    friend class JDWPCommand;
    friend class JDWPReader;
    friend class JDWPWriter;

    // Widths of IDs as the debuggee announced them.
    int32_t FieldIDSize() const;
    int32_t MethodIDSize() const;
    int32_t ObjectIDSize() const;
    int32_t ThreadIDSize() const { return ObjectIDSize(); }
    int32_t ThreadGroupIDSize() const { return ObjectIDSize(); }
    int32_t StringIDSize() const { return ObjectIDSize(); }
    int32_t ClassLoaderIDSize() const { return ObjectIDSize(); }
    int32_t ClassObjectIDSize() const { return ObjectIDSize(); }
    int32_t ArrayIDSize() const { return ObjectIDSize(); }
    int32_t TagObjectIDSize() const { return ObjectIDSize(); }
    int32_t RefTypIDSize() const;
    int32_t ClassIDSize() const { return RefTypIDSize(); }
    int32_t InterfaceIDSize() const { return RefTypIDSize(); }
    int32_t ArrayTypIDSize() const { return RefTypIDSize(); }
    int32_t FrameIDSize() const;
    int32_t LocationSize() const { return 1 + RefTypIDSize() + MethodIDSize() + 8; }

    // Copies and comparisons of IDs at their announced widths (never more than the 8 bytes kept).
    void CopyFieldID(uint8_t* to, const uint8_t* from) const { CopyID(to, from, FieldIDSize()); }
    void CopyMethodID(uint8_t* to, const uint8_t* from) const { CopyID(to, from, MethodIDSize()); }
    void CopyObjectID(uint8_t* to, const uint8_t* from) const { CopyID(to, from, ObjectIDSize()); }
    void CopyThreadID(uint8_t* to, const uint8_t* from) const { CopyObjectID(to, from); }
    void ThreadGroupID(uint8_t* to, const uint8_t* from) const { CopyObjectID(to, from); }
    void CopyStringID(uint8_t* to, const uint8_t* from) const { CopyObjectID(to, from); }
    void CopyClassLoaderID(uint8_t* to, const uint8_t* from) const { CopyObjectID(to, from); }
    void CopyClassObjectID(uint8_t* to, const uint8_t* from) const { CopyObjectID(to, from); }
    void CopyArrayID(uint8_t* to, const uint8_t* from) const { CopyObjectID(to, from); }
    void CopyTagObjectID(uint8_t* to, const uint8_t* from) const { CopyObjectID(to, from); }
    void CopyRefTypID(uint8_t* to, const uint8_t* from) const { CopyID(to, from, RefTypIDSize()); }
    void CopyClassID(uint8_t* to, const uint8_t* from) const { CopyRefTypID(to, from); }
    void CopyInterfaceID(uint8_t* to, const uint8_t* from) const { CopyRefTypID(to, from); }
    void CopyArrayTypID(uint8_t* to, const uint8_t* from) const { CopyRefTypID(to, from); }
    void CopyFrameID(uint8_t* to, const uint8_t* from) const { CopyID(to, from, FrameIDSize()); }
    void CopyLocation(JDWPLocation* to, const JDWPLocation* from) const;

    bool IsEqualFieldID(const uint8_t* a, const uint8_t* b) const { return IsEqualID(a, b, FieldIDSize()); }
    bool IsEqualMethodID(const uint8_t* a, const uint8_t* b) const { return IsEqualID(a, b, MethodIDSize()); }
    bool IsEqualRefTypID(const uint8_t* a, const uint8_t* b) const { return IsEqualID(a, b, RefTypIDSize()); }
    bool IsEqualClassID(const uint8_t* a, const uint8_t* b) const { return IsEqualRefTypID(a, b); }

    // Transport: the command object's way to the connection.
    int32_t AddToSendQueue(std::unique_ptr<JDWPMessage> packet) const;
    int32_t WaitForReply(int32_t id, std::unique_ptr<JDWPMessage>* reply) const;
    int32_t AddToReplyQueue(std::unique_ptr<JDWPMessage> packet) const;

    JVirtualMachine* m_vm = nullptr;

  private:
    const zjdwp::IdSizes* Sizes() const;
    static void CopyID(uint8_t* to, const uint8_t* from, int32_t size);
    static bool IsEqualID(const uint8_t* a, const uint8_t* b, int32_t size);
};
