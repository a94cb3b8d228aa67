// test-link: velcore variant_locks_flag
// The roll-back journal: every value written through it comes back exactly as it was (type and
// bytes in the registry, the text in an INI file, or missing) when the journal dies uncommitted,
// and stays as written when it was committed. Each test has its own scratch registry key below
// HKCU\Software\VelmoraTest and its own INI file in a scratch folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/AppCore.h"
#include "services/settings/Profile.h"
#include "services/journal/RollBack.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/RegStateSupport.h"

using namespace regstate;

namespace {

// An INI key's text, or "missing".
std::wstring IniState(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    wchar_t buf[4096];
    GetPrivateProfileStringW(section, key, L"\x01", buf, 4096, file.c_str());
    if (std::wstring(buf) != L"\x01") return L"text:" + std::wstring(buf);
    GetPrivateProfileStringW(section, key, L"\x02", buf, 4096, file.c_str());
    return std::wstring(buf) == L"\x02" ? kMissing : L"text:" + std::wstring(buf);
}

// Where the value under test lives.
enum class Store {
    Registry,    // a registry value written with PutDword / PutStr
    IniFile,     // a settings-store key in an INI file, written with WriteInt / WriteStr
    RegProfile,  // a settings-store key kept in the registry (application with a registry key)
};
enum class Kind { Int, Text };

struct Case {
    const char* name;
    Store store;
    Kind kind;
    bool exists;
    DWORD type;  // registry type of the earlier value (INI: REG_SZ)
    const wchar_t* text;
    DWORD dword;
};

const Case kCases[] = {
    // existed with a value of the type written
    {"RegIntOverDword", Store::Registry, Kind::Int, true, REG_DWORD, nullptr, 7},
    {"RegTextOverText", Store::Registry, Kind::Text, true, REG_SZ, L"old", 0},
    {"IniIntOverNumber", Store::IniFile, Kind::Int, true, REG_SZ, L"7", 0},
    {"IniTextOverText", Store::IniFile, Kind::Text, true, REG_SZ, L"old text", 0},
    {"ProfileIntOverDword", Store::RegProfile, Kind::Int, true, REG_DWORD, nullptr, 7},
    {"ProfileTextOverText", Store::RegProfile, Kind::Text, true, REG_SZ, L"old", 0},
    // existed empty
    {"RegIntOverEmptyText", Store::Registry, Kind::Int, true, REG_SZ, L"", 0},
    {"RegTextOverEmptyText", Store::Registry, Kind::Text, true, REG_SZ, L"", 0},
    {"IniIntOverEmpty", Store::IniFile, Kind::Int, true, REG_SZ, L"", 0},
    {"IniTextOverEmpty", Store::IniFile, Kind::Text, true, REG_SZ, L"", 0},
    {"ProfileTextOverEmptyText", Store::RegProfile, Kind::Text, true, REG_SZ, L"", 0},
    // existed with another type
    {"RegIntOverExpandText", Store::Registry, Kind::Int, true, REG_EXPAND_SZ, L"%TEMP%\\x", 0},
    {"RegTextOverExpandText", Store::Registry, Kind::Text, true, REG_EXPAND_SZ, L"%TEMP%\\x", 0},
    {"RegTextOverDword", Store::Registry, Kind::Text, true, REG_DWORD, nullptr, 9},
    {"IniIntOverWord", Store::IniFile, Kind::Int, true, REG_SZ, L"abc", 0},
    {"ProfileIntOverText", Store::RegProfile, Kind::Int, true, REG_SZ, L"12", 0},
    {"ProfileTextOverExpandText", Store::RegProfile, Kind::Text, true, REG_EXPAND_SZ, L"%TEMP%", 0},
    // missing
    {"RegIntMissing", Store::Registry, Kind::Int, false, 0, nullptr, 0},
    {"RegTextMissing", Store::Registry, Kind::Text, false, 0, nullptr, 0},
    {"IniIntMissing", Store::IniFile, Kind::Int, false, 0, nullptr, 0},
    {"IniTextMissing", Store::IniFile, Kind::Text, false, 0, nullptr, 0},
    {"ProfileIntMissing", Store::RegProfile, Kind::Int, false, 0, nullptr, 0},
    {"ProfileTextMissing", Store::RegProfile, Kind::Text, false, 0, nullptr, 0},
};

const wchar_t kSection[] = L"Sect";
const wchar_t kName[] = L"v";

class RollBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_base = L"Software\\VelmoraTest\\" + UniqueName(L"RollBack");
        m_appKey = L"VelmoraTest\\" + UniqueName(L"RollBackApp");
        m_profile = UniqueName(L"journal");
    }
    void TearDown() override {
        m_app.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, m_base.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + m_appKey).c_str());
    }

    // The journal's store name: an INI file in the scratch folder, or the registry profile name.
    // The value cache knows a registry store by its profile name alone, so every test has its own.
    std::wstring StoreName() const { return m_app ? m_profile : m_dir / L"journal"; }
    std::wstring IniFile() const { return m_dir / L"journal.ini"; }
    std::wstring ProfileKey() const {
        return L"Software\\" + m_appKey + L"\\" + m_profile + L"\\" + kSection;
    }

    void UseRegistryProfile() {
        m_app = std::make_unique<CWinApp>(L"RollBackTestApp");
        m_app->SetRegistryKey(m_appKey.c_str());
    }

    ScratchDir m_dir{L"rollback"};
    std::wstring m_base;
    std::wstring m_appKey;
    std::wstring m_profile;
    std::unique_ptr<CWinApp> m_app;
};

