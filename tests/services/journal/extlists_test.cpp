// test-link: velcore variant_locks_flag
// test-serial
// The extension lists of the product store and the per-extension handler keys. The lists are read
// from a scratch settings folder that "IniFullBase" points the product at (restored afterwards),
// so these tests run alone. The handler keys are the real ones below HKCU\Software\Classes, for
// extensions made up per test and removed again.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/Escape.h"
#include "services/journal/ExtLists.h"
#include "services/journal/RollBack.h"
#include "tests/support/IniTestSupport.h"
#include "tests/support/RegStateSupport.h"

using regstate::RegKeyExists;
using regstate::RegSetText;
using regstate::RegState;
using regstate::SzState;

namespace {

const wchar_t kOurs[] = L"{E5DF01A5-DA8F-4398-A99D-94A04B04CA2F}";
const wchar_t kOursLower[] = L"{e5df01a5-da8f-4398-a99d-94a04b04ca2f}";
const wchar_t kOther[] = L"{11111111-2222-3333-4444-555555555555}";
const wchar_t kThumbnailId[] = L"{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";
const wchar_t kInfoTipId[] = L"{00021500-0000-0000-C000-000000000046}";

// ---- the lists ---------------------------------------------------------------------------

struct Lists {
    std::wstring shell, text, csv;
};

const Lists kDefaults = {L"tga\r\nstl\r\n", L"txt\r\nini\r\n", L"csv\r\ntsv\r\nssv\r\n"};

Lists ReadLists() { return {GetShellExtList().str(), GetTextExtList().str(), GetCsvExtList().str()}; }

void ExpectLists(const Lists& want, const Lists& got) {
    EXPECT_EQ(want.shell, got.shell);
    EXPECT_EQ(want.text, got.text);
    EXPECT_EQ(want.csv, got.csv);
}

// The product store's file in the scratch folder, UTF-16 as the store keeps it, holding the
// given lines of section "DocIB" (key, stored text); null text: the key is absent.
void WriteStore(const std::wstring& file,
                const std::vector<std::pair<const wchar_t*, const wchar_t*>>& keys) {
    ScratchDir::Write(file, std::vector<BYTE>{0xFF, 0xFE});
    WritePrivateProfileStringW(L"Other", L"x", L"1", file.c_str());
    for (const auto& [key, text] : keys)
        if (text) WritePrivateProfileStringW(L"DocIB", key, text, file.c_str());
}

TEST(ExtensionListsTest, ReadersTakeDefaultsWhereTheStoreHasNoList) {
    initest::SettingsFolderOverride folder(L"extlists");
    const std::wstring file = folder / L"Velmora.ini";
    SCOPED_TRACE("no file");
    ExpectLists(kDefaults, ReadLists());
    SCOPED_TRACE("no section DocIB");
    WriteStore(file, {});
    ExpectLists(kDefaults, ReadLists());
}

TEST(ExtensionListsTest, ReadersUnescapeTheStoredLists) {
    struct Case {
        const char* what;
        const wchar_t* shell;  // stored texts (null: key absent)
        const wchar_t* text;
        const wchar_t* csv;
        Lists want;
    };
    const Case cases[] = {
        {"empty values are empty lists, not defaults", L"", L"", L"", {L"", L"", L""}},
        {"escaped CR LF",
         L"emf\\r\\nwmf\\r\\n",
         L"md\\r\\nlog\\r\\n",
         L"tab\\r\\n",
         {L"emf\r\nwmf\r\n", L"md\r\nlog\r\n", L"tab\r\n"}},
        {"no escapes", L"emf", L"md", L"tab", {L"emf", L"md", L"tab"}},
        {"one key set, the others absent",
         nullptr,
         L"md\\r\\n",
         nullptr,
         {kDefaults.shell, L"md\r\n", kDefaults.csv}},
        // The other-kinds list is read with the std::wstring unescaper, which knows "\x5c".
        {"the backslash of the std::wstring escaper",
         L"a\\x5cb\\r\\n",
         nullptr,
         nullptr,
         {L"a\\b\r\n", kDefaults.text, kDefaults.csv}},
    };
    initest::SettingsFolderOverride folder(L"extlists");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStore(folder / L"Velmora.ini",
                   {{L"File_ShellExt", c.shell}, {L"File_Text_Ext", c.text}, {L"File_C_SV_Ext", c.csv}});
        ExpectLists(c.want, ReadLists());
    }
}

