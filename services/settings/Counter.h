// Counter: named integer counters in the section "Counter" of the program's store or of the
// product store. A key that is missing reads as 0.
#pragma once

#include <windows.h>

#include "services/settings/Env.h"
#include "services/settings/Profile.h"

class Counter {
public:
    // useProduct 0: the program's own store; otherwise the product store.
    explicit Counter(int useProduct);
    virtual ~Counter() = default;
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    // 0 for a missing key (which is then deleted, so that a write-back store does not keep the
    // marker the read wrote).
    virtual int Get(LPCWSTR key);
    virtual BOOL Set(LPCWSTR key, int value);
    virtual BOOL Delete(LPCWSTR key);
    virtual BOOL Increment(LPCWSTR key);
    virtual BOOL Decrement(LPCWSTR key);
    // Called after each change; TRUE.
    virtual BOOL Done();

    // The marker a missing key reads as (0xFF00FF00).
    static const int kMissing;

protected:
    Profile& Store() { return m_useProduct ? static_cast<Profile&>(m_product) : m_program; }

    int m_useProduct;
    Profile m_program;
    Env m_product;
};