class RollBackTableTest : public RollBackTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        RollBackTest::SetUp();
        if (GetParam().store == Store::RegProfile) UseRegistryProfile();
    }

    std::wstring State() const {
        switch (GetParam().store) {
            case Store::Registry:
                return RegState(m_base, kName);
            case Store::IniFile:
                return IniState(IniFile(), kSection, kName);
            case Store::RegProfile:
                return RegState(ProfileKey(), kName);
        }
        return L"";
    }

    void SetEarlierValue() {
        const Case& c = GetParam();
        if (!c.exists) return;
        if (c.store == Store::IniFile) {
            // Made UTF-16 first, as the store keeps its files.
            ScratchDir::Write(IniFile(), std::vector<BYTE>{0xFF, 0xFE});
            ASSERT_TRUE(WritePrivateProfileStringW(kSection, kName, c.text, IniFile().c_str()));
            return;
        }
        const std::wstring key = c.store == Store::Registry ? m_base : ProfileKey();
        if (c.type == REG_DWORD)
            RegSetDword(key, kName, c.dword);
        else
            RegSetText(key, kName, c.type, c.text);
    }

    // Two writes: the journal must keep what was there before the first.
    void WriteTwice(RollBackP& journal) {
        const Case& c = GetParam();
        for (int round = 0; round < 2; ++round) {
            const int number = round ? 5678 : 1234;
            const wchar_t* text = round ? L"second" : L"first";
            BOOL ok = FALSE;
            if (c.store == Store::Registry)
                ok = c.kind == Kind::Int ? journal.PutDword(HKEY_CURRENT_USER, m_base.c_str(), kName, number)
                                         : journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, text);
            else
                ok = c.kind == Kind::Int ? journal.WriteInt(kSection, kName, number)
                                         : journal.WriteStr(kSection, kName, text);
            ASSERT_TRUE(ok);
        }
    }

    // What a store built now reads for the value: it must see the file or registry, not a copy
    // that the value cache kept from the journal's writes.
    std::wstring StoreRead() {
        Profile store(StoreName().c_str());
        if (GetParam().kind == Kind::Int) return std::to_wstring(store.ReadInt(kSection, kName, -99));
        return store.ReadStr(kSection, kName, L"<default>").str();
    }
};

TEST_P(RollBackTableTest, DestructionPutsBackExactlyWhatWasThere) {
    SetEarlierValue();
    const std::wstring before = State();
    ASSERT_EQ(GetParam().exists, before != kMissing) << before;
    const std::wstring readBefore = StoreRead();
    std::wstring written;
    {
        RollBackP journal(StoreName().c_str());
        WriteTwice(journal);
        written = State();
        EXPECT_NE(before, written);
        if (GetParam().store != Store::Registry) {
            EXPECT_NE(readBefore, StoreRead());
        }
    }
    EXPECT_EQ(before, State());
    if (GetParam().store != Store::Registry) {
        EXPECT_EQ(readBefore, StoreRead());
    }
}

TEST_P(RollBackTableTest, CommitKeepsTheWritesThroughDestruction) {
    SetEarlierValue();
    const std::wstring before = State();
    std::wstring written;
    {
        RollBackP journal(StoreName().c_str());
        WriteTwice(journal);
        written = State();
        EXPECT_TRUE(journal.Commit());
    }
    EXPECT_NE(before, written);
    EXPECT_EQ(written, State());
}

