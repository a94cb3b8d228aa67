// A stand-in for the System folder's fc.exe (Wine's prints nothing): writes "fc" and then each
// argument it received on a line of its own to the standard output, so a test sees exactly how
// the paths arrived. With VEL_FAKE_FC_LOG set, every run also appends its command line to that
// file.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

void Put(HANDLE to, const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                        nullptr);
    DWORD put = 0;
    WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

}  // namespace

int wmain() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring out = L"fc\r\n";
    for (int i = 1; argv && i < argc; ++i) out += std::wstring(argv[i]) + L"\r\n";
    if (argv) LocalFree(argv);
    Put(GetStdHandle(STD_OUTPUT_HANDLE), out);

    std::vector<wchar_t> log(32768);
    const DWORD n = GetEnvironmentVariableW(L"VEL_FAKE_FC_LOG", log.data(), static_cast<DWORD>(log.size()));
    if (n && n < log.size()) {
        HANDLE h = CreateFileW(log.data(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            Put(h, std::wstring(GetCommandLineW()) + L"\r\n");
            CloseHandle(h);
        }
    }
    return 1;  // fc's answer for "files differ"
}
