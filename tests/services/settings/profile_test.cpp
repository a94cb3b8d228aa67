// The settings store over INI files and over the registry: typed key forms, null arguments,
// write-if-absent, write-back, long values, the choice of the backing store, window placement.
// test-link: velcore variant_locks_kernel
// test-code-pages: both
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>

#include "classlib/AppCore.h"
#include "classlib/CWnd.h"
#include "services/settings/Profile.h"
#include "services/settings/ProfileCache.h"
#include "tests/support/ScratchDir.h"
#include "tests/services/settings/ProfileTestSupport.h"

using namespace profiletest;

namespace {

// ---- INI stores ------------------------------------------------------------------------------

class ProfileIniTest : public ::testing::Test {
protected:
    ScratchDir m_dir{L"profile"};
    FakeClockScope m_clock;
    // A store named by a full path without extension uses that path + ".ini".
    std::wstring Base(const wchar_t* name = L"store") const { return m_dir / name; }
    // The file a store named by Base(name) uses: the full path plus ".ini".
    std::wstring File(const wchar_t* name = L"store") const { return Base(name) + L".ini"; }
};

TEST_F(ProfileIniTest, NamedStoreUsesPathPlusIniEvenWhenItHasOne) {
    Profile plain(Base().c_str());
    EXPECT_EQ(File(), plain.GetFileName().str());
    // The ".ini" already on the name is kept, so the file becomes "a.ini.ini".
    Profile doubled((Base(L"a") + L".ini").c_str());
    EXPECT_EQ(File(L"a") + L".ini", doubled.GetFileName().str());
}

TEST_F(ProfileIniTest, NullSectionOrKeyReadsDefaultAndWritesNothing) {
    Profile p(Base().c_str());
    const RECT r{1, 2, 3, 4};
    const POINT pt{5, 6};
    // Pass 0 has a null section with key K; pass 1 has section S with a null key. In both, every
    // reader answers its default, and a null string default reads as empty.
    for (int which = 0; which < 2; ++which) {
        const wchar_t* s = which ? L"S" : nullptr;
        const wchar_t* k = which ? nullptr : L"K";
        SCOPED_TRACE(which ? "null key" : "null section");
        EXPECT_EQ(7, p.ReadInt(s, k, 7));
        EXPECT_EQ(L"d", p.ReadStr(s, k, L"d"));
        EXPECT_EQ(L"", p.ReadStr(s, k, nullptr));
        EXPECT_EQ(7, p.GetInt(s, k, 7));
        EXPECT_EQ(L"d", p.GetStr(s, k, L"d"));
        EXPECT_EQ(-9LL, p.ReadI64(s, k, -9));
        EXPECT_EQ(2.5, p.ReadDouble(s, k, 2.5));
        EXPECT_EQ(CRect(r), p.ReadRect(s, k, r));
        EXPECT_EQ(CPoint(pt), p.ReadPoint(s, k, pt));
        EXPECT_FALSE(p.WriteInt(s, k, 1));
        EXPECT_FALSE(p.WriteStr(s, k, L"x"));
        EXPECT_FALSE(p.PutInt(s, k, 1));
        EXPECT_FALSE(p.PutStr(s, k, L"x"));
        EXPECT_FALSE(p.WriteI64(s, k, 1));
        EXPECT_FALSE(p.WriteDouble(s, k, 1.0));
        EXPECT_FALSE(p.WriteRect(s, k, r));
        EXPECT_FALSE(p.WritePoint(s, k, pt));
        EXPECT_FALSE(p.WriteStrIfAbsent(s, k, L"x"));
        EXPECT_FALSE(p.WriteIntIfAbsent(s, k, 1));
    }
    // None of the writes above made the file.
    EXPECT_FALSE(ScratchDir::Exists(File()));
}

// One typed write, the texts it leaves under each key, and what the typed reader answers.
struct TypedCase {
    const char* name;
    std::function<BOOL(Profile&)> write;
    // For the registry, texts of REG_DWORD values are compared with a "dword:" prefix (see the
    // registry test).
    std::vector<std::pair<const wchar_t*, std::wstring>> stored;  // key, text (registry: dword:n)
    std::function<void(Profile&)> readBack;
};

// Worked values: 0x100000002 is 4294967298, with high half 1 and low half 2. In 0x3FFFFFFFF
// (17179869183) the low half 0xFFFFFFFF is stored signed as -1. For -2 both halves are signed:
// high -1, low -2. The double's plain key holds six decimals, so it reads back as 0.123457. Rect
// and point numbers are nine characters wide, with a sign taking one place.
std::vector<TypedCase> TypedCases() {
    const RECT rect{-5, 0, 100, 20};
    return {
        {"i64 across halves",
         [](Profile& p) { return p.WriteI64(L"T", L"K", 0x100000002LL); },
         {{L"K_I64_", L"4294967298"}, {L"K_H", L"1"}, {L"K_L", L"2"}},
         [](Profile& p) { EXPECT_EQ(0x100000002LL, p.ReadI64(L"T", L"K", 0)); }},
        {"i64 low half all ones",
         [](Profile& p) { return p.WriteI64(L"T", L"K", 0x3FFFFFFFFLL); },
         {{L"K_I64_", L"17179869183"}, {L"K_H", L"3"}, {L"K_L", L"-1"}},
         [](Profile& p) { EXPECT_EQ(0x3FFFFFFFFLL, p.ReadI64(L"T", L"K", 0)); }},
        {"i64 negative",
         [](Profile& p) { return p.WriteI64(L"T", L"K", -2); },
         {{L"K_I64_", L"-2"}, {L"K_H", L"-1"}, {L"K_L", L"-2"}},
         [](Profile& p) { EXPECT_EQ(-2LL, p.ReadI64(L"T", L"K", 0)); }},
        {"double",
         [](Profile& p) { return p.WriteDouble(L"T", L"K", 0.1234567); },
         {{L"K", L"0.123457"}},
         [](Profile& p) { EXPECT_EQ(0.123457, p.ReadDouble(L"T", L"K", 0)); }},
        {"rect",
         [rect](Profile& p) { return p.WriteRect(L"T", L"K", rect); },
         {{L"K", L"-00000005 000000000 000000100 000000020"}},
         [rect](Profile& p) { EXPECT_EQ(CRect(rect), p.ReadRect(L"T", L"K", CRect())); }},
        {"point",
         [](Profile& p) {
             // -7 becomes "-00000007" and 12345 becomes "000012345".
             return p.WritePoint(L"T", L"K", POINT{-7, 12345});
         },
         {{L"K", L"-00000007 000012345"}},
         [](Profile& p) { EXPECT_EQ(CPoint(-7, 12345), p.ReadPoint(L"T", L"K", CPoint())); }},
    };
}

TEST_F(ProfileIniTest, TypedWritesStoreBothFormsAndReadBackTheOlderOne) {
    for (const TypedCase& c : TypedCases()) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty folder and an empty cache, so no key or cached value of
        // an earlier case is seen.
        ScratchDir::RemoveTree(m_dir.path());
        CreateDirectoryW(m_dir.path().c_str(), nullptr);
        ProfileCache::FlushNow(0);
        Profile p(Base().c_str());
        EXPECT_TRUE(c.write(p));
        for (const auto& [key, text] : c.stored) EXPECT_EQ(text, RawIni(File(), L"T", key)) << key;
        // The first read may be answered from the cache that the write filled.
        c.readBack(p);
        // Read again from the file itself, not from values the writes left in the cache.
        ProfileCache::FlushNow(0);
        c.readBack(p);
    }
}

