// test-link: velcore variant_locks_flag
// Writes that an INI file would take for lines of their own: a section, key or text holding CR or
// LF, a section holding ']' or a key holding '='. The settings store, the INI store and the
// journal refuse them with one logged line and leave the file's bytes as they were, also through
// the journal's undo; texts escaped by the store's escapers are written as they are.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Escape.h"
#include "services/settings/Profile.h"
#include "services/settings/ProfileINI.h"
#include "services/journal/RollBack.h"
#include "tests/services/LogFiles.h"
#include "tests/support/ScratchDir.h"

namespace {

// The file's text for a key, asked past the stores.
std::wstring RawIni(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    wchar_t buf[1024] = {};
    const DWORD n = GetPrivateProfileStringW(section, key, L"", buf, 1024, file.c_str());
    return std::wstring(buf, n);
}

struct Hostile {
    const char* what;
    // The section, key and text of the write, built around a mark that the log line shows.
    std::function<void(const std::wstring& mark, std::wstring& section, std::wstring& key,
                       std::wstring& text)>
        build;
    bool textOnly;  // the fault is in the text: integer writes cannot carry it
};

std::vector<Hostile> Cases() {
    return {
        {"CR LF in the text",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = L"S", k = L"new", t = m + L"\r\n[evil]\r\nk=v";
         },
         true},
        {"lone LF in the text",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = L"S", k = L"new", t = m + L"\n[evil]";
         },
         true},
        {"lone CR in the text",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = L"S", k = L"new", t = m + L"\rk=v";
         },
         true},
        {"CR LF in the key",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = L"S", k = m + L"\r\n[evil]\r\nx", t = L"v";
         },
         false},
        {"LF in the key",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = L"S", k = m + L"\nx", t = L"v";
         },
         false},
        {"'=' in the key",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = L"S", k = m + L"=x", t = L"v";
         },
         false},
        {"CR LF in the section",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = m + L"]\r\n[evil", k = L"k", t = L"v";
         },
         false},
        {"']' in the section",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = m + L"]x", k = L"k", t = L"v";
         },
         false},
        {"lone CR in the section",
         [](const std::wstring& m, std::wstring& s, std::wstring& k, std::wstring& t) {
             s = m + L"\rk=v", k = L"k", t = L"v";
         },
         false},
    };
}

// Each writer: a store or journal on the file, the writes to try, and (for the journal) its undo.
class SettingsLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A file that holds a value already, so that a stray line would show in its bytes.
        ScratchDir::Write(File(), std::vector<BYTE>{0xFF, 0xFE});
        ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"k", L"before", File().c_str()));
    }

    std::wstring Base() const { return m_dir / L"lines"; }
    std::wstring File() const { return Base() + L".ini"; }

    // Tries every hostile case with the write; each must be refused with one logged line and
    // leave the file's bytes alone.
    void ExpectRefused(const char* writer, const std::function<BOOL(LPCWSTR, LPCWSTR, LPCWSTR)>& write,
                       bool integer) {
        const std::vector<BYTE> before = ScratchDir::Read(File());
        for (const Hostile& c : Cases()) {
            if (integer && c.textOnly) continue;
            SCOPED_TRACE(std::string(writer) + ": " + c.what);
            const std::wstring hour = logfiles::HourFileName();
            const std::wstring mark = logfiles::UniqueMark(L"line");
            std::wstring section, key, text;
            c.build(mark, section, key, text);
            EXPECT_FALSE(write(section.c_str(), key.c_str(), text.c_str()));
            EXPECT_EQ(before, ScratchDir::Read(File()));
            EXPECT_EQ(1u, logfiles::LinesWith(mark, {hour, logfiles::HourFileName()}).size());
        }
    }

    ScratchDir m_dir{L"lines"};
};

}  // namespace

