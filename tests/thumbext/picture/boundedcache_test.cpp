// The memory of results on the thumbnail road: bounded by entries and by cost, the oldest use
// put out first, and safe to share between threads.
// test-link: velthumb velcore variant_locks_kernel
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "thumbext/picture/BoundedCache.h"

TEST(BoundedCache, KeepsWithinEntriesAndCostPuttingOutTheLeastRecentlyUsed) {
    BoundedCache<int, std::string> cache(3, 100);
    cache.Store(1, "one", 10);
    cache.Store(2, "two", 10);
    cache.Store(3, "three", 10);
    ASSERT_TRUE(cache.Find(1));  // 1 is now the most recent; 2 the oldest
    cache.Store(4, "four", 10);
    EXPECT_FALSE(cache.Find(2));
    EXPECT_EQ("one", cache.Find(1).value_or(""));
    EXPECT_EQ("four", cache.Find(4).value_or(""));
    EXPECT_EQ(3u, cache.Size());

    // Cost: a large value puts out as many as it needs; one beyond the budget is not kept.
    cache.Store(5, "five", 85);
    EXPECT_LE(cache.Cost(), 100u);
    EXPECT_EQ("five", cache.Find(5).value_or(""));
    EXPECT_EQ(2u, cache.Size());
    cache.Store(6, "six", 101);
    EXPECT_FALSE(cache.Find(6));
    EXPECT_EQ("five", cache.Find(5).value_or(""));

    // A key stored again replaces its value and its cost.
    cache.Store(5, "FIVE", 5);
    EXPECT_EQ("FIVE", cache.Find(5).value_or(""));
    EXPECT_LE(cache.Cost(), 100u);
    cache.Clear();
    EXPECT_EQ(0u, cache.Size());
    EXPECT_EQ(0u, cache.Cost());
}

TEST(BoundedCache, ManyThreadsStoreAndFindWithoutLosingTheBounds) {
    BoundedCache<int, std::vector<int>> cache(64, 64 * 40);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const int key = (t * 7919 + i) % 300;
                if (const auto v = cache.Find(key)) {
                    if (v->size() != 10 || (*v)[0] != key) ++wrong;
                } else {
                    cache.Store(key, std::vector<int>(10, key), 40);
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_LE(cache.Size(), 64u);
    EXPECT_LE(cache.Cost(), 64u * 40);
}