TEST_F(ProfileIniTest, TypedKeysHoldTheirOwnTexts) {
    Profile p(Base().c_str());
    ASSERT_TRUE(p.WriteDouble(L"T", L"D", 0.1234567));
    ASSERT_TRUE(p.WriteRect(L"T", L"R", CRect(-5, 0, 100, 20)));
    ASSERT_TRUE(p.WritePoint(L"T", L"P", CPoint(3, -4)));
    // Twenty significant digits that give the value back exactly.
    std::wstring flt = RawIni(File(), L"T", L"D_Flt_");
    // The 20-digit text parses back to exactly the written double.
    EXPECT_EQ(0.1234567, wcstod(flt.c_str(), nullptr));
    EXPECT_EQ(22u, flt.size()) << flt;  // "0." + 20 digits
    // The typed texts hold blanks, so they are written inside double quotes.
    std::wstring text = IniFileText(File());
    EXPECT_NE(std::wstring::npos, text.find(L"R_LTRB=\"-5 0 100 20\"")) << text;
    EXPECT_NE(std::wstring::npos, text.find(L"P_L_XY=\"3 -4\"")) << text;
    // The plain rect text has no quotes, although it holds blanks.
    EXPECT_NE(std::wstring::npos, text.find(L"R=-00000005 000000000 000000100 000000020")) << text;
}

