// The shell client resolves handlers the way the shell does and reports what it cannot reach.
// test-serial
// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "services/journal/ExtLists.h"
#include "tests/support/HostRun.h"

namespace {

std::wstring ReadDefault(const std::wstring& subkey, const wchar_t* name = nullptr) {
    wchar_t buf[1024] = L"";
    DWORD size = sizeof(buf) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + subkey).c_str(), name, RRF_RT_REG_SZ,
                     nullptr, buf, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buf;
}

std::wstring Scratch(const wchar_t* name) {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    return std::wstring(tmp) + name + std::to_wstring(GetCurrentProcessId());
}

// Runs the client with `args` and answers its exit code (or -1 when it could not run).
int RunHost(const std::wstring& args) {
    return hostrun::RunToEnd(args, Scratch(L"shellhost_out_") + L".txt").code;
}

}  // namespace

TEST(ShellHost, RegisterWritesTheClassAndBothHandlerKeys) {
    std::wstring dll = Scratch(L"fake_ext_dll_") + L".dll";
    UniqueFile f(CreateFileW(dll.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, f.get());
    f.reset();
    std::wstring ext = L"vtsh" + std::to_wstring(GetCurrentProcessId());

    ASSERT_EQ(0, RunHost(L"register \"" + dll + L"\" " + ext));
    const std::wstring cls = std::wstring(L"CLSID\\") + kParvelleClassId;
    EXPECT_EQ(L"Parv.Elle", ReadDefault(L"Parv.Elle"));
    EXPECT_EQ(kParvelleClassId, ReadDefault(L"Parv.Elle\\CLSID"));
    EXPECT_EQ(L"Parv.Elle", ReadDefault(cls));
    EXPECT_EQ(dll, ReadDefault(cls + L"\\InProcServer32"));
    EXPECT_EQ(L"Apartment", ReadDefault(cls + L"\\InProcServer32", L"ThreadingModel"));
    EXPECT_EQ(L"Parv.Elle", ReadDefault(cls + L"\\ProgID"));
    EXPECT_EQ(kParvelleClassId,
              ReadDefault(L"." + ext + L"\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}"));
    EXPECT_EQ(kParvelleClassId,
              ReadDefault(L"." + ext + L"\\ShellEx\\{00021500-0000-0000-C000-000000000046}"));

    // The handler resolves, but the "DLL" is no module: a clear failure, not a crash.
    std::wstring doc = Scratch(L"doc_") + L"." + ext;
    f.reset(CreateFileW(doc.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    f.reset();
    EXPECT_EQ(3, RunHost(L"thumb \"" + doc + L"\""));
    EXPECT_EQ(3, RunHost(L"tip \"" + doc + L"\""));

    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\." + ext).c_str());
    DeleteFileW(doc.c_str());
    DeleteFileW(dll.c_str());
}

TEST(ShellHost, FilesWithoutHandlerAndBadArgumentsFailClearly) {
    EXPECT_EQ(2, RunHost(L"thumb C:\\nowhere\\file.vtnohandler"));
    EXPECT_EQ(2, RunHost(L"tip C:\\nowhere\\file.vtnohandler"));
    EXPECT_EQ(1, RunHost(L"thumb"));
    EXPECT_EQ(1, RunHost(L"frobnicate"));
    // A refused extension name writes nothing and fails.
    std::wstring dll = Scratch(L"fake_ext_dll2_") + L".dll";
    UniqueFile f(CreateFileW(dll.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    f.reset();
    EXPECT_EQ(4, RunHost(L"register \"" + dll + L"\" ..\\evil"));
    DeleteFileW(dll.c_str());
}
