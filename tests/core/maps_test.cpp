/*
 * Checks three lookup tables, keyed by object number, by reference type ID and by signature text,
 * and the named process-wide locks behind them. In all three the first entry for a key wins and a
 * later one is turned away, but they report it differently: the object map still answers SUCCESS,
 * while the other two return the entry they already hold. Maps of plain pointers own nothing, so
 * the tests keep the values alive; a map of unique_ptr destroys its own. Large fills mixed with
 * removals check that lookups survive table growth and reused slots.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/object_map.h"
#include "core/ref_type_id_map.h"
#include "core/type_string_map.h"
#include "platform/sync.h"

namespace zjdwp {
namespace {

TEST(ObjectMap, AddNeverReplacesAndTakeRemoves) {
    JObjectMap<int*> map;
    int first = 1, second = 2;
    EXPECT_EQ(map.Add(7, &first), JResult::SUCCESS);
    // SUCCESS does not mean the value was stored: the key was taken, and only Find shows that the
    // first value stayed.
    EXPECT_EQ(map.Add(7, &second), JResult::SUCCESS);
    int* out = nullptr;
    EXPECT_TRUE(map.Find(7, &out));
    EXPECT_EQ(out, &first);
    EXPECT_TRUE(map.Take(7, &out));
    EXPECT_EQ(out, &first);
    // For a key that is gone Take answers false and also nulls the output, so the earlier &first
    // cannot linger there.
    EXPECT_FALSE(map.Take(7, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(map.Remove(8), JResult::SUCCESS);
}

TEST(ObjectMap, OwningMapDestroysWhatItHoldsAndWhatItRefuses) {
    auto counted = std::make_shared<int>(0);
    {
        // Each element owns a copy of the shared_ptr, so use_count tells how many elements are
        // alive: one for the local variable plus one for each element held.
        JObjectMap<std::unique_ptr<std::shared_ptr<int>>> map;
        map.Add(-1, std::make_unique<std::shared_ptr<int>>(counted));
        map.Add(-1, std::make_unique<std::shared_ptr<int>>(counted));  // refused: destroyed at once
        EXPECT_EQ(counted.use_count(), 2);
        map.Add(3, std::make_unique<std::shared_ptr<int>>(counted));
        EXPECT_EQ(counted.use_count(), 3);
    }
    EXPECT_EQ(counted.use_count(), 1);
}

TEST(RefTypIDMap, KeysAreTheAnnouncedLeadingBytes) {
    IdSizes sizes;
    sizes.refType = 8;
    // The map keeps a pointer to the sizes and reads the width at each call, as the changes below
    // show. The sizes must therefore outlive the map.
    JRefTypIDMap<int> map(&sizes);
    const uint8_t a[8] = {0, 0, 0, 0, 0, 0, 1, 2};
    const uint8_t b[8] = {0, 0, 0, 0, 0, 0, 1, 3};
    // Big-endian: 1 * 256 + 2 = 258.
    EXPECT_EQ(map.KeyFromID(a), 258);
    EXPECT_EQ(map.KeyFromID(b), 259);
    sizes.refType = 4;
    const uint8_t c[8] = {0, 0, 1, 2, 9, 9, 9, 9};
    // At width 4 only {0, 0, 1, 2} counts and the 9s are ignored.
    EXPECT_EQ(map.KeyFromID(c), 258);
    sizes.refType = -1;
    // An unknown width yields key 0, the same key as the null ID.
    EXPECT_EQ(map.KeyFromID(c), 0);
    sizes.refType = 8;
    const uint8_t high[8] = {0xFF, 0, 0, 0, 0, 0, 0, 1};
    // Compared as unsigned because the leading 0xFF makes the signed key negative.
    EXPECT_EQ(static_cast<uint64_t>(map.KeyFromID(high)), 0xFF00000000000001u);
}

TEST(RefTypIDMap, InsertKeepsTheFirstAndRemoveForgets) {
    IdSizes sizes;
    sizes.refType = 8;
    JRefTypIDMap<int> map(&sizes);
    int first = 1, second = 2;
    const uint8_t id[8] = {0, 0, 0, 0, 0, 0, 0, 5};
    // Insert returns whichever value the map now holds for the key, so a caller compares it with
    // its own to learn whether it was stored.
    EXPECT_EQ(map.Insert(map.KeyFromID(id), &first), &first);
    EXPECT_EQ(map.Insert(5, &second), &first);
    EXPECT_EQ(map.Find(id), &first);
    EXPECT_EQ(map.FindByKey(5), &first);
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_EQ(map.Remove(5), &first);  // forgotten, not destroyed: the map owns nothing
    EXPECT_EQ(first, 1);
    EXPECT_EQ(map.Find(id), nullptr);
    EXPECT_EQ(map.Remove(5), nullptr);
    // Key 0 (the null ID) is a key like any other.
    EXPECT_EQ(map.Insert(0, &second), &second);
    EXPECT_EQ(map.FindByKey(0), &second);
}

// Many keys, most of them removed and inserted again, with the table grown and its removed slots reused:
// every key finds its own value, and none that is gone.
TEST(RefTypIDMap, GrowthAndRemovalKeepEveryKey) {
    IdSizes sizes;
    sizes.refType = 8;
    JRefTypIDMap<int> map(&sizes);
    constexpr int kCount = 20000;
    std::vector<int> values(kCount);
    map.Reserve(100);
    for (int i = 0; i < kCount; ++i) {
        values[i] = i;
        // Keys that differ in their high bits only, and keys next to each other.
        const int64_t key = i % 2 ? static_cast<int64_t>(i) << 40 : i;
        ASSERT_EQ(map.Insert(key, &values[i]), &values[i]);
    }
    EXPECT_EQ(map.Size(), static_cast<size_t>(kCount));
    for (int round = 0; round < 3; ++round) {
        for (int i = round; i < kCount; i += 3) {
            const int64_t key = i % 2 ? static_cast<int64_t>(i) << 40 : i;
            ASSERT_EQ(map.Remove(key), &values[i]);
        }
        for (int i = 0; i < kCount; ++i) {
            const int64_t key = i % 2 ? static_cast<int64_t>(i) << 40 : i;
            // Round r removes the indexes with remainder r. After round 1, index 4 (remainder 1)
            // is gone and index 5 (remainder 2) is still found; after round 2 nothing is left.
            const bool gone = i % 3 <= round;
            ASSERT_EQ(map.FindByKey(key), gone ? nullptr : &values[i]) << i;
        }
    }
    EXPECT_EQ(map.Size(), 0u);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(map.Insert(i, &values[i]), &values[i]);
    size_t seen = 0;
    map.ForEach([&](int*) { ++seen; });
    EXPECT_EQ(seen, static_cast<size_t>(kCount));
}

// The signature map needs no more of its element type than this member, so a bare struct will do
// for a mirror.
struct Signed {
    const wchar_t* m_signature;
};

TEST(TypStrToIDMap, ComparesCaseSensitivelyAndKeepsTheFirst) {
    JTypStrToIDMap<Signed> map;
    // Two objects with equal text: Insert and Find go by the text, while Remove goes by the
    // object.
    Signed calc{L"L$Ruvano/Procedure/APP/CALC;"}, again{L"L$Ruvano/Procedure/APP/CALC;"};
    EXPECT_EQ(map.Insert(&calc), &calc);
    EXPECT_EQ(map.Insert(&again), &calc);
    EXPECT_EQ(map.Find(L"L$Ruvano/Procedure/APP/CALC;"), &calc);
    EXPECT_EQ(map.Find(L"L$ruvano/procedure/app/calc;"), nullptr);
    EXPECT_EQ(map.Find(L"L$Ruvano/Procedure/APP/CALC"), nullptr);
    EXPECT_EQ(map.Find(nullptr), nullptr);
    // Only the mirror held is removed by its own entry.
    EXPECT_FALSE(map.Remove(&again));
    EXPECT_EQ(map.Find(L"L$Ruvano/Procedure/APP/CALC;"), &calc);
    EXPECT_TRUE(map.Remove(&calc));
    EXPECT_EQ(map.Find(L"L$Ruvano/Procedure/APP/CALC;"), nullptr);
    EXPECT_EQ(map.Insert(&again), &again);
}

TEST(TypStrToIDMap, ManySignaturesSharingAPrefix) {
    JTypStrToIDMap<Signed> map;
    constexpr int kCount = 5000;
    std::vector<std::wstring> texts;
    for (int i = 0; i < kCount; ++i)
        texts.push_back(L"L$Ruvano/Procedure/BENCH/P" + std::to_wstring(i) + L";");
    std::vector<Signed> signedTexts;
    // The c_str pointers are taken only once texts is complete, since growing that vector could
    // move the characters of short strings. The addresses of signedTexts' elements wait for the
    // same reason.
    for (const std::wstring& text : texts) signedTexts.push_back({text.c_str()});
    for (Signed& one : signedTexts) ASSERT_EQ(map.Insert(&one), &one);
    for (int i = 0; i < kCount; i += 2) ASSERT_TRUE(map.Remove(&signedTexts[i]));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(map.Find(texts[i].c_str()), i % 2 ? &signedTexts[i] : nullptr) << i;
    EXPECT_EQ(map.Size(), static_cast<size_t>(kCount / 2));
}

TEST(MapMutexes, OneRecursiveLockPerKindAcrossTheProcess) {
    EXPECT_EQ(&platform::NamedMutex(kObjectMapMutex), &platform::NamedMutex("MutexToObjectMap"));
    EXPECT_NE(&platform::NamedMutex(kObjectMapMutex), &platform::NamedMutex(kRefTypIDMapMutex));
    // The same thread may take its kind's lock again while holding it.
    std::lock_guard<std::recursive_mutex> outer(platform::NamedMutex(kObjectMapMutex));
    JObjectMap<int*> map;
    int value = 0;
    // With a lock that is not recursive, taking it again on this thread would not be allowed.
    EXPECT_EQ(map.Add(1, &value), JResult::SUCCESS);
}

}  // namespace
}  // namespace zjdwp
