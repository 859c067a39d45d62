// The commands on the debuggee as a whole: suspend, resume, exit, strings, the thread and class lists.
#include <memory>

#include "core/command.h"
#include "core/guarded.h"
#include "core/listing_intake.h"
#include "core/packet_reader.h"
#include "core/text.h"
#include "core/transport.h"
#include "core/type_registry.h"
#include "zjdwp/constants.h"
#include "zjdwp/threads.h"
#include "zjdwp/types.h"
#include "zjdwp/values.h"
#include "zjdwp/virtual_machine.h"

using namespace zjdwp;

namespace {

struct DisposeThread {
    void operator()(JThreadReference* thread) const { thread->Dispose(); }
};

// Until it is handed out, the list disposes of the threads in it.
struct DisposeThreads {
    void operator()(JThreadReferenceList* threads) const {
        for (JThreadReference* thread : *threads) thread->Dispose();
        delete threads;
    }
};

}  // namespace

int32_t JVirtualMachine::Suspend() {
    return Guarded([&] { return JDWPCommand(this, CmdSet, Cmd_Suspend).Execute(); });
}

int32_t JVirtualMachine::Resume() {
    return Guarded([&] { return JDWPCommand(this, CmdSet, Cmd_Resume).Execute(); });
}

int32_t JVirtualMachine::Exit(int32_t exitCode) {
    const int32_t result = Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_Exit);
        command.Writer()->WriteInt(exitCode);
        return command.Execute();
    });
    // Whether or not the debuggee answered, it is going away.
    m_transport->GiveUp();
    return result;
}

int32_t JVirtualMachine::CreateString(const wchar_t* text, JStringReference** string) {
    return Guarded([&] {
        JDWPCommand command(this, CmdSet, Cmd_CreateString);
        command.Writer()->WriteString(text);
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply)) return result;
        JDWPReader in(this, reply.get());
        uint8_t id[8] = {};
        if (int32_t result = in.ReadObjectID(id)) return result;
        *string = new JStringReference(this, id);
        return JResult::SUCCESS;
    });
}

int32_t JVirtualMachine::AllThreads(JThreadReferenceList** threads) {
    *threads = nullptr;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = JDWPCommand(this, CmdSet, Cmd_AllThreads).ExecuteWithReply(&reply))
            return result;
        JDWPReader in(this, reply.get());
        std::unique_ptr<JThreadReferenceList, DisposeThreads> built(new JThreadReferenceList(false));
        const int32_t read = in.ReadList([&] {
            uint8_t id[8] = {};
            if (int32_t result = in.ReadObjectID(id)) return result;
            std::unique_ptr<JThreadReference, DisposeThread> thread(new JThreadReference(this, id));
            built->push_back(thread.get());
            thread.release();
            return JResult::SUCCESS;
        });
        if (read != JResult::SUCCESS) return read;
        *threads = built.release();
        return JResult::SUCCESS;
    });
}

// The registry takes the entries of the reply as they arrive (core/listing_intake.h); a failure leaves no
// list, and the entries registered before it stay.
int32_t JVirtualMachine::AllClasses(JReferenceTypeList** types) {
    *types = nullptr;
    return Guarded([&] {
        // The mirrors stay registered whatever happens to the list.
        auto units = std::make_unique<JReferenceTypeList>(false);
        JDWPCommand command(this, CmdSet, Cmd_AllClasses);
        ListingIntake intake(TypeRegistry::Of(*this), this, command.Id(), RefTypIDSize(), units.get());
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = command.ExecuteWithReply(&reply, &intake)) return result;
        if (int32_t result = intake.Finish(*reply)) return result;
        *types = units.release();
        return JResult::SUCCESS;
    });
}

namespace {

// VirtualMachine.ClassesBySignature: the classes loaded now under one signature.
int32_t AskClassesBySignature(JVirtualMachine* vm, const wchar_t* signature,
                              std::unique_ptr<JDWPMessage>* reply) {
    JDWPCommand command(vm, JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature);
    command.Writer()->WriteString(signature);
    return command.ExecuteWithReply(reply);
}

}  // namespace

int32_t JVirtualMachine::ClassesBySignature(const wchar_t* signature, JReferenceTypeList** types) {
    *types = nullptr;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskClassesBySignature(this, signature, &reply)) return result;
        JDWPReader in(this, reply.get());
        auto found = std::make_unique<JReferenceTypeList>(false);
        const int32_t read = in.ReadList([&] {
            uint8_t tag = 0;
            uint8_t id[8] = {};
            in.ReadByte(&tag);
            in.ReadRefTypID(id);
            in.SkipInt();  // the status, asked anew whenever it is wanted
            if (in.Result()) return in.Result();
            JReferenceType* type = nullptr;
            if (int32_t result = GetRefTypeByID(tag, id, &type)) return result;
            found->push_back(type);
            return JResult::SUCCESS;
        });
        if (read != JResult::SUCCESS) return read;
        *types = found.release();
        return JResult::SUCCESS;
    });
}

// The debuggee is asked every time: a signature names the class loaded now, and the registry is consulted
// only for its ID.
int32_t JVirtualMachine::TypeBySignature(const wchar_t* signature, JType** type) {
    *type = nullptr;
    return Guarded([&] {
        std::unique_ptr<JDWPMessage> reply;
        if (int32_t result = AskClassesBySignature(this, signature, &reply)) return result;
        JDWPReader in(this, reply.get());
        int32_t count = 0;
        if (int32_t result = in.ReadCount(&count)) return result;
        if (count == 0) return JDWPError::ILLEGAL_ARGUMENT;
        // Only the first class is taken; its status and the other classes are not read.
        uint8_t tag = 0;
        uint8_t id[8] = {};
        in.ReadByte(&tag);
        in.ReadRefTypID(id);
        if (in.Result()) return in.Result();
        return GetTypeByID(GetZemloTypeEnum(signature), tag, id, type);
    });
}
