// Version resources built by hand, for the cases a resource compiler does not write (values and
// translation tables of length 0), put into a copy of a DLL with UpdateResourceW.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace versionblock {

struct Node {
    std::wstring key;
    WORD type = 1;            // 1 text, 0 binary
    std::vector<BYTE> value;  // the bytes written after the key
    WORD valueLength = 0;     // as stored: characters for text, bytes for binary
    std::vector<Node> children;
};

// A text value; length counts the terminating zero, as resource compilers store it.
inline Node Text(const std::wstring& key, const std::wstring& text) {
    Node n{key, 1, {}, static_cast<WORD>(text.size() + 1), {}};
    n.value.resize((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(n.value.data(), text.c_str(), n.value.size());
    return n;
}

// A value stored with length 0 and no bytes.
inline Node Empty(const std::wstring& key, WORD type = 1) { return Node{key, type, {}, 0, {}}; }

inline Node Words(const std::wstring& key, const std::vector<WORD>& words) {
    Node n{key, 0, {}, static_cast<WORD>(words.size() * 2), {}};
    n.value.resize(words.size() * 2);
    if (!words.empty()) std::memcpy(n.value.data(), words.data(), n.value.size());
    return n;
}

inline Node Block(const std::wstring& key, std::vector<Node> children) {
    return Node{key, 1, {}, 0, std::move(children)};
}

inline void Pad(std::vector<BYTE>& out) {
    while (out.size() % 4) out.push_back(0);
}

inline void Write(const Node& n, std::vector<BYTE>& out) {
    Pad(out);
    const size_t start = out.size();
    out.resize(start + 6);
    const BYTE* key = reinterpret_cast<const BYTE*>(n.key.c_str());
    out.insert(out.end(), key, key + (n.key.size() + 1) * sizeof(wchar_t));
    Pad(out);
    out.insert(out.end(), n.value.begin(), n.value.end());
    for (const Node& c : n.children) Write(c, out);
    const WORD header[3] = {static_cast<WORD>(out.size() - start), n.valueLength, n.type};
    std::memcpy(out.data() + start, header, 6);
}

// The whole resource: VS_VERSION_INFO with its fixed part, then the given blocks.
inline std::vector<BYTE> Resource(std::vector<Node> blocks) {
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = VS_FFI_SIGNATURE;
    fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
    fixed.dwFileVersionMS = 0x00030000;
    Node root{L"VS_VERSION_INFO", 0, {}, sizeof fixed, std::move(blocks)};
    root.value.resize(sizeof fixed);
    std::memcpy(root.value.data(), &fixed, sizeof fixed);
    std::vector<BYTE> out;
    Write(root, out);
    return out;
}

// Copies the DLL `from` to `to` and makes `resource` its version resource; false on failure.
inline bool MakeDllWithVersion(const std::wstring& from, const std::wstring& to,
                               const std::vector<BYTE>& resource) {
    if (!::CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
    HANDLE update = ::BeginUpdateResourceW(to.c_str(), FALSE);
    if (!update) return false;
    BOOL ok = ::UpdateResourceW(update, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1),
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<BYTE*>(resource.data()),
                                static_cast<DWORD>(resource.size()));
    return ::EndUpdateResourceW(update, !ok) && ok;
}

}  // namespace versionblock