// Texts are split at each single blank. Two blanks make an empty item, and an empty or non-numeric
// item reads as 0. Missing items are 0 and extra items are ignored. For example, "10  20 30 40"
// gives the items 10, "", 20, 30, so the rect is (10,0,20,30).
TEST_F(ProfileIniTest, OlderRectAndPointTextsAreSplitAtEveryBlank) {
    struct Case {
        const wchar_t* text;
        CRect rect;
        CPoint point;
    } cases[] = {
        {L"10 20", CRect(10, 20, 0, 0), CPoint(10, 20)},
        {L"10  20 30 40", CRect(10, 0, 20, 30), CPoint(10, 0)},
        {L"abc 7 x9 -3", CRect(0, 7, 0, -3), CPoint(0, 7)},
        {L"1 2 3 4 5 6", CRect(1, 2, 3, 4), CPoint(1, 2)},
    };
    RawIniWrite(File(), L"Mouse", L"dummy", L"1");  // the file exists
    Profile p(Base().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // The cache is emptied before each raw write, so the reader sees the new text and not the
        // previous case's value.
        ProfileCache::FlushNow(0);
        RawIniWrite(File(), L"T", L"K", c.text);
        EXPECT_EQ(c.rect, p.ReadRect(L"T", L"K", CRect(9, 9, 9, 9)));
        EXPECT_EQ(c.point, p.ReadPoint(L"T", L"K", CPoint(9, 9)));
    }
}

// The readers use the plain keys, so a typed key (_I64_, _Flt_, _LTRB) alone counts as missing.
TEST_F(ProfileIniTest, OnlyTheTypedKeyReadsAsTheDefault) {
    RawIniWrite(File(), L"T", L"I_I64_", L"77");
    RawIniWrite(File(), L"T", L"D_Flt_", L"1.5");
    RawIniWrite(File(), L"T", L"R_LTRB", L"\"1 2 3 4\"");
    Profile p(Base().c_str());
    EXPECT_EQ(-1LL, p.ReadI64(L"T", L"I", -1));
    EXPECT_EQ(0.25, p.ReadDouble(L"T", L"D", 0.25));
    EXPECT_EQ(CRect(0, 0, 5, 5), p.ReadRect(L"T", L"R", CRect(0, 0, 5, 5)));
}

TEST_F(ProfileIniTest, IntegersAboveInt32MaxComeBackAsTheSameBits) {
    Profile p(Base().c_str());
    // 0xFFFFFFFE is passed as int -2 and stored as "-2"; cast back to UINT it gives the same bits.
    ASSERT_TRUE(p.WriteInt(L"S", L"K", static_cast<int>(0xFFFFFFFEu)));
    EXPECT_EQ(L"-2", RawIni(File(), L"S", L"K"));
    ProfileCache::FlushNow(0);
    EXPECT_EQ(0xFFFFFFFEu, static_cast<UINT>(p.ReadInt(L"S", L"K", 0)));
}

TEST_F(ProfileIniTest, WriteIfAbsentWritesOnlyMissingKeys) {
    RawIniWrite(File(), L"S", L"Have", L"old");
    RawIniWrite(File(), L"S", L"HaveInt", L"5");
    Profile p(Base().c_str());
    // An existing key answers FALSE and keeps its old text.
    EXPECT_FALSE(p.WriteStrIfAbsent(L"S", L"Have", L"new"));
    EXPECT_EQ(L"old", RawIni(File(), L"S", L"Have"));
    EXPECT_TRUE(p.WriteStrIfAbsent(L"S", L"Fresh", L"new"));
    EXPECT_EQ(L"new", RawIni(File(), L"S", L"Fresh"));
    EXPECT_FALSE(p.WriteIntIfAbsent(L"S", L"HaveInt", 9));
    EXPECT_EQ(L"5", RawIni(File(), L"S", L"HaveInt"));
    EXPECT_TRUE(p.WriteIntIfAbsent(L"S", L"FreshInt", 9));
    EXPECT_EQ(L"9", RawIni(File(), L"S", L"FreshInt"));
    // A key holding "0" or "1" is present, whatever the probe defaults are.
    RawIniWrite(File(), L"S", L"Zero", L"0");
    EXPECT_FALSE(p.WriteStrIfAbsent(L"S", L"Zero", L"x"));
    EXPECT_FALSE(p.WriteIntIfAbsent(L"S", L"Zero", 4));
    EXPECT_EQ(L"0", RawIni(File(), L"S", L"Zero"));
}

