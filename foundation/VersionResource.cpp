/*
 * Fills the version block with the Windows version API and builds the string-table prefix from the
 * first language and code-page pair under VarFileInfo\Translation, then answers lookups under that
 * prefix. Read clears before starting, so after any failed read the prefix is empty and Query
 * answers Missing.
 */
#include "foundation/VersionResource.h"

#include <cwchar>

void VersionResource::Clear() {
    m_handle = 0;
    m_size = 0;
    m_prefix.clear();
}

VersionResource::Load VersionResource::Read(const wchar_t* path, Digits digits) {
    Clear();
    m_size = ::GetFileVersionInfoSizeW(path, &m_handle);
    if (m_size == 0) return Load::NoResource;

    // Twice the reported size is zero-filled as the block.
    m_block.assign(static_cast<size_t>(m_size) * 2, 0);
    if (!::GetFileVersionInfoW(path, m_handle, m_size, m_block.data())) return Load::ReadFailed;

    LPVOID value = nullptr;
    UINT len = 0;
    if (!::VerQueryValueW(m_block.data(), L"\\VarFileInfo\\Translation", &value, &len))
        return Load::NoTranslation;
    if (len == 0 || !value) return Load::EmptyTranslation;

    const WORD* words = static_cast<const WORD*>(value);
    wchar_t code[16] = {};
    // The first word is the language and the second the code page; 0x0411 and 0x04B0 give
    // "041104B0" or "041104b0", eight digits that fit the buffer.
    _snwprintf(code, 15, digits == Digits::Upper ? L"%04X%04X" : L"%04x%04x", words[0], words[1]);
    m_prefix = std::wstring(L"\\StringFileInfo\\") + code + L"\\";
    return Load::Read;
}

VersionResource::Value VersionResource::Query(const std::wstring& name, std::wstring& text) const {
    text.clear();
    if (m_prefix.empty()) return Value::Missing;
    LPVOID value = nullptr;
    UINT len = 0;
    const std::wstring key = m_prefix + name;
    // VerQueryValueW takes a non-const block; it only reads it.
    void* block = const_cast<BYTE*>(m_block.data());
    if (!::VerQueryValueW(block, key.c_str(), &value, &len) || !value) return Value::Missing;
    // A value stored with length 0 has no text (what follows it in the block belongs to the next
    // entry).
    if (len == 0) return Value::Empty;
    const auto* chars = static_cast<const wchar_t*>(value);
    // Takes at most len characters and stops at the first null inside them.
    text.assign(chars, ::wcsnlen(chars, len));
    return Value::Text;
}
