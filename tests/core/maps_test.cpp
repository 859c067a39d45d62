#include <gtest/gtest.h>

#include <memory>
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
    EXPECT_EQ(map.Add(7, &second), JResult::SUCCESS);
    int* out = nullptr;
    EXPECT_TRUE(map.Find(7, &out));
    EXPECT_EQ(out, &first);
    EXPECT_TRUE(map.Take(7, &out));
    EXPECT_EQ(out, &first);
    EXPECT_FALSE(map.Take(7, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(map.Remove(8), JResult::SUCCESS);
}

TEST(ObjectMap, OwningMapDestroysWhatItHoldsAndWhatItRefuses) {
    auto counted = std::make_shared<int>(0);
    {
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
    JRefTypIDMap<int> map(&sizes);
    const uint8_t a[8] = {0, 0, 0, 0, 0, 0, 1, 2};
    const uint8_t b[8] = {0, 0, 0, 0, 0, 0, 1, 3};
    EXPECT_EQ(map.KeyFromID(a), 258);
    EXPECT_EQ(map.KeyFromID(b), 259);
    sizes.refType = 4;
    const uint8_t c[8] = {0, 0, 1, 2, 9, 9, 9, 9};
    EXPECT_EQ(map.KeyFromID(c), 258);
    sizes.refType = -1;
    EXPECT_EQ(map.KeyFromID(c), 0);
    sizes.refType = 8;
    const uint8_t high[8] = {0xFF, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(static_cast<uint64_t>(map.KeyFromID(high)), 0xFF00000000000001u);
}

TEST(RefTypIDMap, RegisterKeepsTheFirstMirrorAndFreesTheLoser) {
    IdSizes sizes;
    sizes.refType = 8;
    auto live = std::make_shared<int>(0);
    JRefTypIDMap<std::shared_ptr<int>> map(&sizes);
    const uint8_t id[8] = {0, 0, 0, 0, 0, 0, 0, 5};
    std::shared_ptr<int>* first = map.Register(id, std::make_unique<std::shared_ptr<int>>(live));
    std::shared_ptr<int>* again = map.Register(id, std::make_unique<std::shared_ptr<int>>(live));
    EXPECT_EQ(first, again);
    EXPECT_EQ(live.use_count(), 2);
    std::shared_ptr<int>* found = nullptr;
    EXPECT_TRUE(map.Find(id, &found));
    EXPECT_TRUE(map.FindByKey(5, &found));
    EXPECT_EQ(found, first);
    auto removed = map.Remove(id);  // forgotten, not destroyed
    EXPECT_EQ(removed.get(), first);
    EXPECT_FALSE(map.Find(id, &found));
    EXPECT_EQ(found, nullptr);
}

TEST(RefTypIDMap, DestructionDestroysEveryMirror) {
    IdSizes sizes;
    sizes.refType = 4;
    auto live = std::make_shared<int>(0);
    {
        JRefTypIDMap<std::shared_ptr<int>> map(&sizes);
        const uint8_t one[4] = {0, 0, 0, 1}, two[4] = {0, 0, 0, 2};
        map.Add(one, std::make_unique<std::shared_ptr<int>>(live));
        map.Add(two, std::make_unique<std::shared_ptr<int>>(live));
        EXPECT_EQ(live.use_count(), 3);
    }
    EXPECT_EQ(live.use_count(), 1);
}

TEST(RefTypIDMap, ConcurrentRegistrationYieldsOneMirror) {
    IdSizes sizes;
    sizes.refType = 8;
    JRefTypIDMap<int> map(&sizes);
    const uint8_t id[8] = {0, 0, 0, 0, 0, 0, 0, 9};
    std::vector<int*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&, i] { seen[i] = map.Register(id, std::make_unique<int>(static_cast<int>(i))); });
    for (auto& thread : threads) thread.join();
    for (int* mirror : seen) EXPECT_EQ(mirror, seen[0]);
    EXPECT_EQ(map.Size(), 1u);
}

TEST(TypStrToIDMap, StoresTheAnnouncedBytesAndComparesCaseSensitively) {
    IdSizes sizes;
    sizes.refType = 4;
    JTypStrToIDMap map(&sizes);
    const uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    map.Add(L"L$Ruvano/Procedure/APP/CALC;", id);
    uint8_t out[8];
    ASSERT_TRUE(map.Find(L"L$Ruvano/Procedure/APP/CALC;", out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_FALSE(map.Find(L"L$ruvano/procedure/app/calc;", out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(8, 0));
    map.Remove(L"L$Ruvano/Procedure/APP/CALC;");
    EXPECT_FALSE(map.Find(L"L$Ruvano/Procedure/APP/CALC;", out));
}

TEST(MapMutexes, OneRecursiveLockPerKindAcrossTheProcess) {
    EXPECT_EQ(&platform::NamedMutex(kObjectMapMutex), &platform::NamedMutex("MutexToObjectMap"));
    EXPECT_NE(&platform::NamedMutex(kObjectMapMutex), &platform::NamedMutex(kRefTypIDMapMutex));
    // The same thread may take its kind's lock again while holding it.
    std::lock_guard<std::recursive_mutex> outer(platform::NamedMutex(kObjectMapMutex));
    JObjectMap<int*> map;
    int value = 0;
    EXPECT_EQ(map.Add(1, &value), JResult::SUCCESS);
}

}  // namespace
}  // namespace zjdwp