TEST_F(ProfileIniTest, WriteBackStoresDefaultsOfMissingKeys) {
    // Debug/Write=1 in the store turns the write-back switch on, so reads of missing keys store
    // their defaults.
    RawIniWrite(File(), L"Debug", L"Write", L"1");
    Profile p(Base().c_str());
    EXPECT_EQ(1, p.GetWriteBackSwitch());
    EXPECT_EQ(42, p.ReadInt(L"S", L"N", 42));
    EXPECT_EQ(L"42", RawIni(File(), L"S", L"N"));
    EXPECT_EQ(L"dflt", p.ReadStr(L"S", L"T", L"dflt"));
    EXPECT_EQ(L"dflt", RawIni(File(), L"S", L"T"));
    // The first read already stored the text, so the key is no longer missing.
    EXPECT_FALSE(p.WriteStrIfAbsent(L"S", L"New", L"v"));
    EXPECT_EQ(L"v", RawIni(File(), L"S", L"New"));
    // The probes of the missing-key test are never written back.
    EXPECT_FALSE(p.WriteIntIfAbsent(L"S", L"NewInt", 6));
    EXPECT_EQ(L"6", RawIni(File(), L"S", L"NewInt"));
}

TEST_F(ProfileIniTest, LongValuesAreReadWholeAndNeverWrittenBackCut) {
    // 25003 characters; with write-back on, the read must neither cut the value nor write a cut
    // copy back.
    std::wstring value(25000, L'x');
    value += L"END";
    RawIniWrite(File(), L"Debug", L"Write", L"1");
    RawIniWrite(File(), L"S", L"Long", value.c_str());
    Profile p(Base().c_str());
    EXPECT_EQ(value, p.ReadStr(L"S", L"Long", L"").str());
    EXPECT_EQ(value, RawIni(File(), L"S", L"Long"));
    // Exactly the old buffer's worth of characters is also whole.
    std::wstring edge(9999, L'y');
    RawIniWrite(File(), L"S", L"Edge", edge.c_str());
    // GetStr also returns the 9999 characters whole.
    EXPECT_EQ(edge, p.GetStr(L"S", L"Edge", L"").str());
}

TEST_F(ProfileIniTest, FirstWriteOfANewFileKeepsJapaneseText) {
    // Japanese text and Latin letters with accents, written into a section whose name is also
    // Japanese.
    const std::wstring jp = L"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8 \u00e9\u00df";
    Profile p(Base().c_str());
    ASSERT_FALSE(ScratchDir::Exists(File()));
    ASSERT_TRUE(p.WriteStr(L"\u8a2d\u5b9a", L"K", jp.c_str()));
    std::vector<BYTE> bytes = ScratchDir::Read(File());
    ASSERT_GE(bytes.size(), 2u);
    // The new file starts with the UTF-16 little-endian byte order mark FF FE, so text outside the
    // code page survives.
    EXPECT_EQ(0xFF, bytes[0]);
    EXPECT_EQ(0xFE, bytes[1]);
    EXPECT_EQ(jp, RawIni(File(), L"\u8a2d\u5b9a", L"K"));
    // A deletion does not create a missing file.
    Profile q(Base(L"other").c_str());
    // A null value deletes the key.
    q.WriteStr(L"S", L"K", nullptr);
    EXPECT_FALSE(ScratchDir::Exists(File(L"other")));
}