// The text and CSV lists keep to the CString pair: "\x5c" is not one of its escapes.
TEST(ExtensionListsTest, TextAndCsvListsUseTheCStringUnescaper) {
    initest::SettingsFolderOverride folder(L"extlists");
    const wchar_t stored[] = L"a\\x5cb";
    WriteStore(folder / L"Velmora.ini", {{L"File_Text_Ext", stored}, {L"File_C_SV_Ext", stored}});
    const std::wstring cpair = UnescapeText(stored).str();
    ASSERT_NE(UnescapeTextWS(stored), cpair);
    EXPECT_EQ(cpair, GetTextExtList().str());
    EXPECT_EQ(cpair, GetCsvExtList().str());
}

// Every call reads the file afresh: another program's change shows at once.
TEST(ExtensionListsTest, EveryReadSeesTheFileAsItIsNow) {
    initest::SettingsFolderOverride folder(L"extlists");
    const std::wstring file = folder / L"Velmora.ini";
    WriteStore(file, {{L"File_Text_Ext", L"md\\r\\n"}});
    EXPECT_EQ(L"md\r\n", GetTextExtList().str());
    WritePrivateProfileStringW(L"DocIB", L"File_Text_Ext", L"log\\r\\n", file.c_str());
    EXPECT_EQ(L"log\r\n", GetTextExtList().str());
}

// ---- the handler keys --------------------------------------------------------------------

// A journal whose records can be counted.
class CountedJournal : public RollBackP {
public:
    CountedJournal() : RollBackP(L"") {}
    INT_PTR Records() const { return m_intJournal.GetSize() + m_textJournal.GetSize(); }
};

// The default value of a handler key before a test.
struct Held {
    enum Kind { Missing, Text, ExpandText } kind;
    const wchar_t* text;
};
const Held kNoKey = {Held::Missing, nullptr};
Held Sz(const wchar_t* t) { return {Held::Text, t}; }

class HandlerKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        m_ext = L"vtst" + std::to_wstring(GetCurrentProcessId()) + L"x" + std::to_wstring(++serial);
        Forget();
    }
    void TearDown() override { Forget(); }
    void Forget() { RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\." + m_ext).c_str()); }

    std::wstring Key(const wchar_t* handler) const {
        return L"Software\\Classes\\." + m_ext + L"\\ShellEx\\" + handler;
    }
    void Hold(const wchar_t* handler, const Held& held) {
        if (held.kind == Held::Missing) return;
        RegSetText(Key(handler), L"", held.kind == Held::Text ? REG_SZ : REG_EXPAND_SZ, held.text);
    }
    void Prepare(const Held& thumbnail, const Held& infoTip) {
        Forget();
        Hold(kThumbnailId, thumbnail);
        Hold(kInfoTipId, infoTip);
    }
    // Both default values, exactly.
    std::wstring State() const {
        return RegState(Key(kThumbnailId), nullptr) + L" / " + RegState(Key(kInfoTipId), nullptr);
    }

    std::wstring m_ext;
};

TEST_F(HandlerKeysTest, ProbeTellsNoneOursOrAnother) {
    struct Case {
        const char* what;
        Held thumbnail, infoTip;
        int state;
    };
    const Case cases[] = {
        {"no keys", kNoKey, kNoKey, 0},
        {"both empty", Sz(L""), Sz(L""), 0},
        {"our id of another type reads as empty", {Held::ExpandText, kOurs}, kNoKey, 0},
        {"ours in the info-tip key only", kNoKey, Sz(kOurs), 1},
        {"ours in the thumbnail key beside another", Sz(kOurs), Sz(kOther), 1},
        {"ours in the info-tip key beside another", Sz(kOther), Sz(kOurs), 1},
        {"our id in lower case", Sz(kOursLower), kNoKey, 2},
        {"our id with a trailing blank", Sz(L"{E5DF01A5-DA8F-4398-A99D-94A04B04CA2F} "), kNoKey, 2},
        {"another id and an empty text", Sz(kOther), Sz(L""), 2},
        {"another id in the info-tip key only", kNoKey, Sz(kOther), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.thumbnail, c.infoTip);
        const std::wstring before = State();
        {
            CountedJournal journal;
            EXPECT_EQ(c.state, ProbeExtensionHandlers(journal, m_ext.c_str()));
            EXPECT_EQ(0, journal.Records());
        }
        EXPECT_EQ(before, State());
    }
}