INSTANTIATE_TEST_SUITE_P(EarlierStates, RollBackTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RollBackTest, ValueCreatedForTheWriteIsDeletedButItsKeyStays) {
    const std::wstring key = m_base + L"\\made";
    {
        RollBackP journal(StoreName().c_str());
        ASSERT_TRUE(journal.PutStr(HKEY_CURRENT_USER, key.c_str(), kName, L"x"));
    }
    EXPECT_EQ(kMissing, RegState(key, kName));
    EXPECT_TRUE(RegKeyExists(key));
}

// One value reached through both journals, or under names that differ only in case (which the
// registry and INI files treat as one): every record of it must put back the same earlier state.
TEST_F(RollBackTest, ValueWrittenSeveralWaysComesBackAsBefore) {
    struct Sequence {
        const char* what;
        void (*write)(RollBackP&, const std::wstring& base);
        bool ini;
    };
    const Sequence sequences[] = {
        {"dword then text",
         [](RollBackP& j, const std::wstring& b) {
             j.PutDword(HKEY_CURRENT_USER, b.c_str(), L"v", 1);
             j.PutStr(HKEY_CURRENT_USER, b.c_str(), L"v", L"two");
         },
         false},
        {"text then dword",
         [](RollBackP& j, const std::wstring& b) {
             j.PutStr(HKEY_CURRENT_USER, b.c_str(), L"v", L"one");
             j.PutDword(HKEY_CURRENT_USER, b.c_str(), L"v", 2);
         },
         false},
        {"names differing in case",
         [](RollBackP& j, const std::wstring& b) {
             j.PutStr(HKEY_CURRENT_USER, b.c_str(), L"v", L"one");
             j.PutStr(HKEY_CURRENT_USER, b.c_str(), L"V", L"two");
         },
         false},
        {"store integer then text",
         [](RollBackP& j, const std::wstring&) {
             j.WriteInt(kSection, L"v", 1);
             j.WriteStr(kSection, L"v", L"two");
         },
         true},
        {"store sections differing in case",
         [](RollBackP& j, const std::wstring&) {
             j.WriteStr(kSection, L"v", L"one");
             j.WriteStr(L"SECT", L"v", L"two");
         },
         true},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        RegSetText(m_base, kName, REG_EXPAND_SZ, L"orig");
        ScratchDir::Write(IniFile(), std::vector<BYTE>{0xFF, 0xFE});
        WritePrivateProfileStringW(kSection, kName, L"orig", IniFile().c_str());
        const std::wstring before = s.ini ? IniState(IniFile(), kSection, kName) : RegState(m_base, kName);
        {
            RollBackP journal(StoreName().c_str());
            s.write(journal, m_base);
            EXPECT_NE(before, s.ini ? IniState(IniFile(), kSection, kName) : RegState(m_base, kName));
        }
        EXPECT_EQ(before, s.ini ? IniState(IniFile(), kSection, kName) : RegState(m_base, kName));
    }
}

// A store key named like the registry value of an earlier record is a value of its own.
TEST_F(RollBackTest, StoreAndRegistryRecordsNeverStandForEachOther) {
    for (bool registryFirst : {true, false}) {
        SCOPED_TRACE(registryFirst ? "registry first" : "store first");
        {
            RollBackP journal(StoreName().c_str());
            if (registryFirst) {
                ASSERT_TRUE(journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, L"reg"));
            }
            ASSERT_TRUE(journal.WriteStr(m_base.c_str(), kName, L"ini"));
            if (!registryFirst) {
                ASSERT_TRUE(journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, L"reg"));
            }
            EXPECT_EQ(L"text:ini", IniState(IniFile(), m_base.c_str(), kName));
        }
        EXPECT_EQ(kMissing, IniState(IniFile(), m_base.c_str(), kName));
        EXPECT_EQ(kMissing, RegState(m_base, kName));
    }
}

