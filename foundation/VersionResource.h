// VersionResource: one file's version resource as both version readers load it (FileVer for the
// class-library strings, FVersion for the standard strings): the block and the string-table
// prefix of its first translation. Each reader keeps its own failure texts on top of the answers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class VersionResource {
public:
    // How a read ended.
    enum class Load { Read, NoResource, ReadFailed, NoTranslation, EmptyTranslation };
    // What a value lookup found: a text, a value stored with length 0, or nothing.
    enum class Value { Text, Empty, Missing };
    // The case of the eight hexadecimal digits of the translation in the prefix.
    enum class Digits { Upper, Lower };

    // Reads the version resource of the path (twice the reported size is reserved); on Read the
    // prefix names its first translation, on any other end nothing is loaded.
    Load Read(const wchar_t* path, Digits digits);
    // Forgets what was loaded.
    void Clear();
    bool IsLoaded() const { return !m_prefix.empty(); }
    // "\StringFileInfo\" + language + code page + "\"; empty until a read succeeds.
    const std::wstring& Prefix() const { return m_prefix; }

    // The string value of the loaded translation by name; text receives it on Text (at most the
    // value's stored length, up to its first null) and is emptied otherwise.
    Value Query(const std::wstring& name, std::wstring& text) const;

private:
    DWORD m_handle = 0;
    DWORD m_size = 0;
    std::vector<BYTE> m_block;
    std::wstring m_prefix;
};
