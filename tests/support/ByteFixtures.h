// Small byte fixtures for tests: B({0xEF, 0xBB}) + B("text").
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<BYTE>;

// Each int keeps only its low byte, so 0x1EF becomes 0xEF.
inline Bytes B(std::initializer_list<int> list) {
    Bytes out;
    for (int v : list) out.push_back(static_cast<BYTE>(v));
    return out;
}
inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Appends b to a copy of a: B({1}) + B("a") gives {1, 0x61}.
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
