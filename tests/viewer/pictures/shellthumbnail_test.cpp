// test-serial
// test-link: velviewer variant_metafile_viewer variant_locks_flag
// test-timeout: 180
// The viewer as a client of the shell's thumbnail extractors: an extractor that answers only at
// 256 x 256 is asked at the caller's size and then down the size steps, and delivers on the fourth
// try; the extension itself, registered the same way, gives a picture of a CSV document. The
// classes are registered under HKEY_LOCAL_MACHINE\Software\Classes, where COM finds them here.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/HostRun.h"
#include "viewer/pictures/DImageS.h"
#include "viewer/pictures/DrawInRect.h"
#include "viewer/pictures/ShellPicture.h"
#include "tests/viewer/Canvas.h"

namespace {

const wchar_t kExtractorClass[] = L"{6F1C2A3B-8D4E-4F5A-9B6C-7D8E9F0A1B2C}";
const wchar_t kParvexonClass[] = L"{E5DF01A5-DA8F-4398-A99D-94A04B04CA2F}";
const wchar_t kExtractImageKey[] = L"\\ShellEx\\{BB2E617C-0920-11D1-9A0B-00C04FC2D6C1}";

void SetString(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    UniqueRegKey k;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, k.put(), nullptr),
        ERROR_SUCCESS)
        << "cannot write HKLM\\" << std::string(key.begin(), key.end());
    RegSetValueExW(k.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Registers dll as the class and the class as the thumbnail extractor of the extension; undone
// when the object dies.
class Registration {
public:
    Registration(const std::wstring& clsid, const std::wstring& dll, const std::wstring& ext)
        : m_clsidKey(L"Software\\Classes\\CLSID\\" + clsid), m_extKey(L"Software\\Classes\\" + ext) {
        SetString(m_clsidKey + L"\\InProcServer32", nullptr, dll);
        SetString(m_clsidKey + L"\\InProcServer32", L"ThreadingModel", L"Apartment");
        SetString(m_extKey + kExtractImageKey, nullptr, clsid);
    }
    ~Registration() {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_clsidKey.c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_extKey.c_str());
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    std::wstring m_clsidKey, m_extKey;
};

std::wstring TestsFolder() { return hostrun::BuildRoot() + L"\\tests"; }

using CallsFn = int(__stdcall*)(int*, DWORD*, int, BOOL);

class ShellThumbnail : public ::testing::Test {
protected:
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(ShellThumbnail, ExtractorThatAnswersOnlyAt256GetsTheFourthTry) {
    ScratchDir dir(L"shellthumb");
    const std::wstring doc = dir / L"picture.vxt";
    ScratchDir::Write(doc, std::string("anything"));
    Registration reg(kExtractorClass, TestsFolder() + L"\\test_extractor.dll", L".vxt");

    UniqueGdi<HBITMAP> bitmap(GetShellThumbnail(CString(doc), 100, 80));
    ASSERT_TRUE(bitmap) << "no thumbnail through the registered extractor";
    const SIZE size = GetBitmapSize(bitmap.get());
    EXPECT_EQ(size.cx, 256);
    EXPECT_EQ(size.cy, 256);

    HMODULE dll = GetModuleHandleW(L"test_extractor.dll");
    ASSERT_NE(dll, nullptr) << "the extractor was not loaded in-process";
    auto calls =
        reinterpret_cast<CallsFn>(reinterpret_cast<void*>(GetProcAddress(dll, "TestExtractorCalls")));
    ASSERT_NE(calls, nullptr);
    int sides[16] = {};
    DWORD flags[8] = {};
    ASSERT_EQ(calls(sides, flags, 8, TRUE), 4);
    const int expected[4][2] = {{100, 80}, {512, 512}, {384, 384}, {256, 256}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sides[2 * i], expected[i][0]) << "try " << i + 1;
        EXPECT_EQ(sides[2 * i + 1], expected[i][1]) << "try " << i + 1;
    }
    EXPECT_EQ(flags[0], static_cast<DWORD>(IEIFLAG_ORIGSIZE));
    // What the extractor left in the flags goes on to the next size.
    EXPECT_EQ(flags[1], static_cast<DWORD>(IEIFLAG_ORIGSIZE | IEIFLAG_CACHE));

    // The picture record keeps the thumbnail and draws it fitted.
    canvas::Canvas c(64, 64);
    DImageS record{CString(doc)};
    ASSERT_TRUE(record.Draw(c.dc(), RECT{0, 0, 64, 64}));
    EXPECT_NE(record.GetBitmap(), nullptr);
    EXPECT_EQ(record.GetIcon(), nullptr);
    EXPECT_EQ(c.At(32, 32), RGB(10, 200, 30));
    calls(nullptr, nullptr, 0, TRUE);
    ASSERT_TRUE(record.Draw(c.dc(), RECT{0, 0, 64, 64}));
    EXPECT_EQ(calls(nullptr, nullptr, 0, FALSE), 0) << "a drawn record does not ask the shell again";
}

TEST_F(ShellThumbnail, NothingWithoutExtractorOrForUnusablePaths) {
    ScratchDir dir(L"shellthumb");
    const std::wstring doc = dir / L"plain.vxu";
    ScratchDir::Write(doc, std::string("anything"));
    EXPECT_EQ(GetShellThumbnail(CString(doc), 64, 64), nullptr);
    EXPECT_EQ(GetShellThumbnail(CString(dir / L"missing.vxt"), 64, 64), nullptr);
    EXPECT_EQ(GetShellThumbnail(CString(L"no-folder.vxt"), 64, 64), nullptr);
    // A folder part beyond the shell's 260 characters is refused, not cut.
    EXPECT_EQ(GetShellThumbnail(CString(L"C:\\" + std::wstring(300, L'a') + L"\\x.vxt"), 64, 64), nullptr);
}

TEST_F(ShellThumbnail, TheExtensionRegisteredTheSameWayGivesAPicture) {
    ScratchDir dir(L"shellthumb");
    const std::wstring doc = dir / L"table.csv";
    ScratchDir::Write(doc, std::string("name,value\r\na,1\r\nb,2\r\n"));
    Registration reg(kParvexonClass, hostrun::DllPath(), L".csv");

    UniqueGdi<HBITMAP> bitmap(GetShellThumbnail(CString(doc), 120, 120));
    ASSERT_TRUE(bitmap) << "no thumbnail from the extension";
    const SIZE size = GetBitmapSize(bitmap.get());
    EXPECT_GT(size.cx, 0);
    EXPECT_GT(size.cy, 0);
    EXPECT_NE(GetModuleHandleW(L"Parvexon.dll"), nullptr);
}

}  // namespace
