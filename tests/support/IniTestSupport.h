// Helpers of the settings-store tests: a scratch settings folder that the product's stores are
// pointed at through "IniFullBase" (restored afterwards), registry values saved and restored,
// raw reads of INI files, and this test program run again as a second process.
#pragma once

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/Folders.h"
#include "services/settings/SettingsFolder.h"
#include "tests/support/ScratchDir.h"

namespace initest {

// A REG_SZ value saved at construction and put back (or deleted, when it was missing) at the end.
class RegValueGuard {
public:
    RegValueGuard(const std::wstring& key, const std::wstring& name) : m_key(key), m_name(name) {
        UniqueRegKey k;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_READ, k.put()) == ERROR_SUCCESS) {
            DWORD type = 0, bytes = 0;
            if (RegQueryValueExW(k.get(), m_name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
                type == REG_SZ) {
                std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
                RegQueryValueExW(k.get(), m_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                                 &bytes);
                m_had = true;
                m_old = buf.data();
            }
            k.reset();
        }
    }
    ~RegValueGuard() {
        if (m_had)
            Set(m_old);
        else
            Delete();
    }
    RegValueGuard(const RegValueGuard&) = delete;
    RegValueGuard& operator=(const RegValueGuard&) = delete;

    void Set(const std::wstring& value) const { SetValue(m_key, m_name, value); }
    void Delete() const {
        UniqueRegKey k;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_SET_VALUE, k.put()) == ERROR_SUCCESS) {
            RegDeleteValueW(k.get(), m_name.c_str());
            k.reset();
        }
    }

private:
    std::wstring m_key, m_name;
    bool m_had = false;
    std::wstring m_old;

public:
    static void SetValue(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
        UniqueRegKey k;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.put(),
                            nullptr) != ERROR_SUCCESS)
            return;
        RegSetValueExW(k.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        k.reset();
    }
};

// The REG_SZ value, or the text "<missing>".
inline std::wstring ReadRegSz(const std::wstring& key, const std::wstring& name) {
    UniqueRegKey k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS)
        return L"<missing>";
    DWORD type = 0, bytes = 0;
    std::wstring out = L"<missing>";
    if (RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
        std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &bytes);
        out = buf.data();
    }
    k.reset();
    return out;
}

inline void DeleteRegValue(const std::wstring& key, const std::wstring& name) {
    UniqueRegKey k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, k.put()) == ERROR_SUCCESS) {
        RegDeleteValueW(k.get(), name.c_str());
        k.reset();
    }
}

// "Software\<base>\Velmora", the key of "IniFullBase".
inline std::wstring ProductKey() {
    std::wstring k = GetProductRegKey().str();
    if (!k.empty() && k.back() == L'\\') k.pop_back();
    return k;
}

// Removes the write stamps' mirror values that name files below `folder`.
inline void ForgetMirror(const std::wstring& folder) {
    UniqueRegKey k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, GetStampRegKey(), 0, KEY_READ | KEY_SET_VALUE, k.put()) !=
        ERROR_SUCCESS)
        return;
    std::vector<std::wstring> doomed;
    std::vector<wchar_t> name(32768);
    for (DWORD i = 0;; ++i) {
        DWORD len = static_cast<DWORD>(name.size());
        if (RegEnumValueW(k.get(), i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (std::wstring(name.data(), len).find(folder) != std::wstring::npos)
            doomed.emplace_back(name.data(), len);
    }
    for (const auto& n : doomed) RegDeleteValueW(k.get(), n.c_str());
    k.reset();
}

// A scratch settings folder that every store of the product uses while this object lives.
class SettingsFolderOverride {
public:
    explicit SettingsFolderOverride(const wchar_t* tag)
        : m_dir(tag), m_guard(ProductKey(), L"IniFullBase"), m_shown(ProductKey(), L"IniFullBase \u306f") {
        m_guard.Set(m_dir.path());
    }
    ~SettingsFolderOverride() { ForgetMirror(m_dir.path()); }
    SettingsFolderOverride(const SettingsFolderOverride&) = delete;
    SettingsFolderOverride& operator=(const SettingsFolderOverride&) = delete;
    // Points the stores at another folder (which need not exist).
    void PointAt(const std::wstring& folder) { m_guard.Set(folder); }
    const std::wstring& path() const { return m_dir.path(); }
    std::wstring operator/(const std::wstring& name) const { return m_dir / name; }

private:
    ScratchDir m_dir;
    RegValueGuard m_guard;
    RegValueGuard m_shown;
};

// ---- INI files seen from outside ---------------------------------------------------------

inline std::wstring IniRead(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                            const wchar_t* def = L"<missing>") {
    std::vector<wchar_t> buf(70000, L'\0');
    DWORD n =
        GetPrivateProfileStringW(section, key, def, buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    return std::wstring(buf.data(), n);
}

inline bool IniHas(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    return IniRead(file, section, key, L"\x01") != L"\x01";
}

inline bool BeginsWithUtf16Mark(const std::wstring& file) {
    std::vector<BYTE> b = ScratchDir::Read(file);
    return b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE;
}

// The file's text after its UTF-16LE mark.
inline std::wstring Utf16Text(const std::wstring& file) {
    std::vector<BYTE> b = ScratchDir::Read(file);
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xFE) return L"<not UTF-16>";
    return std::wstring(reinterpret_cast<const wchar_t*>(b.data() + 2), (b.size() - 2) / 2);
}

inline std::wstring TempFolderLong() {
    wchar_t buf[MAX_PATH + 1] = {}, longer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, buf);
    std::wstring t = GetLongPathNameW(buf, longer, MAX_PATH) ? longer : buf;
    if (!t.empty() && t.back() != L'\\') t += L'\\';
    return t;
}

