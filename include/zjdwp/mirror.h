// JMirror: the base of every object that mirrors something in the debuggee.
#pragma once

#include <cstdint>
#include <memory>

#include "zjdwp/export.h"
#include "zjdwp/wire.h"

class JEventRequest;
class JReferenceType;
class JType;
class JValue;
class JVirtualMachine;
class JZemloType;
struct JDWPMessage;

namespace zjdwp {
struct IdSizes;
class TypeRegistry;
}  // namespace zjdwp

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

    // How the debuggee names its units and built-in kinds: signatures begin with one of these.
    ZJDWP_CONSTANT const wchar_t* s_builtInTypeHdr = L"L$Ruvano/Builtin/";
    ZJDWP_CONSTANT const wchar_t* s_procTypeHdr = L"L$Ruvano/Procedure/";
    ZJDWP_CONSTANT const wchar_t* s_funcTypeHdr = L"L$Ruvano/Function/";
    ZJDWP_CONSTANT const wchar_t* s_pkgTypeHdr = L"L$Ruvano/Package/";
    ZJDWP_CONSTANT const wchar_t* s_pkgBodyTypeHdr = L"L$Ruvano/PackageBody/";
    ZJDWP_CONSTANT const wchar_t* s_trigTypeHdr = L"L$Ruvano/Trigger/";
    ZJDWP_CONSTANT const wchar_t* s_blockTypeHdr = L"L$Ruvano/Block/";
    ZJDWP_CONSTANT const wchar_t* s_typeTypeHdr = L"L$Ruvano/Type/";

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

    // The request-ID map of the virtual machine's request manager: the enabled requests by the debuggee's
    // IDs. An ID already present keeps its request; a missing ID is found as null.
    int32_t AddToEvtReqMap(int32_t id, JEventRequest* request) const;
    bool FindFromEvtReqMap(int32_t id, JEventRequest** request) const;
    int32_t RemoveFromEvtReqMap(int32_t id) const;

    // --- Type registry: one mirror per reference type ID for the life of the connection ---
    // Mirrors handed out belong to the registry.

    bool FindTypeByID(const uint8_t* refTypeID, JType** type) const;
    bool FindTypeByKey(int64_t key, JType** type) const;
    // Exact, case-sensitive match of the signature a mirror was registered with.
    bool FindTypeBySignature(const wchar_t* signature, JType** type) const;
    // The registry takes the mirror over. *registered is the mirror it holds for the ID afterwards: this one,
    // or the one registered first, in which case this one is destroyed. On failure it is destroyed too.
    int32_t AddType(JType* type, JType** registered) const;
    // Unregisters the mirror, which then belongs to the caller.
    int32_t RemoveType(JType* type) const;
    // The registered mirror of a class or array type, made (reading its signature and status from the
    // debuggee) and registered when missing.
    int32_t GetRefTypeByID(uint8_t typeTag, const uint8_t* refTypeID, JReferenceType** type) const;
    // The same for a caller that already holds the type's signature and status: no command is sent. The
    // malloc'd signature passes to this operation in every case.
    int32_t GetRefTypeByID(uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature, int32_t status,
                           JReferenceType** type) const;
    // As GetRefTypeByID, for any value kind.
    int32_t GetTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, JType** type) const;
    int32_t GetTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID, wchar_t* signature,
                        int32_t status, JType** type) const;
    // The registered type mirror of a built-in kind (1 to 26), made, initialised from its pseudo-class's
    // fields and registered when missing; a failed one is not kept.
    int32_t GetZemloTypeByID(uint8_t kind, uint8_t typeTag, const uint8_t* refTypeID,
                             JZemloType** type) const;
    // Asks the debuggee on every call (VirtualMachine.ClassesBySignature); the first class it names.
    int32_t GetTypeBySignature(const wchar_t* signature, JType** type) const;

    // The name shown for a signature: a new malloc'd text that the caller frees.
    static int32_t GetTypeNameFromSignature(const wchar_t* signature, wchar_t** name);
    // Whether the rest of a unit's signature after its prefix names a unit nested in another
    // (owner/unit/local).
    static bool IsLocalType(const wchar_t* rest);
    // False for the all-zero location that stands for none.
    bool IsValidJDWPLocation(const JDWPLocation* location) const;
    // The value kind (JTypeEnum) of a signature.
    static uint8_t GetZemloTypeEnum(const wchar_t* signature);

    // The one factory of values: the right value object for a tag, a value kind and an object ID.
    int32_t CreateObjectValue(uint8_t tag, uint8_t kind, const uint8_t* objectID, JValue** value) const;
    // The value object of a built-in kind (1 to 26) for a pseudo-object; nothing is asked of the debuggee.
    // NOT_IMPLEMENTED (99) for any other kind, and *value is left alone.
    int32_t CreateZemloValue(uint8_t kind, const uint8_t* objectID, JValue** value) const;

    // Resumes the whole debuggee (VirtualMachine.Resume).
    int32_t Resume() const;

    JVirtualMachine* m_vm = nullptr;

  private:
    const zjdwp::IdSizes* Sizes() const;
    zjdwp::TypeRegistry& Registry() const;
    static void CopyID(uint8_t* to, const uint8_t* from, int32_t size);
    static bool IsEqualID(const uint8_t* a, const uint8_t* b, int32_t size);
};
