/*
 * Exercises the registry that keeps one mirror for each type ID of a virtual machine and finds it
 * by ID, by integer key or by signature. Mirrors enter either through the lookups that build them
 * from a tag and a signature, or ready-made through `AddType`. In both cases the first one
 * registered for an ID wins, and callers go on with the mirror they are handed back. The virtual
 * machine is offline, so whatever succeeds here does so without a debuggee. Counting mirrors show
 * when the registry destroys one and when it gives one back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/mirror_probe.h"
#include "tests/support/offline_vm.h"
#include "zjdwp/type_enum.h"
#include "zjdwp/types.h"

namespace zjdwp::test {
namespace {

constexpr const wchar_t* kUnit = L"L$Ruvano/Procedure/APP/CALC_TOTAL;";

class TypeRegistryTest : public ::testing::Test {
  protected:
    // Outlives the registry, whose mirrors count into it when the virtual machine goes.
    std::atomic<int> destroyed{0};
    // Declared after `destroyed` and before `probe`. Members are destroyed in reverse, so the
    // mirrors can still count when the virtual machine takes them along.
    OfflineVM vm;
    MirrorProbe probe{vm.get()};

    // Registers through the form that sends nothing.
    JReferenceType* Register(uint8_t tag, uint64_t id, const wchar_t* signature) {
        // The new signature text passes to the call, whether a mirror keeps it or not, so it is
        // not freed here. The mirror returned belongs to the registry.
        JReferenceType* type = nullptr;
        EXPECT_EQ(probe.GetRefTypeByID(tag, Id(id), NewText(signature), JClassStatus::PREPARED, &type),
                  JResult::SUCCESS);
        return type;
    }
};

TEST_F(TypeRegistryTest, AMirrorIsFoundByIDKeyAndExactSignature) {
    JReferenceType* type = Register(JTypeTag::CLASS, 0x0102, kUnit);
    ASSERT_NE(type, nullptr);
    EXPECT_NE(dynamic_cast<JClassType*>(type), nullptr);
    EXPECT_EQ(type->TypeTag(), JTypeTag::CLASS);
    EXPECT_FALSE(type->IsZemlo());
    EXPECT_EQ(Text(type->m_signature), kUnit);

    JType* found = nullptr;
    EXPECT_TRUE(probe.FindTypeByID(Id(0x0102), &found));
    EXPECT_EQ(found, type);
    // The key is the ID read as a big-endian number, here the same 0x0102 that `Id` was given.
    EXPECT_TRUE(probe.FindTypeByKey(0x0102, &found));
    EXPECT_EQ(found, type);
    EXPECT_TRUE(probe.FindTypeBySignature(kUnit, &found));
    EXPECT_EQ(found, type);

    // Signatures are compared exactly here, unlike the prefixes in display names and kinds, which
    // match in any case. `found` still holds the mirror from the lookup above, so the null check
    // shows that a miss clears it.
    EXPECT_FALSE(probe.FindTypeBySignature(L"L$RUVANO/Procedure/APP/CALC_TOTAL;", &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(probe.FindTypeByID(Id(0x0103), &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(probe.FindTypeByKey(0x0103, &found));
    EXPECT_FALSE(probe.FindTypeBySignature(nullptr, &found));
}

TEST_F(TypeRegistryTest, ArraysAndKindsFollowTheTagAndTheSignature) {
    JReferenceType* array = Register(JTypeTag::ARRAY, 1, L"[L$Ruvano/Builtin/NUMBER;");
    ASSERT_NE(dynamic_cast<JArrayType*>(array), nullptr);
    // An array is a reference whatever its elements are: the leading `[` keeps the built-in
    // element type from deciding the kind.
    EXPECT_EQ(array->ZemloKind(), JTypeEnum::REFERENCE);
    JReferenceType* opaque = Register(JTypeTag::CLASS, 2, JType::OPAQUE_ZemloSignature);
    EXPECT_EQ(opaque->ZemloKind(), JTypeEnum::OPAQUETYPE);
}

// Once an ID is registered, a later tag and signature have no say. Asking for ID 7 as an array
// still gives the class mirror made first, with its old signature.
TEST_F(TypeRegistryTest, TheFirstMirrorOfAnIDStays) {
    JReferenceType* first = Register(JTypeTag::CLASS, 7, kUnit);
    // The later signature is dropped with the call.
    EXPECT_EQ(Register(JTypeTag::ARRAY, 7, L"[LOther;"), first);
    JType* type = nullptr;
    EXPECT_EQ(probe.GetTypeByID(JTypeEnum::REFERENCE, JTypeTag::CLASS, Id(7), NewText(L"LOther;"),
                                JClassStatus::PREPARED, &type),
              JResult::SUCCESS);
    EXPECT_EQ(type, first);
    EXPECT_EQ(Text(first->m_signature), kUnit);
}

TEST_F(TypeRegistryTest, AddTypeKeepsTheFirstAndDestroysTheSecond) {
    JType* registered = nullptr;
    auto* first = new CountedType(vm.get(), Id(9), kUnit, &destroyed);
    ASSERT_EQ(probe.AddType(first, &registered), JResult::SUCCESS);
    EXPECT_EQ(registered, first);
    // `AddType` takes ownership even of a mirror it does not keep. `second` is destroyed inside
    // the call and must not be touched afterwards; `registered` is the pointer to go on with.
    auto* second = new CountedType(vm.get(), Id(9), L"LSecond;", &destroyed);
    ASSERT_EQ(probe.AddType(second, &registered), JResult::SUCCESS);
    EXPECT_EQ(registered, first);
    EXPECT_EQ(destroyed, 1);
    JType* found = nullptr;
    // The rejected mirror must not leave its signature behind, or this lookup would return a
    // destroyed object.
    EXPECT_FALSE(probe.FindTypeBySignature(L"LSecond;", &found));
    EXPECT_TRUE(probe.FindTypeBySignature(kUnit, &found));
    EXPECT_EQ(found, first);
}

TEST_F(TypeRegistryTest, RemovedMirrorsAreForgottenAndHandedBack) {
    JType* registered = nullptr;
    ASSERT_EQ(probe.AddType(new CountedType(vm.get(), Id(3), kUnit, &destroyed), &registered),
              JResult::SUCCESS);
    // Removal takes the mirror out of both the ID and the signature lookup but does not destroy
    // it. From here on the caller owns it and has to delete it, as happens below.
    EXPECT_EQ(probe.RemoveType(registered), JResult::SUCCESS);
    EXPECT_EQ(destroyed, 0);
    JType* found = nullptr;
    EXPECT_FALSE(probe.FindTypeByID(Id(3), &found));
    EXPECT_FALSE(probe.FindTypeBySignature(kUnit, &found));
    delete static_cast<CountedType*>(registered);
    EXPECT_EQ(destroyed, 1);
    // Removing null is a success that does nothing.
    EXPECT_EQ(probe.RemoveType(nullptr), JResult::SUCCESS);
}

TEST_F(TypeRegistryTest, RemovingAnUnregisteredMirrorLeavesTheRegisteredOne) {
    JType* registered = nullptr;
    ASSERT_EQ(probe.AddType(new CountedType(vm.get(), Id(4), kUnit, &destroyed), &registered),
              JResult::SUCCESS);
    // Same ID and signature as the registered mirror, but another object. Removal goes by the
    // object itself, so a match on ID or signature alone must not evict the registered one. The
    // stranger lives on the stack and is never given to the registry.
    CountedType stranger(vm.get(), Id(4), kUnit, &destroyed);
    EXPECT_EQ(probe.RemoveType(&stranger), JResult::SUCCESS);
    JType* found = nullptr;
    EXPECT_TRUE(probe.FindTypeByID(Id(4), &found));
    EXPECT_EQ(found, registered);
    EXPECT_TRUE(probe.FindTypeBySignature(kUnit, &found));
}

TEST_F(TypeRegistryTest, InterfacesAreMirroredAndUnknownTagsMakeNoMirror) {
    JReferenceType* type = nullptr;
    ASSERT_EQ(
        probe.GetRefTypeByID(JTypeTag::INTERFACE, Id(11), NewText(L"L$Ruvano/Type/APP/SHAPE;"), 0, &type),
        JResult::SUCCESS);
    EXPECT_NE(dynamic_cast<JInterfaceType*>(type), nullptr);
    EXPECT_EQ(type->TypeTag(), JTypeTag::INTERFACE);
    JType* found = nullptr;
    EXPECT_TRUE(probe.FindTypeBySignature(L"L$Ruvano/Type/APP/SHAPE;", &found));
    EXPECT_EQ(found, type);
    // JDWP's type tags are 1 for a class, 2 for an interface and 3 for an array, so 7 and 0 name
    // nothing. `type` still points to the interface mirror and has to come back null.
    EXPECT_EQ(probe.GetRefTypeByID(7, Id(12), NewText(L"LI;"), 0, &type), JDWPError::INVALID_TAG);
    EXPECT_EQ(type, nullptr);
    EXPECT_EQ(probe.GetRefTypeByID(0, Id(12), &type), JDWPError::INVALID_TAG);
    // A refused tag must leave no trace under either the ID or the signature.
    EXPECT_FALSE(probe.FindTypeByID(Id(12), &found));
    EXPECT_FALSE(probe.FindTypeBySignature(L"LI;", &found));
}

TEST_F(TypeRegistryTest, BuiltInKindsAreNotMirroredAsReferenceTypes) {
    JType* type = nullptr;
    // A built-in kind's mirror reads its pseudo-class's fields, which a debuggee that is not there cannot
    // give.
    EXPECT_NE(probe.GetTypeByID(JTypeEnum::NUMBER, JTypeTag::CLASS, Id(20),
                                NewText(L"L$Ruvano/Builtin/NUMBER;"), JClassStatus::PREPARED, &type),
              JResult::SUCCESS);
    EXPECT_EQ(type, nullptr);
    // The failed attempt must not leave a half-built mirror registered, or later lookups would
    // find it.
    JType* found = nullptr;
    EXPECT_FALSE(probe.FindTypeByID(Id(20), &found));
    // An opaque type is an ordinary reference type.
    EXPECT_EQ(probe.GetTypeByID(JTypeEnum::OPAQUETYPE, JTypeTag::CLASS, Id(21),
                                NewText(JType::OPAQUE_ZemloSignature), JClassStatus::PREPARED, &type),
              JResult::SUCCESS);
    EXPECT_NE(dynamic_cast<JClassType*>(type), nullptr);
}

TEST_F(TypeRegistryTest, AnIDRegisteredForAnotherKindOfMirrorIsNoReferenceType) {
    JType* registered = nullptr;
    // A type mirror that is no reference type, as the built-in kinds' mirrors are.
    ASSERT_EQ(
        probe.AddType(new CountedType(vm.get(), Id(30), L"L$Ruvano/Builtin/DATE;", &destroyed), &registered),
        JResult::SUCCESS);
    JReferenceType* type = nullptr;
    // The ID is known, but its mirror cannot be handed out as a `JReferenceType`. Both forms, with
    // and without a signature, refuse it and do not build a second mirror for the same ID.
    EXPECT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(30), &type), JDWPError::INVALID_CLASS);
    EXPECT_EQ(type, nullptr);
    EXPECT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(30), NewText(L"LX;"), 0, &type),
              JDWPError::INVALID_CLASS);
    JType* any = nullptr;
    // `GetTypeByID` returns the base type, so the same mirror is a valid answer here, although
    // REFERENCE was asked for.
    EXPECT_EQ(probe.GetTypeByID(JTypeEnum::REFERENCE, JTypeTag::CLASS, Id(30), &any), JResult::SUCCESS);
    EXPECT_EQ(any, registered);
}

TEST(TypeRegistryKeys, OnlyTheAnnouncedBytesOfAnIDCount) {
    // The fourth width, that of reference type IDs, is 4 bytes, so only the first half of each
    // 8-byte buffer below is the ID.
    OfflineVM vm(8, 8, 8, 4, 8);
    MirrorProbe probe(vm.get());
    // The leading bytes 0, 0, 1, 2 make the key 0x0102. The nonzero tail must not enter it, or
    // `sameLead`, equal only in its first four bytes, would miss the mirror.
    const uint8_t id[8] = {0, 0, 1, 2, 0xAA, 0xBB, 0xCC, 0xDD};
    const uint8_t sameLead[8] = {0, 0, 1, 2, 0, 0, 0, 0};
    JReferenceType* type = nullptr;
    ASSERT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, id, NewText(kUnit), 0, &type), JResult::SUCCESS);
    JType* found = nullptr;
    EXPECT_TRUE(probe.FindTypeByKey(0x0102, &found));
    EXPECT_TRUE(probe.FindTypeByID(sameLead, &found));
    EXPECT_EQ(found, type);
    // The signature map keeps the significant bytes and zeros.
    EXPECT_TRUE(probe.FindTypeBySignature(kUnit, &found));
    EXPECT_EQ(found, type);
}

// Host threads and the dispatcher register the same IDs at once: every caller gets the one mirror kept.
TEST(TypeRegistryRace, ConcurrentRegistrationKeepsOneMirrorPerID) {
    // Declared before `vm`, so it is still there when the virtual machine destroys the mirrors it
    // kept.
    std::atomic<int> destroyed{0};
    OfflineVM vm;
    constexpr int kThreads = 8;
    constexpr int kIds = 64;
    // One row per thread, so no two threads write the same element. Columns 0 to 63 hold the
    // mirrors made from signatures, columns 64 to 127 those passed to `AddType`.
    std::vector<std::vector<JType*>> seen(kThreads, std::vector<JType*>(kIds * 2));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            MirrorProbe probe(vm.get());
            // Each thread reports in and then spins until all eight have, so that the
            // registrations really overlap.
            ++ready;
            while (ready < kThreads) std::this_thread::yield();
            for (int i = 0; i < kIds; ++i) {
                JReferenceType* type = nullptr;
                const std::wstring signature = L"L$Ruvano/Procedure/APP/P" + std::to_wstring(i) + L";";
                EXPECT_EQ(probe.GetRefTypeByID(JTypeTag::CLASS, Id(i), NewText(signature.c_str()), 0, &type),
                          JResult::SUCCESS);
                seen[t][i] = type;
                // Through AddType directly, as a decoder would.
                JType* registered = nullptr;
                // These IDs start at 1000, clear of the 0 to 63 used above. All share the
                // signature `LC;`, yet one mirror has to be kept for each ID. Eight threads offer
                // one each, so seven per ID are destroyed: 7 * 64 = 448 in the final check, which
                // runs before the virtual machine destroys the kept ones.
                EXPECT_EQ(
                    probe.AddType(new CountedType(vm.get(), Id(1000 + i), L"LC;", &destroyed), &registered),
                    JResult::SUCCESS);
                seen[t][kIds + i] = registered;
                JType* found = nullptr;
                // Whichever thread won, the signature must be findable as soon as this thread's
                // own call has returned.
                EXPECT_TRUE(probe.FindTypeBySignature(signature.c_str(), &found));
            }
        });
    }
    // Joining first makes the threads' writes to `seen` and `destroyed` complete before they are
    // read.
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kIds * 2; ++i) {
        // A set of size one means that all eight threads were given the same pointer. The null
        // check is still needed, since eight nulls would also make one element.
        std::set<JType*> distinct;
        for (int t = 0; t < kThreads; ++t) distinct.insert(seen[t][i]);
        EXPECT_EQ(distinct.size(), 1u) << "ID " << i;
        EXPECT_NE(*distinct.begin(), nullptr);
    }
    // Every mirror that lost its race was destroyed at once.
    EXPECT_EQ(destroyed, (kThreads - 1) * kIds);
}

}  // namespace
}  // namespace zjdwp::test
