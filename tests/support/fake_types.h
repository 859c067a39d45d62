// The types a fake debuggee knows: it answers ReferenceType.Signature and Status and
// VirtualMachine.ClassesBySignature for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/byte_builder.h"
#include "tests/support/fake_debuggee.h"
#include "zjdwp/zjdwp.h"

namespace zjdwp::test {

struct FakeType {
    uint64_t id;
    uint8_t tag;
    std::string signature;
    int32_t status = 7;
};

// Answers for these types only; an unknown ID gets INVALID_CLASS, an unknown signature no class.
inline void AnswerTypes(FakeDebuggee& fake, const std::vector<FakeType>& types) {
    const auto find = [types](const RecordedCommand& command) -> const FakeType* {
        const auto id = ByteReader(command.data).RefTypeID();
        for (const FakeType& type : types)
            if (id && type.id == *id) return &type;
        return nullptr;
    };
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Signature,
            [types, find](const RecordedCommand& command) {
                const FakeType* type = find(command);
                return type ? Answer::Ok(ByteBuilder().String(type->signature))
                            : Answer::Error(JDWPError::INVALID_CLASS);
            });
    fake.On(JReferenceType::CmdSet, JReferenceType::Cmd_Status,
            [types, find](const RecordedCommand& command) {
                const FakeType* type = find(command);
                return type ? Answer::Ok(ByteBuilder().I32(type->status))
                            : Answer::Error(JDWPError::INVALID_CLASS);
            });
    fake.On(JVirtualMachine::CmdSet, JVirtualMachine::Cmd_ClassesBySignature,
            [types](const RecordedCommand& command) {
                const auto signature = ByteReader(command.data).String();
                std::vector<const FakeType*> found;
                for (const FakeType& type : types)
                    if (signature && type.signature == *signature) found.push_back(&type);
                ByteBuilder body;
                body.I32(static_cast<int32_t>(found.size()));
                for (const FakeType* type : found) body.U8(type->tag).RefTypeID(type->id).I32(type->status);
                return Answer::Ok(body);
            });
}

// Fails the first `failures` commands with the error, then answers with the body.
inline FakeDebuggee::Handler FailingFirst(int failures, int16_t error, std::vector<uint8_t> body) {
    auto left = std::make_shared<std::atomic<int>>(failures);
    return [left, error, body](const RecordedCommand&) {
        return left->fetch_sub(1) > 0 ? Answer::Error(error) : Answer::Ok(body);
    };
}

// Answers the first command with one body and every later one with another.
inline FakeDebuggee::Handler FirstThen(std::vector<uint8_t> first, std::vector<uint8_t> later) {
    auto used = std::make_shared<std::atomic<bool>>(false);
    return [used, first, later](const RecordedCommand&) {
        return Answer::Ok(used->exchange(true) ? later : first);
    };
}

}  // namespace zjdwp::test
