#include "services/settings/Counter.h"

#include "services/settings/SettingsFolder.h"

namespace {
const wchar_t kSection[] = L"Counter";
}

const int Counter::kMissing = static_cast<int>(0xFF00FF00u);

Counter::Counter(int useProduct)
    : m_useProduct(useProduct), m_program(nullptr), m_product(GetProductName()) {}

int Counter::Get(LPCWSTR key) {
    const int v = Store().ReadInt(kSection, key, kMissing);
    if (v != kMissing) return v;
    Delete(key);
    return 0;
}

// A write that failed is no success, whatever Done answers.
BOOL Counter::Set(LPCWSTR key, int value) {
    const BOOL written = Store().WriteInt(kSection, key, value);
    return Done() && written;
}

BOOL Counter::Delete(LPCWSTR key) {
    const BOOL written = Store().WriteStr(kSection, key, nullptr);
    return Done() && written;
}

// Counted in unsigned arithmetic so that the end of the range wraps instead of overflowing.
BOOL Counter::Increment(LPCWSTR key) {
    return Set(key, static_cast<int>(static_cast<unsigned int>(Get(key)) + 1u));
}

BOOL Counter::Decrement(LPCWSTR key) {
    return Set(key, static_cast<int>(static_cast<unsigned int>(Get(key)) - 1u));
}

BOOL Counter::Done() { return TRUE; }
