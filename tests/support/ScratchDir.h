// A private folder under the temporary folder for one test, removed with everything in it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"

class ScratchDir {
public:
    explicit ScratchDir(const wchar_t* tag) : ScratchDir(tag, TempFolder()) {}
    // In `base` (ending in a separator) instead of the temporary folder.
    ScratchDir(const wchar_t* tag, const std::wstring& base) {
        static LONG serial = 0;
        m_path = base + L"vel_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(InterlockedIncrement(&serial));
        RemoveTree(m_path);
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~ScratchDir() { RemoveTree(m_path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::wstring& path() const { return m_path; }
    std::wstring operator/(const std::wstring& name) const { return m_path + L"\\" + name; }

    static void Write(const std::wstring& file, const std::vector<BYTE>& bytes) {
        UniqueFile h(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD put = 0;
        if (!bytes.empty()) WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
        h.reset();
    }
    static void Write(const std::wstring& file, const std::string& bytes) {
        Write(file, std::vector<BYTE>(bytes.begin(), bytes.end()));
    }
    // The whole file; a missing file reads as {0xDE, 0xAD} so it never equals real content.
    static std::vector<BYTE> Read(const std::wstring& file) {
        UniqueFile h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
        if (!h) return {0xDE, 0xAD};
        std::vector<BYTE> out(static_cast<size_t>(GetFileSize(h.get(), nullptr)));
        DWORD got = 0;
        if (!out.empty()) ReadFile(h.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
        h.reset();
        out.resize(got);
        return out;
    }
    static bool Exists(const std::wstring& p) {
        return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static bool IsDir(const std::wstring& p) {
        DWORD a = GetFileAttributesW(p.c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
    }

    static std::wstring TempFolder() {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, temp);
        return temp;
    }

    static void RemoveTree(const std::wstring& dir) {
        WIN32_FIND_DATAW fd;
        UniqueFindFile h(FindFirstFileW((dir + L"\\*").c_str(), &fd));
        if (h.valid()) {
            do {
                std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring full = dir + L"\\" + name;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    RemoveTree(full);
                } else {
                    SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(full.c_str());
                }
            } while (FindNextFileW(h.get(), &fd));
            h.reset();
        }
        RemoveDirectoryW(dir.c_str());
    }

private:
    std::wstring m_path;
};

// A handle on a file, held for the life of the object (or until Close), with the sharing the
// test chooses.
class HeldFile {
public:
    HeldFile(const std::wstring& path, DWORD access, DWORD share)
        : m_file(CreateFileW(path.c_str(), access, share, nullptr, OPEN_ALWAYS, 0, nullptr)) {}
    bool ok() const { return m_file.valid(); }
    HANDLE get() const { return m_file.get(); }
    void Close() { m_file.reset(); }

private:
    UniqueFile m_file;
};

// A file of `size` bytes that occupies no disk space; false where the file system cannot.
inline bool MakeSparseFile(const std::wstring& path, LONGLONG size) {
    UniqueFile h(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!h) return false;
    DWORD ret = 0;
    DeviceIoControl(h.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ret, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = size;
    bool ok = SetFilePointerEx(h.get(), at, nullptr, FILE_BEGIN) && SetEndOfFile(h.get());
    h.reset();
    if (!ok) DeleteFileW(path.c_str());
    return ok;
}
