// The server's identity and its registration table: the class id's text and GUID agree, and the
// table differs between the two writers only by "ThreadingModel".
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>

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