TEST_F(ProfileIniTest, WritesThatFailAnswerFalseAndLeaveNoValue) {
    // The folder cannot be made: a file of that name is in the way.
    ScratchDir::Write(m_dir / L"blocker", std::string("x"));
    // The store's folder would have to sit under a regular file.
    Profile p((m_dir / L"blocker\\store").c_str());
    EXPECT_FALSE(p.WriteStr(L"S", L"K", L"v"));
    EXPECT_FALSE(p.WriteInt(L"S", L"N", 3));
    // A failed write leaves nothing to read, so the defaults come back.
    EXPECT_EQ(L"d", p.ReadStr(L"S", L"K", L"d"));
    EXPECT_EQ(8, p.ReadInt(L"S", L"N", 8));
}

// For each fixed key, the default is read first, then def + 17 is written and checked in decimal.
// For example, Color1 255 is stored as "272", and DrawMax -1 as "16".
TEST_F(ProfileIniTest, FixedKeyAccessorsUseTheirKeysAndDefaults) {
    Profile p(Base().c_str());
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        int def;
        // Members taking no key, so each row names its own section and key.
        int (Profile::*read)();
        BOOL (Profile::*write)(int);
    } cases[] = {
        {L"Mouse", L"Color1", 255, &Profile::ReadColor1, &Profile::WriteColor1},
        {L"Mouse", L"Color2", 0xFFFF, &Profile::ReadColor2, &Profile::WriteColor2},
        {L"Mouse", L"ColorP", 0x808080, &Profile::ReadColorP, &Profile::WriteColorP},
        {L"Mouse", L"ColorM", 0xFF0000, &Profile::ReadColorM, &Profile::WriteColorM},
        {L"Mouse", L"ColorS", 0x800080, &Profile::ReadColorS, &Profile::WriteColorS},
        {L"EyeChg", L"DrawMax", -1, &Profile::ReadDrawMax, &Profile::WriteDrawMax},
        {L"Recent", L"MetaFileIsWMF", 0, &Profile::ReadMetaFileIsWMF, &Profile::WriteMetaFileIsWMF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key)));
        EXPECT_EQ(c.def, (p.*c.read)());
        EXPECT_TRUE((p.*c.write)(c.def + 17));
        EXPECT_EQ(std::to_wstring(c.def + 17), RawIni(File(), c.section, c.key));
    }
    EXPECT_EQ(L"", p.ReadMetaFile());
    // The path holds a blank, yet it is stored without quotes.
    EXPECT_TRUE(p.WriteMetaFile(L"C:\\a b\\c.emf"));
    EXPECT_EQ(L"C:\\a b\\c.emf", RawIni(File(), L"Recent", L"MetaFile"));
    // No main window: three pixels per millimetre.
    EXPECT_EQ(12, p.ReadSearchPixels());
    EXPECT_TRUE(p.WriteSearchPixels(30));
    EXPECT_EQ(L"10", RawIni(File(), L"Mouse", L"SearchMM"));
    EXPECT_EQ(30, p.ReadSearchPixels());
}