TEST_F(SettingsLinesTest, TheStoreRefusesThem) {
    Profile store(Base().c_str());
    ASSERT_EQ(File(), store.GetFileName().str());
    ExpectRefused(
        "WriteStr", [&](LPCWSTR s, LPCWSTR k, LPCWSTR t) { return store.WriteStr(s, k, t); }, false);
    ExpectRefused(
        "PutStr", [&](LPCWSTR s, LPCWSTR k, LPCWSTR t) { return store.PutStr(s, k, t); }, false);
    ExpectRefused(
        "WriteStrIfAbsent", [&](LPCWSTR s, LPCWSTR k, LPCWSTR t) { return store.WriteStrIfAbsent(s, k, t); },
        false);
    ExpectRefused(
        "WriteInt", [&](LPCWSTR s, LPCWSTR k, LPCWSTR) { return store.WriteInt(s, k, 1); }, true);
    ExpectRefused(
        "PutInt", [&](LPCWSTR s, LPCWSTR k, LPCWSTR) { return store.PutInt(s, k, 1); }, true);
    ExpectRefused(
        "delete", [&](LPCWSTR s, LPCWSTR k, LPCWSTR) { return store.WriteStr(s, k, nullptr); }, true);
    EXPECT_EQ(L"before", store.ReadStr(L"S", L"k", L"").str());
}

TEST_F(SettingsLinesTest, TheIniStoreRefusesThemWithoutStamping) {
    ProfileINI store(File().c_str());
    ASSERT_EQ(File(), store.GetFileName().str());
    ExpectRefused(
        "WriteStr", [&](LPCWSTR s, LPCWSTR k, LPCWSTR t) { return store.WriteStr(s, k, t); }, false);
    ExpectRefused(
        "WriteInt", [&](LPCWSTR s, LPCWSTR k, LPCWSTR) { return store.WriteInt(s, k, 1); }, true);
    ExpectRefused(
        "PutStr", [&](LPCWSTR s, LPCWSTR k, LPCWSTR t) { return store.PutStr(s, k, t); }, false);
}

TEST_F(SettingsLinesTest, TheJournalRefusesThemAndItsUndoLeavesTheFileAlone) {
    {
        RollBackP journal(Base().c_str());
        ASSERT_EQ(File(), journal.GetFileName().str());
        ExpectRefused(
            "WriteStr", [&](LPCWSTR s, LPCWSTR k, LPCWSTR t) { return journal.WriteStr(s, k, t); }, false);
        ExpectRefused(
            "WriteInt", [&](LPCWSTR s, LPCWSTR k, LPCWSTR) { return journal.WriteInt(s, k, 1); }, true);
        const std::vector<BYTE> before = ScratchDir::Read(File());
        EXPECT_TRUE(journal.Undo());
        EXPECT_EQ(before, ScratchDir::Read(File()));
        ExpectRefused(
            "WriteStr again", [&](LPCWSTR s, LPCWSTR k, LPCWSTR t) { return journal.WriteStr(s, k, t); },
            false);
    }
    // Destroyed uncommitted: nothing to put back either.
    EXPECT_EQ(L"before", RawIni(File(), L"S", L"k"));
}

TEST_F(SettingsLinesTest, EscapedTextsAreWrittenAsTheyAre) {
    // What the list writers store: their line breaks written as "\r" and "\n".
    const CString escaped = EscapeText(L"csv\r\ntsv\r\n");
    const std::wstring want = L"csv\\r\\ntsv\\r\\n";
    ASSERT_EQ(want, escaped.str());
    {
        Profile store(Base().c_str());
        EXPECT_TRUE(store.WriteStr(L"DocIB", L"File_C_SV_Ext", escaped));
    }
    {
        RollBackP journal(Base().c_str());
        EXPECT_TRUE(journal.WriteStr(L"DocIB", L"File_Text_Ext", escaped));
        journal.Commit();
    }
    {
        ProfileINI store(File().c_str());
        EXPECT_TRUE(store.WriteStr(L"DocIB", L"File_ShellExt", escaped));
    }
    for (const wchar_t* key : {L"File_C_SV_Ext", L"File_Text_Ext", L"File_ShellExt"})
        EXPECT_EQ(want, RawIni(File(), L"DocIB", key)) << key;
}
