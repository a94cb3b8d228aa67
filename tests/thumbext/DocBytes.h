// Document files for the document and renderer tests: a text as UTF-16 bytes with its byte-order
// mark, and documents far over the read limit written a megabyte at a time.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "tests/support/ByteFixtures.h"

inline Bytes Utf16LE(const std::wstring& s) {
    Bytes out = {0xFF, 0xFE};
    for (wchar_t c : s) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
}

inline Bytes Utf16BE(const std::wstring& s) {
    Bytes out = {0xFE, 0xFF};
    for (wchar_t c : s) {
        out.push_back(static_cast<BYTE>(c >> 8));
        out.push_back(static_cast<BYTE>(c & 0xFF));
    }
    return out;
}

// prefix, then piece repeated up to total bytes (whole pieces in every megabyte), written a
// megabyte at a time so that the test itself stays small.
inline void WriteBig(const std::wstring& file, const std::string& prefix, const std::string& piece,
                     size_t total) {
    UniqueFile h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, h.get());
    DWORD put = 0;
    WriteFile(h.get(), prefix.data(), static_cast<DWORD>(prefix.size()), &put, nullptr);
    std::string block;
    while (block.size() < (1u << 20)) block += piece;
    block.resize((1u << 20) / piece.size() * piece.size());
    for (size_t done = prefix.size(); done < total; done += block.size())
        ASSERT_TRUE(WriteFile(h.get(), block.data(), static_cast<DWORD>(block.size()), &put, nullptr));
    h.reset();
}