// Each case starts with a stale item in the output, and the check shows it is gone. Each single
// blank splits, so n blanks give n+1 items, and an empty text gives one empty item.
TEST(ProfileHelpers, SplitBlankListKeepsEmptyItems) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> items;
    } cases[] = {
        {L"", {L""}},
        {L"a", {L"a"}},
        {L"a b", {L"a", L"b"}},
        {L"a  b", {L"a", L"", L"b"}},
        {L" a ", {L"", L"a", L""}},
    };
    for (const Case& c : cases) {
        CStringArray out;
        out.Add(L"stale");
        EXPECT_TRUE(SplitBlankList(c.text, out));
        std::vector<std::wstring> got;
        for (const CString& s : out) got.push_back(s.str());
        EXPECT_EQ(c.items, got) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(ProfileHelpers, QuotingAndParsing) {
    // A blank, a comma or a tab makes QuoteIfBlank add double quotes; other texts are returned as
    // they are.
    EXPECT_EQ(L"\"1 2\"", QuoteIfBlank(L"1 2"));
    EXPECT_EQ(L"\"a,b\"", QuoteIfBlank(L"a,b"));
    EXPECT_EQ(L"\"a\tb\"", QuoteIfBlank(L"a\tb"));
    EXPECT_EQ(L"ab", QuoteIfBlank(L"ab"));
    EXPECT_EQ(CPoint(3, -4), ParsePoint(L"\"3 -4\""));
    // Single quotes are stripped as well, and a missing second number reads as 0.
    EXPECT_EQ(CPoint(3, 0), ParsePoint(L"'3'"));
    EXPECT_EQ(CRect(1, 2, 3, 4), ParseRect(L"\"1 2 3 4\""));
    // The double blank gives an empty item, read as 0, so 4 is dropped.
    EXPECT_EQ(CRect(1, 0, 2, 3), ParseRect(L"1  2 3 4"));
    // FormatDouble20 round-trips both a very large value and a negative fraction exactly.
    EXPECT_EQ(1e300, wcstod(FormatDouble20(1e300), nullptr));
    EXPECT_EQ(-0.1, wcstod(FormatDouble20(-0.1), nullptr));
}

// ---- the application object chooses the store ---------------------------------------------

TEST_F(ProfileIniTest, ApplicationProfileNameNamesTheDefaultStore) {
    CWinApp app(L"ProfileTestApp");
    // The old name is released with free and replaced by a heap copy of the full path, and the
    // default store takes that name.
    free(const_cast<wchar_t*>(app.m_pszProfileName));
    const std::wstring path = m_dir / L"App.INI";
    app.m_pszProfileName = _wcsdup(path.c_str());
    Profile p;
    // The name is used as given, with no ".ini" added after "App.INI".
    EXPECT_EQ(path, p.GetFileName().str());
    ASSERT_TRUE(p.WriteInt(L"S", L"N", 3));
    EXPECT_EQ(L"3", RawIni(path, L"S", L"N"));
}

class ProfileRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A unique tag keeps each run's registry tree apart. SetRegistryKey moves the stores to
        // HKEY_CURRENT_USER\Software\VelmoraTest\<tag>.
        m_tag = UniqueTag(L"Profile");
        m_root = L"Software\\VelmoraTest\\" + m_tag;
        m_app = std::make_unique<CWinApp>(L"ProfileRegApp");
        m_app->SetRegistryKey((L"VelmoraTest\\" + m_tag).c_str());
    }
    void TearDown() override {
        // The application object goes first, then its whole tree is deleted.
        m_app.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str());
    }
    std::wstring Key(const wchar_t* store, const wchar_t* section) const {
        // Values live at root\store\section.
        return m_root + L"\\" + store + L"\\" + section;
    }

    FakeClockScope m_clock;
    std::wstring m_tag;
    std::wstring m_root;
    std::unique_ptr<CWinApp> m_app;
};

TEST_F(ProfileRegistryTest, NamedAndDefaultStoresLiveBelowTheRegistryKey) {
    // In the registry the name is kept as given, and integers become REG_DWORD values.
    Profile named(L"Store");
    EXPECT_EQ(L"Store", named.GetFileName());
    ASSERT_TRUE(named.WriteInt(L"Sec", L"N", -3));
    ASSERT_TRUE(named.WriteStr(L"Sec", L"T", L"\u65e5\u672c"));
    EXPECT_EQ(L"dword:-3", RawReg(Key(L"Store", L"Sec"), L"N"));
    EXPECT_EQ(L"\u65e5\u672c", RawReg(Key(L"Store", L"Sec"), L"T"));
    Profile def;
    // The default store is named after the application.
    EXPECT_EQ(L"ProfileRegApp", def.GetFileName());
    ASSERT_TRUE(def.WriteStr(L"Sec", L"T", L"x"));
    EXPECT_EQ(L"x", RawReg(Key(L"ProfileRegApp", L"Sec"), L"T"));
    // Deleting removes the value; readers get their defaults again.
    ASSERT_TRUE(named.WriteStr(L"Sec", L"T", nullptr));
    EXPECT_EQ(kMissing, RawReg(Key(L"Store", L"Sec"), L"T"));
    EXPECT_EQ(L"d", named.ReadStr(L"Sec", L"T", L"d"));
}

