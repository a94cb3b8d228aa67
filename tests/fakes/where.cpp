// A stand-in for the System folder's where.exe (Wine's prints nothing): the first of the current
// folder and the PATH folders that holds the name, as it is or with an extension of PATHEXT, is
// printed as a line; otherwise a note on the error stream and exit code 1. With
// VEL_FAKE_WHERE_LOG set, every run appends its command line to that file, so a test can count
// the runs.
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"

namespace {

std::wstring Env(const wchar_t* name) {
    std::vector<wchar_t> buf(32768);
    const DWORD n = GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
    return n && n < buf.size() ? std::wstring(buf.data(), n) : std::wstring();
}

std::vector<std::wstring> Split(const std::wstring& text) {
    std::vector<std::wstring> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L';', start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void Put(DWORD which, const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                        nullptr);
    DWORD put = 0;
    WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

bool IsFile(const std::wstring& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring log = Env(L"VEL_FAKE_WHERE_LOG");
    if (!log.empty()) {
        UniqueFile file(CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, 0, nullptr));
        if (file) {
            const std::wstring line = std::wstring(GetCommandLineW()) + L"\n";
            DWORD put = 0;
            WriteFile(file.get(), line.c_str(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &put,
                      nullptr);
        }
    }
    if (argc < 2) return 2;
    const std::wstring name = argv[1];
    std::vector<std::wstring> folders{L"."};
    for (const std::wstring& f : Split(Env(L"PATH"))) folders.push_back(f);
    std::vector<std::wstring> exts{L""};
    std::wstring pathext = Env(L"PATHEXT");
    for (const std::wstring& e : Split(pathext.empty() ? L".COM;.EXE;.BAT;.CMD" : pathext)) exts.push_back(e);
    for (const std::wstring& folder : folders) {
        for (const std::wstring& ext : exts) {
            const std::wstring candidate = folder + L"\\" + name + ext;
            if (!IsFile(candidate)) continue;
            wchar_t full[MAX_PATH + 1] = {};
            GetFullPathNameW(candidate.c_str(), MAX_PATH, full, nullptr);
            Put(STD_OUTPUT_HANDLE, std::wstring(full) + L"\r\n");
            return 0;
        }
    }
    Put(STD_ERROR_HANDLE, L"INFO: Could not find files for the given pattern(s).\r\n");
    return 1;
}