inline std::wstring ProgramPath() { return GetModuleFilePath(nullptr); }

inline std::wstring ProgramBase() {
    std::wstring p = ProgramPath();
    p = p.substr(p.find_last_of(L"\\/") + 1);
    return p.substr(0, p.rfind(L'.'));
}

// ---- this program as a second process ------------------------------------------------------
// A test starts RunChild(args); the child finds "--ini-child" on its command line and runs the
// test file's ChildMain(args) in place of the tests. Its result is the exit code.

using ChildMainFn = int (*)(const std::vector<std::wstring>& args);

inline std::vector<std::wstring> ChildArgs() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> out;
    bool found = false;
    for (int i = 1; argv && i < argc; ++i) {
        std::wstring a = argv[i];
        if (found && a.rfind(L"--gtest", 0) != 0) out.push_back(a);
        if (a == L"--ini-child") found = true;
    }
    if (argv) LocalFree(argv);
    if (!found) out.clear();
    if (found && out.empty()) out.push_back(L"");
    return out;
}

class ChildDispatch : public ::testing::Environment {
public:
    explicit ChildDispatch(ChildMainFn fn) : m_childMain(fn) {}
    void SetUp() override {
        std::vector<std::wstring> args = ChildArgs();
        if (!args.empty()) {
            fflush(stdout);
            // exit, not ExitProcess: the child's deletion lists and other statics end as at
            // a normal program end.
            std::exit(m_childMain(args));
        }
    }

private:
    ChildMainFn m_childMain;
};

inline std::wstring QuoteArg(const std::wstring& a) {
    std::wstring q = L"\"";
    for (wchar_t c : a) {
        if (c == L'"') q += L'\\';
        q += c;
    }
    // A trailing backslash would escape the closing quote.
    if (!a.empty() && a.back() == L'\\') q += L'\\';
    return q + L"\"";
}

// Starts `program` (default: this test program) as a child and returns its process handle.
inline HANDLE StartChild(const std::vector<std::wstring>& args, const std::wstring& program = L"") {
    const std::wstring exe = program.empty() ? ProgramPath() : program;
    // Any test name will do: the child leaves before the first test runs.
    std::wstring cmd = QuoteArg(exe) + L" --gtest_filter=*.* --ini-child";
    for (const auto& a : args) cmd += L" " + QuoteArg(a);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(L'\0');
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    const UniqueHandle thread(pi.hThread);
    return pi.hProcess;
}

// The child's exit code, or -1 when it could not be started or did not end within 60 s.
inline int WaitChild(HANDLE child) {
    const UniqueHandle process(child);
    if (!process) return -1;
    const HANDLE h = process.get();
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(h, 60000) != WAIT_OBJECT_0) TerminateProcess(h, 99);
    GetExitCodeProcess(h, &code);
    return static_cast<int>(code);
}

// Now and then, on a busy machine, Wine starts nothing, or ends the new process with -1 before
// a line of ours runs; no child of ours answers -1, so such a start is made once more (and told
// of on standard error).
inline int RunChild(const std::vector<std::wstring>& args, const std::wstring& program = L"") {
    const int code = WaitChild(StartChild(args, program));
    if (code != -1) return code;
    fwprintf(stderr, L"the child did not run (exit code -1): started again\n");
    Sleep(200);
    return WaitChild(StartChild(args, program));
}

// A text file written as UTF-16LE without mark, for results a child hands back.
inline void WriteResult(const std::wstring& file, const std::wstring& text) {
    std::vector<BYTE> b(reinterpret_cast<const BYTE*>(text.data()),
                        reinterpret_cast<const BYTE*>(text.data()) + text.size() * sizeof(wchar_t));
    ScratchDir::Write(file, b);
}
inline std::wstring ReadResult(const std::wstring& file) {
    std::vector<BYTE> b = ScratchDir::Read(file);
    if (b.size() == 2 && b[0] == 0xDE && b[1] == 0xAD) return L"<no result>";
    return std::wstring(reinterpret_cast<const wchar_t*>(b.data()), b.size() / 2);
}

}  // namespace initest