// These are the same cases as for INI files; only the 64-bit halves become REG_DWORD, while the
// other forms stay strings.
TEST_F(ProfileRegistryTest, TypedWritesStoreBothFormsAndReadBackTheOlderOne) {
    for (const TypedCase& c : TypedCases()) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str());
        ProfileCache::FlushNow(0);
        Profile p(L"Typed");
        EXPECT_TRUE(c.write(p));
        for (const auto& [key, text] : c.stored) {
            // The older 64-bit halves are integers, so the registry holds them as REG_DWORD.
            const bool half = std::wstring(key) == L"K_H" || std::wstring(key) == L"K_L";
            EXPECT_EQ(half ? L"dword:" + text : text, RawReg(Key(L"Typed", L"T"), key)) << key;
        }
        c.readBack(p);
        ProfileCache::FlushNow(0);
        c.readBack(p);
    }
    ProfileCache::FlushNow(0);
    Profile p(L"Typed");
    ASSERT_TRUE(p.WriteRect(L"T", L"R", CRect(-5, 0, 100, 20)));
    // The registry keeps the quotes of the typed rect text as part of the value.
    EXPECT_EQ(L"\"-5 0 100 20\"", RawReg(Key(L"Typed", L"T"), L"R_LTRB"));
}

// A string read as an integer, or a DWORD read as a string, answers the default.
TEST_F(ProfileRegistryTest, ValuesOfAnotherTypeReadAsDefault) {
    Profile p(L"Store");
    ASSERT_TRUE(p.WriteStr(L"S", L"N", L"12"));
    ASSERT_TRUE(p.WriteInt(L"S", L"T", 12));
    ProfileCache::FlushNow(0);
    EXPECT_EQ(5, p.ReadInt(L"S", L"N", 5));
    EXPECT_EQ(L"d", p.ReadStr(L"S", L"T", L"d"));
}

// ---- window placement --------------------------------------------------------------------------

class TestFrame : public CWnd {
    // Gives the window a runtime class name; the saved position keys end in "TestFrame".
    DECLARE_DYNAMIC(TestFrame)
};
IMPLEMENT_DYNAMIC(TestFrame, CWnd)

