// The server's identity and its registration table: the class id's text and GUID agree, the
// table differs between the two writers only by "ThreadingModel", and the probe reads back
// exactly what was written below the class key.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>

#include "services/registry/RegAccess.h"
#include "services/registry/ServerClass.h"

TEST(ServerClass, TheClassIdTextNamesTheGuid) {
    wchar_t text[64] = L"";
    ASSERT_GT(StringFromGUID2(CLSID_Parvelle, text, 64), 0);
    EXPECT_STREQ(kParvelleClassId, text);
}

TEST(ServerClass, OnlyTheApartmentFormNamesAThreadingModel) {
    const auto plain = ServerClassValues(L"C:\\x\\Parvexon.dll", false);
    const auto apartment = ServerClassValues(L"C:\\x\\Parvexon.dll", true);
    ASSERT_EQ(plain.size() + 1, apartment.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].key, apartment[i].key);
        EXPECT_EQ(plain[i].text, apartment[i].text);
        EXPECT_EQ(nullptr, plain[i].name) << plain[i].key;
    }
    const auto& model = apartment.back();
    EXPECT_EQ(std::wstring(L"CLSID\\") + kParvelleClassId + L"\\InprocServer32", model.key);
    ASSERT_NE(nullptr, model.name);
    EXPECT_STREQ(L"ThreadingModel", model.name);
    EXPECT_EQ(L"Apartment", model.text);
}

TEST(ServerClass, TheProbeReadsTheClassKeyExactlyAndNotTheProgIdKey) {
    // A classes root of its own below HKCU, so that nothing else of the prefix is touched.
    const std::wstring classes = L"Software\\VelTests\\ServerClassProbe";
    const std::wstring dll = L"C:\\x\\Parvexon.dll";
    RegDeleteTreeW(HKEY_CURRENT_USER, classes.c_str());
    RegAccess reg;
    EXPECT_FALSE(ProbeServerClass(reg, HKEY_CURRENT_USER, classes.c_str(), dll, true));
    EXPECT_EQ(L"", ReadServerClassDll(reg, HKEY_CURRENT_USER, classes.c_str()));

    ASSERT_TRUE(WriteServerClass(HKEY_CURRENT_USER, classes.c_str(), dll, true));
    EXPECT_TRUE(ProbeServerClass(reg, HKEY_CURRENT_USER, (classes + L"\\").c_str(), dll, true));
    EXPECT_EQ(dll, ReadServerClassDll(reg, HKEY_CURRENT_USER, classes.c_str()));
    EXPECT_FALSE(ProbeServerClass(reg, HKEY_CURRENT_USER, classes.c_str(), L"C:\\X\\PARVEXON.DLL", true));

    // The ProgID key is written with the class, but a registration is judged by its class key.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, (classes + L"\\" + kParvelleProgId).c_str()));
    EXPECT_TRUE(ProbeServerClass(reg, HKEY_CURRENT_USER, classes.c_str(), dll, true));
    // Without "ThreadingModel" only the plain form is there.
    const std::wstring server = classes + L"\\CLSID\\" + kParvelleClassId + L"\\InprocServer32";
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyValueW(HKEY_CURRENT_USER, server.c_str(), L"ThreadingModel"));
    EXPECT_FALSE(ProbeServerClass(reg, HKEY_CURRENT_USER, classes.c_str(), dll, true));
    EXPECT_TRUE(ProbeServerClass(reg, HKEY_CURRENT_USER, classes.c_str(), dll, false));
    RegDeleteTreeW(HKEY_CURRENT_USER, classes.c_str());
}
