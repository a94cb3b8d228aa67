// A small memory of results for the thumbnail road, shared by the shell's threads: at most a
// given number of entries and a given cost (bytes) in all; the entry used longest ago goes first.
// Keys name everything a value depends on (for a file: its path, size and modification time), so
// a changed input is simply another key and a stale value is never found.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

template <class Key, class Value>
class BoundedCache {
public:
    BoundedCache(std::size_t maxEntries, std::size_t maxCost)
        : m_maxEntries(maxEntries), m_maxCost(maxCost) {}
    BoundedCache(const BoundedCache&) = delete;
    BoundedCache& operator=(const BoundedCache&) = delete;

    // A copy of the value kept for key, if any.
    std::optional<Value> Find(const Key& key) {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_index.find(key);
        if (it == m_index.end()) return std::nullopt;
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->value;
    }

    // Keeps value for key (cost: the bytes it holds), putting out the oldest entries as needed.
    // A value costlier than the whole budget is not kept. Never throws.
    void Store(const Key& key, Value value, std::size_t cost) noexcept {
        if (cost > m_maxCost || m_maxEntries == 0) return;
        try {
            std::lock_guard<std::mutex> hold(m_lock);
            const auto it = m_index.find(key);
            if (it != m_index.end()) Drop(it);
            while (!m_order.empty() && (m_order.size() >= m_maxEntries || m_cost + cost > m_maxCost))
                Drop(m_index.find(m_order.back().key));
            m_order.push_front(Entry{key, std::move(value), cost});
            try {
                m_index.emplace(key, m_order.begin());
            } catch (...) {
                m_order.pop_front();
                throw;
            }
            m_cost += cost;
        } catch (...) {
            // Without memory the value is simply not remembered.
        }
    }

    void Clear() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_index.clear();
        m_order.clear();
        m_cost = 0;
    }

    std::size_t Size() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_order.size();
    }
    std::size_t Cost() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_cost;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };
    using Order = std::list<Entry>;

    void Drop(typename std::map<Key, typename Order::iterator>::iterator it) {
        m_cost -= it->second->cost;
        m_order.erase(it->second);
        m_index.erase(it);
    }

    const std::size_t m_maxEntries, m_maxCost;
    std::mutex m_lock;
    Order m_order;  // most recently used first
    std::map<Key, typename Order::iterator> m_index;
    std::size_t m_cost = 0;
};