class ProfileWindowTest : public ProfileIniTest {
protected:
    void SetUp() override {
        // A real 300x200 top-level window at (10,20). Without a display, every window test is
        // skipped.
        HWND h = CreateWindowExW(0, L"STATIC", L"t", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        if (!h) GTEST_SKIP() << "no windows without a display";
        m_wnd.Attach(h);
        // The work area is what restored rectangles are kept inside.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_work, 0);
    }
    TestFrame m_wnd;
    CRect m_work;
};

TEST_F(ProfileWindowTest, SaveWindowRectKeysByNameAndClass) {
    Profile p(Base().c_str());
    // Without a window nothing is saved.
    EXPECT_FALSE(p.SaveWindowRect(nullptr, L"Main", nullptr));
    // The key is Position_<name>_<class> in section Position\Dialog_2002_08, written in the padded
    // form and in the plain _LTRB form.
    ASSERT_TRUE(p.SaveWindowRect(&m_wnd, L"Main", CRect(1, 2, 301, 202)));
    EXPECT_EQ(L"000000001 000000002 000000301 000000202",
              RawIni(File(), L"Position\\Dialog_2002_08", L"Position_Main_TestFrame"));
    EXPECT_EQ(L"1 2 301 202", RawIni(File(), L"Position\\Dialog_2002_08", L"Position_Main_TestFrame_LTRB"));
    // A null rectangle saves the window's current rectangle.
    ASSERT_TRUE(p.SaveWindowRect(&m_wnd, L"Own", nullptr));
    CRect r;
    m_wnd.GetWindowRect(&r);
    EXPECT_EQ(r, p.ReadRect(L"Position\\Dialog_2002_08", L"Position_Own_TestFrame", CRect()));
    // SaveWindowRectAs uses the name itself as the key.
    ASSERT_TRUE(p.SaveWindowRectAs(L"Free", CRect(5, 6, 7, 8)));
    EXPECT_EQ(L"5 6 7 8", RawIni(File(), L"Position\\Dialog_2002_08", L"Free_LTRB"));
}

// The expected cases are: an inside rectangle is kept; a too-wide one becomes exactly the work
// area's width; one off an edge is shifted back whole. For example, off the bottom right, 200x100
// moves to right-200..right and bottom-100..bottom.
TEST_F(ProfileWindowTest, RestoreWindowRectKeepsTheWindowOnTheWorkArea) {
    Profile p(Base().c_str());
    struct Case {
        const char* name;
        CRect saved;
        CRect expected;
    } cases[] = {
        {"inside", CRect(m_work.left + 10, m_work.top + 10, m_work.left + 210, m_work.top + 110),
         CRect(m_work.left + 10, m_work.top + 10, m_work.left + 210, m_work.top + 110)},
        {"wider than the work area",
         CRect(m_work.left + 50, m_work.top, m_work.right + 400, m_work.top + 100),
         CRect(m_work.left, m_work.top, m_work.right, m_work.top + 100)},
        {"off the bottom right",
         CRect(m_work.right - 50, m_work.bottom - 20, m_work.right + 150, m_work.bottom + 80),
         CRect(m_work.right - 200, m_work.bottom - 100, m_work.right, m_work.bottom)},
        {"off the top left", CRect(m_work.left - 30, m_work.top - 40, m_work.left + 270, m_work.top + 160),
         CRect(m_work.left, m_work.top, m_work.left + 300, m_work.top + 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(p.SaveWindowRect(&m_wnd, L"W", c.saved));
        EXPECT_TRUE(p.RestoreWindowRect(&m_wnd, L"W"));
        CRect r;
        m_wnd.GetWindowRect(&r);
        EXPECT_EQ(c.expected, r);
    }
    // Nothing saved: the window stays where it is.
    CRect before;
    m_wnd.GetWindowRect(&before);
    // Even with nothing saved, RestoreWindowRect answers TRUE.
    EXPECT_TRUE(p.RestoreWindowRect(&m_wnd, L"Never"));
    CRect after;
    m_wnd.GetWindowRect(&after);
    EXPECT_EQ(before, after);
}

TEST_F(ProfileWindowTest, FramePlacementRoundTrip) {
    Profile p(Base().c_str());
    ASSERT_TRUE(p.SaveFramePlacement(&m_wnd, CRect(10, 20, 310, 220)));
    // A given rectangle is saved under Position200208 in section Position\MainFrame.
    EXPECT_EQ(L"10 20 310 220", RawIni(File(), L"Position\\MainFrame", L"Position200208_LTRB"));
    m_wnd.ShowWindow(SW_SHOWNORMAL);
    // A null rectangle saves the normal placement, and shown normally, both flags are 0.
    ASSERT_TRUE(p.SaveFramePlacement(&m_wnd, nullptr));
    EXPECT_EQ(L"0", RawIni(File(), L"Position\\MainFrame", L"Iconic"));
    EXPECT_EQ(L"0", RawIni(File(), L"Position\\MainFrame", L"Maximized"));
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    ASSERT_TRUE(m_wnd.GetWindowPlacement(&wp));
    EXPECT_EQ(CRect(wp.rcNormalPosition), p.ReadRect(L"Position\\MainFrame", L"Position200208", CRect()));

    // A saved rectangle beyond the work area is cut to it.
    ProfileCache::FlushNow(0);
    p.WriteRect(L"Position\\MainFrame", L"Position200208", CRect(-20, 30, m_work.Width() + 500, 400));
    EXPECT_TRUE(p.RestoreFramePlacement(&m_wnd));
    ASSERT_TRUE(m_wnd.GetWindowPlacement(&wp));
    // The expected rect has left -20 raised to 0 and right cut to the work area's width, while top
    // and bottom are kept.
    EXPECT_EQ(CRect(0, 30, m_work.Width(), 400), CRect(wp.rcNormalPosition));

    m_wnd.ShowWindow(SW_SHOWMINIMIZED);
    // A minimized frame answers FALSE, yet Iconic is still written as 1, while SaveWindowRect
    // writes no position at all.
    EXPECT_FALSE(p.SaveFramePlacement(&m_wnd, nullptr));
    EXPECT_EQ(L"1", RawIni(File(), L"Position\\MainFrame", L"Iconic"));
    EXPECT_FALSE(p.SaveWindowRect(&m_wnd, L"Min", nullptr));
    EXPECT_EQ(kMissing, RawIni(File(), L"Position\\Dialog_2002_08", L"Position_Min_TestFrame"));
}

}  // namespace