TEST_F(HandlerKeysTest, WriterSetsOrClearsAndItsJournalUndoesOrKeeps) {
    struct Case {
        const char* what;
        Held thumbnail, infoTip;
        BOOL on;
        BOOL result;
        const wchar_t* thumbnailAfter;  // null: as before
        const wchar_t* infoTipAfter;
    };
    const Case cases[] = {
        {"on, no keys", kNoKey, kNoKey, TRUE, TRUE, kOurs, kOurs},
        {"on over another handler", Sz(kOther), {Held::ExpandText, L"%x%"}, TRUE, TRUE, kOurs, kOurs},
        {"on over ours", Sz(kOurs), Sz(kOurs), TRUE, TRUE, kOurs, kOurs},
        {"off over ours", Sz(kOurs), Sz(kOurs), FALSE, TRUE, L"", L""},
        {"off, ours beside another", Sz(kOurs), Sz(kOther), FALSE, TRUE, L"", L""},
        {"off, the info-tip key alone never decides", Sz(kOther), Sz(kOurs), FALSE, FALSE, nullptr, nullptr},
        {"off, ours only in the info-tip key", kNoKey, Sz(kOurs), FALSE, FALSE, nullptr, nullptr},
        {"off, our id in lower case", Sz(kOursLower), kNoKey, FALSE, FALSE, nullptr, nullptr},
        {"off, no keys", kNoKey, kNoKey, FALSE, FALSE, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare(c.thumbnail, c.infoTip);
        const std::wstring before = State();
        const std::wstring after =
            c.thumbnailAfter ? SzState(c.thumbnailAfter) + L" / " + SzState(c.infoTipAfter) : before;
        {
            CountedJournal journal;
            EXPECT_EQ(c.result, SetExtensionHandlers(journal, c.on, m_ext.c_str()));
            EXPECT_EQ(after, State());
            if (!c.result) {
                EXPECT_EQ(0, journal.Records());
            }
        }
        EXPECT_EQ(before, State()) << "undone by the journal's end";
        {
            CountedJournal journal;
            SetExtensionHandlers(journal, c.on, m_ext.c_str());
            journal.Commit();
        }
        EXPECT_EQ(after, State()) << "kept after commit";
    }
}

// Two registrations under one journal: its end goes back to the state before both.
TEST_F(HandlerKeysTest, WritingTwiceUndoesToTheStateBeforeTheFirst) {
    Prepare(Sz(L""), {Held::ExpandText, kOther});
    const std::wstring before = State();
    {
        CountedJournal journal;
        EXPECT_TRUE(SetExtensionHandlers(journal, TRUE, m_ext.c_str()));
        EXPECT_TRUE(SetExtensionHandlers(journal, FALSE, m_ext.c_str()));
        EXPECT_TRUE(SetExtensionHandlers(journal, TRUE, m_ext.c_str()));
        EXPECT_EQ(SzState(kOurs) + L" / " + SzState(kOurs), State());
    }
    EXPECT_EQ(before, State());
}

// A name that is no plain extension would address another key (or, when empty, claim every file
// without extension): nothing is written for it.
TEST_F(HandlerKeysTest, WriterRefusesNamesThatAreNoPlainExtension) {
    const std::wstring sep = m_ext + L"\\inner";
    const std::wstring slash = m_ext + L"/inner";
    const std::wstring colon = m_ext + L":s";
    const std::wstring dots = m_ext + L"..x";
    const std::wstring up = L"..\\" + m_ext;
    // Dots alone: "." would make the key "..".
    const wchar_t* names[] = {nullptr,      L"",        sep.c_str(), slash.c_str(), colon.c_str(),
                              dots.c_str(), up.c_str(), L"..",       L".",          L"..."};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(name ? std::string(name, name + wcslen(name)) : std::string("(null)"));
        for (BOOL on : {TRUE, FALSE}) {
            CountedJournal journal;
            EXPECT_FALSE(SetExtensionHandlers(journal, on, name));
            EXPECT_EQ(0, journal.Records());
        }
    }
    EXPECT_FALSE(RegKeyExists(L"Software\\Classes\\." + m_ext));
    EXPECT_FALSE(RegKeyExists(L"Software\\Classes\\..\\ShellEx"));
}

// A registry write that fails is reported: a volatile key cannot hold the lasting ShellEx key.
TEST_F(HandlerKeysTest, WriterReportsAFailedWrite) {
    UniqueRegKey k;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_CURRENT_USER, (L"Software\\Classes\\." + m_ext).c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, k.put(), nullptr));
    k.reset();
    CountedJournal journal;
    EXPECT_FALSE(SetExtensionHandlers(journal, TRUE, m_ext.c_str()));
    EXPECT_FALSE(RegKeyExists(Key(kThumbnailId)));
    EXPECT_FALSE(journal.GetErrorText().IsEmpty());
}

}  // namespace