// The typed writes of both parts reach the journalling writes, so all their keys go back.
TEST_F(RollBackTest, TypedWritesAreUndoneWithAllTheirKeys) {
    WritePrivateProfileStringW(kSection, L"keep", L"1", IniFile().c_str());
    {
        RollBackP journal(StoreName().c_str());
        journal.WriteRect(kSection, L"r", CRect(1, 2, 3, 4));
        journal.WriteI64(kSection, L"i", 0x123456789LL);
        journal.WriteDouble(kSection, L"d", 2.5);
        journal.WritePoint(kSection, L"p", POINT{5, 6});
        journal.PutI64(HKEY_CURRENT_USER, m_base.c_str(), L"i", 0x100000002LL);
        journal.PutRect(HKEY_CURRENT_USER, m_base.c_str(), L"r", RECT{1, 2, 3, 4});
        journal.PutDouble(HKEY_CURRENT_USER, m_base.c_str(), L"d", 1.5);
        journal.PutPoint(HKEY_CURRENT_USER, m_base.c_str(), L"p", POINT{7, 8});
        EXPECT_EQ(L"text:1 2 3 4", IniState(IniFile(), kSection, L"r_LTRB"));
        EXPECT_EQ(L"type 4:01000000", RegState(m_base, L"i_H"));
    }
    wchar_t keys[4096] = {};
    GetPrivateProfileStringW(kSection, nullptr, L"", keys, 4096, IniFile().c_str());
    EXPECT_EQ(std::wstring(L"keep"), std::wstring(keys));
    DWORD values = 99;
    UniqueRegKey k;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, m_base.c_str(), 0, KEY_READ, k.put()));
    RegQueryInfoKeyW(k.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    k.reset();
    EXPECT_EQ(0u, values);
}

// After Commit or Undo the journal is empty, and the next write is a first write again.
TEST_F(RollBackTest, JournalStartsAgainAfterCommitAndUndo) {
    RegSetText(m_base, kName, REG_SZ, L"start");
    {
        RollBackP journal(StoreName().c_str());
        journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, L"a");
        EXPECT_TRUE(journal.Commit());
        journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, L"b");
        journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, L"c");
        EXPECT_TRUE(journal.Undo());
        EXPECT_EQ(SzState(L"a"), RegState(m_base, kName));
        journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, L"d");
        EXPECT_EQ(SzState(L"d"), RegState(m_base, kName));
    }
    EXPECT_EQ(SzState(L"a"), RegState(m_base, kName));
}

TEST_F(RollBackTest, DumpsListOldAndCurrentValues) {
    RegSetDword(m_base, L"d", 3);
    RegSetText(m_base, L"t", REG_SZ, L"old");
    RollBackP journal(StoreName().c_str());
    journal.PutDword(HKEY_CURRENT_USER, m_base.c_str(), L"d", 5);
    journal.WriteInt(kSection, L"k", -2);
    journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), L"t", L"new");
    journal.WriteStr(kSection, L"s", L"x");
    const CString b(m_base.c_str());
    EXPECT_EQ(b + L"\td\t3\t\u2192\t5\r\n" + L"Sect\tk\t\t\u2192\t4294967294\r\n\r\n",
              journal.DumpIntJournal());
    EXPECT_EQ(b + L"\tt\r\n\told\r\n\t\u2192\tnew\r\n\r\n" + L"Sect\ts\r\n\t\u2192\tx\r\n\r\n",
              journal.DumpStrJournal());
}

// The searches compare exactly, and a store search finds only store records.
TEST_F(RollBackTest, SearchesFindFirstRecordsByExactNames) {
    struct Peek : RollBackP {
        using RollBackP::RollBackP;
        RollBackJournal& Texts() { return m_textJournal; }
    };
    Peek journal(StoreName().c_str());
    journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, L"one");
    journal.PutStr(HKEY_CURRENT_USER, m_base.c_str(), kName, L"two");
    journal.WriteStr(kSection, kName, L"three");

    RollBack1 reg = journal.FindRecord(journal.Texts(), HKEY_CURRENT_USER, m_base.c_str(), kName);
    EXPECT_EQ(HKEY_CURRENT_USER, reg.GetRoot());
    EXPECT_EQ(CString(L"one"), reg.GetNewStr());
    EXPECT_EQ(0, reg.GetStrExisted());
    EXPECT_EQ(CString(L"three"), journal.FindProfileRecord(journal.Texts(), kSection, kName).GetNewStr());

    const RollBack1 misses[] = {
        journal.FindRecord(journal.Texts(), HKEY_CURRENT_USER, m_base.c_str(), L"V"),
        journal.FindRecord(journal.Texts(), HKEY_LOCAL_MACHINE, m_base.c_str(), kName),
        journal.FindProfileRecord(journal.Texts(), m_base.c_str(), kName),
    };
    for (RollBack1 miss : misses) {
        EXPECT_EQ(nullptr, miss.GetRoot());
        EXPECT_TRUE(miss.GetSection().IsEmpty());
        EXPECT_TRUE(miss.GetKey().IsEmpty());
        EXPECT_EQ(-1, miss.GetOldInt());
        EXPECT_EQ(-1, miss.GetNewInt());
        EXPECT_EQ(0, miss.GetIntExisted());
        EXPECT_EQ(0, miss.GetStrExisted());
    }
}

}  // namespace
