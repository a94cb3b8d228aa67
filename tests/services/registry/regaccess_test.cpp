// Registry access: error texts, raw REG_SZ reads, typed values, deletion and enumeration, each
// test in its own scratch key below HKCU\Software\VelmoraTest.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "services/registry/RegAccess.h"
#include "tests/support/RegStateSupport.h"

namespace {

using regstate::RegKeyExists;

// The messages as code points, so that the check does not depend on how the sources were read.
const std::wstring kCannotOpen =
    L"\u6307\u5b9a\u30bb\u30af\u30b7\u30e7\u30f3\u3092\u958b\u3051\u306a\u3044\u3000";
// These texts are checked through ValueError, which follows them with the key path and the value
// name in brackets; kCannotOpen is instead followed by the key path alone.
const std::wstring kNoEntry =
    L"\u30a8\u30f3\u30c8\u30ea\u304c\u5b58\u5728\u3057\u306a\u3044\u3000\u3000\u3000";
const std::wstring kNotDword =
    L"\uff32\uff25\uff27\uff3f\uff24\uff37\uff2f\uff32\uff24\u3067\u306a\u3044\u3000";
const std::wstring kNotSz = L"\uff32\uff25\uff27\uff3f\uff33\uff3a\u3067\u306a\u3044\u3000\u3000\u3000\u3000";
const std::wstring kWriteFailed =
    L"\u767b\u9332\u306b\u5931\u6557\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000";
const std::wstring kDeleteValueFailed =
    L"\u524a\u9664\u306b\u5931\u6557\u3000\u3000\u5024\u3000\u3000\u3000\u3000\u3000";
const std::wstring kDeleteKeyFailed =
    L"\u524a\u9664\u306b\u5931\u6557\u3000\u3000\u30ad\u30fc\u3000\u3000\u3000\u3000";

// Each test works in its own key under HKCU, and reads and writes its data through the plain
// registry API (RawSet, RawGet), so the checks do not rest on RegAccess itself.
class RegAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The serial keeps two tests started within the same tick step apart, since the process id
        // and tick count alone could repeat.
        static int serial = 0;
        m_base = L"Software\\VelmoraTest\\RegAccess_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                 std::to_wstring(GetTickCount64()) + L"_" + std::to_wstring(++serial);
        // Clears whatever a previous run may have left at this path; a failure on a missing key is
        // ignored.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_base.c_str());
    }
    void TearDown() override {
        // The shared parent stays: test programs running beside this one use it too.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_base.c_str());
    }

    // An empty sub gives the base key itself; Path(L"New\\Deep") gives m_base followed by
    // \New\Deep, and nested names pass straight to the registry.
    std::wstring Path(const std::wstring& sub = L"") const {
        return sub.empty() ? m_base : m_base + L"\\" + sub;
    }

    // Stores the bytes exactly as given, as another program might have.
    void RawSet(const std::wstring& name, DWORD type, const void* data, DWORD bytes,
                const std::wstring& sub = L"") {
        regstate::RegSet(Path(sub), name.c_str(), type, data, bytes);
    }
    void RawSetSz(const std::wstring& name, const std::wstring& text) {
        // The byte count includes the terminating zero: "abc" is stored as 8 bytes.
        RawSet(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void RawSetDword(const std::wstring& name, DWORD v) { RawSet(name, REG_DWORD, &v, sizeof v); }

    // One value as the registry holds it. found stays false when the key or value is missing, and
    // bytes holds exactly the size the registry reported.
    struct Raw {
        bool found = false;
        DWORD type = 0;
        std::vector<BYTE> bytes;
        std::wstring Text() const {
            // Integer division drops an odd last byte, and any terminator is kept as a unit: 8
            // bytes of "abc" give four units, the last one zero.
            return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                                bytes.size() / sizeof(wchar_t));
        }
        DWORD Dword() const {
            DWORD v = 0;
            // A value of any size other than 4 bytes reads as 0, not as part of its bytes.
            if (bytes.size() == sizeof v) memcpy(&v, bytes.data(), sizeof v);
            return v;
        }
    };
    Raw RawGet(const std::wstring& name, const std::wstring& sub = L"") const {
        Raw r;
        UniqueRegKey k;
        // KEY_READ opens without creating, so a later RegKeyExists check still tells whether
        // RegAccess made the key.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Path(sub).c_str(), 0, KEY_READ, k.put()) != ERROR_SUCCESS)
            return r;
        // The first query passes no buffer and only learns the size and type. The second reads
        // into a buffer of that size, and the resize trims to the count it returned.
        DWORD cb = 0;
        if (RegQueryValueExW(k.get(), name.c_str(), nullptr, &r.type, nullptr, &cb) == ERROR_SUCCESS) {
            r.bytes.resize(cb);
            r.found = RegQueryValueExW(k.get(), name.c_str(), nullptr, &r.type, r.bytes.data(), &cb) ==
                      ERROR_SUCCESS;
            r.bytes.resize(cb);
        }
        k.reset();
        return r;
    }

    std::wstring ValueError(const std::wstring& message, const std::wstring& sub,
                            const std::wstring& name) const {
        // For sub Fresh and name Gone this gives message + m_base + \Fresh\[Gone]; an empty sub
        // adds no separator before the bracket.
        return message + Path(sub) + L"\\[" + name + L"]";
    }

    std::wstring m_base;
};

// One failure of each kind, the text it leaves, and that the next success clears it.
TEST_F(RegAccessTest, FailuresLeaveTheirExactText) {
    RawSetSz(L"Text", L"abc");
    RawSetDword(L"Number", 7);
    // 14 bytes are the six characters of %TEMP% plus the terminator, stored as REG_EXPAND_SZ so
    // that GetStr has a text type to reject.
    RawSet(L"Expand", REG_EXPAND_SZ, L"%TEMP%", 14);
    UniqueRegKey made;
    // A three-level tree under Parent lets DeleteKey meet a key that has subkeys of its own.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Path(L"Parent\\Child\\Grandchild").c_str(), 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, made.put(), nullptr));
    made.reset();

    // One RegAccess serves every call, and each expectation reads the text left by the call just
    // before it.
    RegAccess reg;
    const std::wstring missing = Path(L"Missing");

    EXPECT_STREQ(L"dflt", reg.GetStr(HKEY_CURRENT_USER, missing.c_str(), L"Text", L"dflt"));
    EXPECT_EQ(kCannotOpen + missing, reg.GetErrorText().str());
    EXPECT_FALSE(RegKeyExists(missing)) << "a read must not create its key";

    // The DWORD read of a missing key gives its default and the same open-failure text as the
    // string read.
    EXPECT_EQ(42u, reg.GetDword(HKEY_CURRENT_USER, missing.c_str(), L"Number", 42));
    EXPECT_EQ(kCannotOpen + missing, reg.GetErrorText().str());

    EXPECT_STREQ(L"dflt", reg.GetStr(HKEY_CURRENT_USER, Path().c_str(), L"Nothing", L"dflt"));
    EXPECT_EQ(ValueError(kNoEntry, L"", L"Nothing"), reg.GetErrorText().str());

    // A REG_SZ value read as a DWORD gives the default and kNotDword, not kNoEntry.
    EXPECT_EQ(42u, reg.GetDword(HKEY_CURRENT_USER, Path().c_str(), L"Text", 42));
    EXPECT_EQ(ValueError(kNotDword, L"", L"Text"), reg.GetErrorText().str());

    EXPECT_STREQ(L"dflt", reg.GetStr(HKEY_CURRENT_USER, Path().c_str(), L"Number", L"dflt"));
    EXPECT_EQ(ValueError(kNotSz, L"", L"Number"), reg.GetErrorText().str());

    EXPECT_STREQ(L"dflt", reg.GetStr(HKEY_CURRENT_USER, Path().c_str(), L"Expand", L"dflt"));
    EXPECT_EQ(ValueError(kNotSz, L"", L"Expand"), reg.GetErrorText().str());

    // Deleting an absent value reports the delete-value text rather than kNoEntry.
    EXPECT_FALSE(reg.DeleteValue(HKEY_CURRENT_USER, Path().c_str(), L"Nothing"));
    EXPECT_EQ(ValueError(kDeleteValueFailed, L"", L"Nothing"), reg.GetErrorText().str());

    // A null text deletes; the key is created first, so only the deletion fails.
    const std::wstring fresh = Path(L"Fresh");
    EXPECT_FALSE(reg.PutStr(HKEY_CURRENT_USER, fresh.c_str(), L"Gone", nullptr));
    EXPECT_EQ(ValueError(kDeleteValueFailed, L"Fresh", L"Gone"), reg.GetErrorText().str());
    EXPECT_TRUE(RegKeyExists(fresh));

    // A key with subkeys of its own stays.
    EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, Path(L"Parent").c_str(), L"Child"));
    EXPECT_EQ(ValueError(kDeleteKeyFailed, L"Parent", L"Child"), reg.GetErrorText().str());
    EXPECT_TRUE(RegKeyExists(Path(L"Parent\\Child\\Grandchild")));
    // A child that does not exist gives the same delete-key text as one that cannot be removed.
    EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, Path(L"Parent").c_str(), L"NoSuchChild"));
    EXPECT_EQ(ValueError(kDeleteKeyFailed, L"Parent", L"NoSuchChild"), reg.GetErrorText().str());

    // A key name longer than the registry allows can be neither opened nor created.
    const std::wstring tooLong = Path(std::wstring(300, L'k'));
    // The failed write reports kCannotOpen with the full path, the same text a failed read leaves.
    EXPECT_FALSE(reg.PutStr(HKEY_CURRENT_USER, tooLong.c_str(), L"V", L"x"));
    EXPECT_EQ(kCannotOpen + tooLong, reg.GetErrorText().str());

    // The key opens, but the value name is longer than the registry allows.
    const std::wstring longName(20000, L'n');
    // The failure text carries the whole 20000-character name.
    EXPECT_FALSE(reg.PutDword(HKEY_CURRENT_USER, Path().c_str(), longName.c_str(), 1));
    EXPECT_EQ(ValueError(kWriteFailed, L"", longName), reg.GetErrorText().str());

    // A success after all these failures leaves the error text empty.
    EXPECT_TRUE(reg.PutDword(HKEY_CURRENT_USER, Path().c_str(), L"Number", 8));
    EXPECT_TRUE(reg.GetErrorText().IsEmpty());
}

// REG_SZ data written by other programs need not be well formed.
TEST_F(RegAccessTest, GetStrReadsOnlyTheStoredUnits) {
    // units may hold more than is stored, so that the unit just past the stored bytes is known;
    // bytes is the size actually written.
    struct Case {
        const char* what;
        std::vector<wchar_t> units;
        DWORD bytes;
        std::wstring expected;
    };
    // The unit after the stored bytes is never zero: the registry would otherwise count a
    // terminator that the caller left out.
    const std::vector<Case> cases = {
        {"terminated", {L'a', L'b', L'c', 0}, 8, L"abc"},
        {"no terminating zero", {L'a', L'b', L'c', L'X'}, 6, L"abc"},
        {"empty value, no bytes at all", {L'X'}, 0, L""},
        {"only the terminator", {0, L'X'}, 2, L""},
        {"odd size, half a terminator", {L'a', L'b', L'c', 0xFF00}, 7, L"abc"},
        {"odd size, half a character", {L'a', L'b', L'c', L'X'}, 5, L"ab"},
        {"zero inside", {L'a', L'b', 0, L'c', L'd', 0}, 12, L"ab"},
        {"one character, no terminator", {0x3042, L'X'}, 2, L"\u3042"},
    };
    RegAccess reg;
    for (const Case& c : cases) {
        RawSet(L"V", REG_SZ, c.units.data(), c.bytes);
        // This confirms the registry kept exactly the given size and added no terminator of its
        // own.
        ASSERT_EQ(c.bytes, RawGet(L"V").bytes.size()) << c.what;
        // Reading stops at the first zero or the last whole unit. 7 bytes hold abc and half of
        // 0xFF00 and read as abc; 5 bytes hold ab and half of c and read as ab.
        EXPECT_EQ(c.expected, reg.GetStr(HKEY_CURRENT_USER, Path().c_str(), L"V", L"dflt").str()) << c.what;
        // Badly formed data is not an error: the text stays empty.
        EXPECT_TRUE(reg.GetErrorText().IsEmpty()) << c.what;
    }
}

TEST_F(RegAccessTest, TextsAndDwordsRoundTripInTheirRegistryTypes) {
    RegAccess reg;
    const std::vector<std::wstring> texts = {
        L"", L"plain", L"\u30b7\u30a7\u30eb\u62e1\u5f35 \"quoted\", tab\t", std::wstring(100000, L'z')};
    for (const std::wstring& t : texts) {
        // PutStr creates the missing New\Deep path as it writes. The 100000-character text checks
        // that long text comes back whole.
        ASSERT_TRUE(reg.PutStr(HKEY_CURRENT_USER, Path(L"New\\Deep").c_str(), L"Text", t.c_str()));
        EXPECT_EQ(t, reg.GetStr(HKEY_CURRENT_USER, Path(L"New\\Deep").c_str(), L"Text", L"dflt").str());
        Raw raw = RawGet(L"Text", L"New\\Deep");
        EXPECT_EQ(DWORD(REG_SZ), raw.type);
        EXPECT_EQ(t + L'\0', raw.Text()) << "stored with its terminating zero";
    }
    // The values cover zero, both ends and the sign bit, so a signed conversion on the way would
    // show.
    for (DWORD v : {0ul, 1ul, 0x7FFFFFFFul, 0x80000000ul, 0xFFFFFFFFul}) {
        ASSERT_TRUE(reg.PutDword(HKEY_CURRENT_USER, Path().c_str(), L"Number", v));
        EXPECT_EQ(v, reg.GetDword(HKEY_CURRENT_USER, Path().c_str(), L"Number", 12345));
        Raw raw = RawGet(L"Number");
        EXPECT_EQ(DWORD(REG_DWORD), raw.type);
        EXPECT_EQ(v, raw.Dword());
    }
    // The default value of a key is the value without name.
    ASSERT_TRUE(reg.PutStr(HKEY_CURRENT_USER, Path().c_str(), nullptr, L"default"));
    // An empty name and a null name reach the same unnamed value.
    EXPECT_STREQ(L"default", reg.GetStr(HKEY_CURRENT_USER, Path().c_str(), L"", L"x"));
}

// PutI64 leaves three values: name_I64_ as decimal text, and name_H and name_L as the high and low
// DWORDs. GetI64 and GetI64Pair must each give the number back.
TEST_F(RegAccessTest, SixtyFourBitIntegersKeepTheDecimalTextAndThePair) {
    struct Case {
        LONGLONG value;
        const wchar_t* text;
        DWORD high, low;
    };
    const Case cases[] = {
        {0x100000002LL, L"4294967298", 1, 2},
        {0xFFFFFFFFLL, L"4294967295", 0, 0xFFFFFFFF},
        {-1, L"-1", 0xFFFFFFFF, 0xFFFFFFFF},
        {LLONG_MIN, L"-9223372036854775808", 0x80000000, 0},
        {LLONG_MAX, L"9223372036854775807", 0x7FFFFFFF, 0xFFFFFFFF},
    };
    RegAccess reg;
    for (const Case& c : cases) {
        ASSERT_TRUE(reg.PutI64(HKEY_CURRENT_USER, Path().c_str(), L"Big", c.value));
        EXPECT_EQ(c.value, reg.GetI64(HKEY_CURRENT_USER, Path().c_str(), L"Big", 77));
        EXPECT_EQ(c.value, reg.GetI64Pair(HKEY_CURRENT_USER, Path().c_str(), L"Big", 77));
        // For 0x100000002 the halves are 1 and 2; for -1 both are 0xFFFFFFFF; for LLONG_MIN only
        // the sign bit is set in the high half.
        Raw text = RawGet(L"Big_I64_"), high = RawGet(L"Big_H"), low = RawGet(L"Big_L");
        EXPECT_EQ(DWORD(REG_SZ), text.type);
        EXPECT_EQ(std::wstring(c.text) + L'\0', text.Text());
        EXPECT_EQ(DWORD(REG_DWORD), high.type);
        EXPECT_EQ(c.high, high.Dword());
        EXPECT_EQ(DWORD(REG_DWORD), low.type);
        EXPECT_EQ(c.low, low.Dword());
    }
    // Missing values give the default, both halves of it.
    for (LONGLONG def : {-2LL, 0x123456789ALL})
        EXPECT_EQ(def, reg.GetI64(HKEY_CURRENT_USER, Path().c_str(), L"Absent", def));
    // A null key path or a null value name gives the default rather than a failure value, and
    // PutI64Pair refuses a null name.
    EXPECT_EQ(5, reg.GetI64Pair(HKEY_CURRENT_USER, nullptr, L"Big", 5));
    EXPECT_EQ(5, reg.GetI64Pair(HKEY_CURRENT_USER, Path().c_str(), nullptr, 5));
    EXPECT_FALSE(reg.PutI64Pair(HKEY_CURRENT_USER, Path().c_str(), nullptr, 5));
}

// Each double, down to the smallest subnormal and -DBL_MIN, is stored only as text under F_Flt_
// and must compare equal on reading back.
TEST_F(RegAccessTest, DoublesKeepEveryDigitInTheTypedFormOnly) {
    RegAccess reg;
    for (double v : {0.1, 0.1234567, 1.0 / 3.0, -2.5, 1e300, -DBL_MIN, 4.9406564584124654e-324, 0.0}) {
        ASSERT_TRUE(reg.PutDouble(HKEY_CURRENT_USER, Path().c_str(), L"F", v));
        EXPECT_EQ(v, reg.GetDouble(HKEY_CURRENT_USER, Path().c_str(), L"F", 99.0)) << v;
        EXPECT_EQ(DWORD(REG_SZ), RawGet(L"F_Flt_").type);
        EXPECT_FALSE(RawGet(L"F").found) << "no older form in the registry";
    }
    // Text written by hand in the typed form is read too, so reading does not depend on how
    // PutDouble formats.
    RawSetSz(L"G_Flt_", L"0.1234567");
    EXPECT_EQ(0.1234567, reg.GetDouble(HKEY_CURRENT_USER, Path().c_str(), L"G", 99.0));
    for (double def : {0.1, -1.0 / 7.0, 6.02214076e23})
        EXPECT_EQ(def, reg.GetDouble(HKEY_CURRENT_USER, Path().c_str(), L"Absent", def));
}

// PutRect writes name_LTRB and PutPoint writes name_L_XY as quoted lists separated by blanks.
// INT_MIN and INT_MAX check the full range of each field.
TEST_F(RegAccessTest, RectanglesAndPointsAreQuotedBlankLists) {
    RegAccess reg;
    const RECT rects[] = {{1, 2, 3, 4}, {-5, 0, 100, 20}, {INT_MIN, INT_MAX, -1, 0}};
    const wchar_t* rectTexts[] = {L"\"1 2 3 4\"", L"\"-5 0 100 20\"", L"\"-2147483648 2147483647 -1 0\""};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(reg.PutRect(HKEY_CURRENT_USER, Path().c_str(), L"R", rects[i]));
        EXPECT_EQ(std::wstring(rectTexts[i]) + L'\0', RawGet(L"R_LTRB").Text());
        RECT back = reg.GetRect(HKEY_CURRENT_USER, Path().c_str(), L"R", RECT{9, 9, 9, 9});
        EXPECT_TRUE(EqualRect(&rects[i], &back)) << i;
    }
    ASSERT_TRUE(reg.PutPoint(HKEY_CURRENT_USER, Path().c_str(), L"P", POINT{-7, 8}));
    EXPECT_EQ(std::wstring(L"\"-7 8\"") + L'\0', RawGet(L"P_L_XY").Text());
    POINT p = reg.GetPoint(HKEY_CURRENT_USER, Path().c_str(), L"P", POINT{0, 0});
    EXPECT_EQ(-7, p.x);
    EXPECT_EQ(8, p.y);
    // Neither writer leaves a value under the bare name.
    EXPECT_FALSE(RawGet(L"R").found);
    EXPECT_FALSE(RawGet(L"P").found);

    // Texts stored by hand: every blank ends one item, missing items are 0.
    struct Case {
        const wchar_t* stored;
        RECT expected;
    };
    // Two blanks in a row make an empty item read as 0, which shifts the later numbers: "10  20 30
    // 40" gives 10, 0, 20, 30. Matching single quotes are stripped like double ones; a lone double
    // quote spoils the first item, so left reads 0.
    const Case cases[] = {
        {L"10 20", {10, 20, 0, 0}},   {L"10  20 30 40", {10, 0, 20, 30}},
        {L"'1 2 3 4'", {1, 2, 3, 4}}, {L"\"1 2 3 4'", {0, 2, 3, 4}},  // quotes that do not match stay
        {L"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RawSetSz(L"H_LTRB", c.stored);
        RECT r = reg.GetRect(HKEY_CURRENT_USER, Path().c_str(), L"H", RECT{9, 9, 9, 9});
        EXPECT_TRUE(EqualRect(&c.expected, &r))
            << "stored " << testing::PrintToString(std::wstring(c.stored)) << " read " << r.left << ' '
            << r.top << ' ' << r.right << ' ' << r.bottom;
    }
    // Unquoted text is read for points as well.
    RawSetSz(L"Q_L_XY", L"3 4");
    p = reg.GetPoint(HKEY_CURRENT_USER, Path().c_str(), L"Q", POINT{0, 0});
    EXPECT_EQ(3, p.x);
    EXPECT_EQ(4, p.y);

    // Missing values give the defaults exactly.
    const RECT def{-1, 2, -3, 4};
    RECT r = reg.GetRect(HKEY_CURRENT_USER, Path().c_str(), L"Absent", def);
    EXPECT_TRUE(EqualRect(&def, &r));
    p = reg.GetPoint(HKEY_CURRENT_USER, Path().c_str(), L"Absent", POINT{-11, 12});
    EXPECT_EQ(-11, p.x);
    EXPECT_EQ(12, p.y);
}

// Values go through both DeleteValue and PutStr with a null text; then a leaf key is removed while
// its parent stays.
TEST_F(RegAccessTest, DeleteRemovesValuesAndLeafKeys) {
    RegAccess reg;
    RawSetSz(L"Keep", L"k");
    RawSetSz(L"Drop", L"d");
    EXPECT_TRUE(reg.DeleteValue(HKEY_CURRENT_USER, Path().c_str(), L"Drop"));
    EXPECT_FALSE(RawGet(L"Drop").found);
    EXPECT_TRUE(RawGet(L"Keep").found);
    // A null text deletes like DeleteValue, and it succeeds here because the value exists.
    EXPECT_TRUE(reg.PutStr(HKEY_CURRENT_USER, Path().c_str(), L"Keep", nullptr));
    EXPECT_FALSE(RawGet(L"Keep").found);

    ASSERT_TRUE(reg.PutDword(HKEY_CURRENT_USER, Path(L"Leaf").c_str(), L"V", 1));
    EXPECT_TRUE(reg.DeleteKey(HKEY_CURRENT_USER, Path().c_str(), L"Leaf"));
    EXPECT_FALSE(RegKeyExists(Path(L"Leaf")));
    EXPECT_TRUE(RegKeyExists(Path()));

    // Null names do nothing.
    EXPECT_FALSE(reg.DeleteValue(HKEY_CURRENT_USER, nullptr, L"x"));
    EXPECT_FALSE(reg.DeleteValue(HKEY_CURRENT_USER, Path().c_str(), nullptr));
    EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, Path().c_str(), nullptr));
    EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, nullptr, L"x"));
    // An empty child name would name the parent itself to the registry.
    ASSERT_TRUE(reg.PutDword(HKEY_CURRENT_USER, Path(L"Leaf").c_str(), L"V", 1));
    EXPECT_FALSE(reg.DeleteKey(HKEY_CURRENT_USER, Path(L"Leaf").c_str(), L""));
    EXPECT_TRUE(RegKeyExists(Path(L"Leaf")));
    EXPECT_TRUE(RegKeyExists(Path()));
}

TEST_F(RegAccessTest, EnumerationListsEveryName) {
    RegAccess reg;
    CStringArray out;
    // The stale entry shows whether EnumKeys empties the array before filling it.
    out.Add(L"stale");
    ASSERT_TRUE(reg.PutStr(HKEY_CURRENT_USER, Path().c_str(), L"Only", L"1"));
    EXPECT_TRUE(reg.EnumKeys(HKEY_CURRENT_USER, Path().c_str(), out));
    EXPECT_EQ(0, out.GetSize()) << "emptied first, and no subkeys";

    for (const wchar_t* k : {L"A", L"B", L"C"})
        ASSERT_TRUE(reg.PutDword(HKEY_CURRENT_USER, Path(k).c_str(), L"x", 1));
    EXPECT_TRUE(reg.EnumKeys(HKEY_CURRENT_USER, Path().c_str(), out));
    std::vector<std::wstring> keys;
    for (const CString& s : out) keys.push_back(s.str());
    // Sorting keeps the check independent of the enumeration order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ((std::vector<std::wstring>{L"A", L"B", L"C"}), keys);

    // A value name longer than the first name buffer does not cut the list short.
    const std::wstring longName(3000, L'v');
    RawSetSz(L"First", L"1");
    RawSetSz(longName, L"2");
    RawSetSz(L"Last", L"3");
    // Only is listed as well, since it was written at the start of the test.
    EXPECT_TRUE(reg.EnumValues(HKEY_CURRENT_USER, Path().c_str(), out));
    std::vector<std::wstring> values;
    for (const CString& s : out) values.push_back(s.str());
    std::sort(values.begin(), values.end());
    EXPECT_EQ((std::vector<std::wstring>{L"First", L"Last", L"Only", longName}), values);

    const std::wstring missing = Path(L"Missing");
    // A missing key still empties the array, reports kCannotOpen and leaves the key uncreated.
    out.Add(L"stale");
    EXPECT_FALSE(reg.EnumValues(HKEY_CURRENT_USER, missing.c_str(), out));
    EXPECT_EQ(0, out.GetSize());
    EXPECT_EQ(kCannotOpen + missing, reg.GetErrorText().str());
    EXPECT_FALSE(RegKeyExists(missing));
    EXPECT_FALSE(reg.EnumKeys(HKEY_CURRENT_USER, nullptr, out));
}

// The building blocks: a type query for a type other than DWORD or text keeps the key open.
TEST_F(RegAccessTest, QueryTypeKeepsTheKeyOpenForOtherTypes) {
    const BYTE blob[3] = {1, 2, 3};
    RawSet(L"Blob", REG_BINARY, blob, sizeof blob);
    RegAccess reg;
    // OpenKey keeps the handle inside reg for QueryType and CloseKey; with FALSE the key must
    // already exist, as the Missing case below shows.
    HKEY key = reg.OpenKey(HKEY_CURRENT_USER, Path().c_str(), KEY_QUERY_VALUE, FALSE);
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(DWORD(REG_BINARY), reg.QueryType(L"Blob", REG_BINARY));
    BYTE got[3] = {};
    DWORD cb = sizeof got;
    // The handle OpenKey returned is used directly, and this read needs it still open after
    // QueryType.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Blob", nullptr, nullptr, got, &cb));
    EXPECT_EQ(0, memcmp(blob, got, sizeof blob));
    // CloseKey releases the handle that OpenKey kept.
    EXPECT_TRUE(reg.CloseKey());

    EXPECT_EQ(nullptr, reg.OpenKey(HKEY_CURRENT_USER, Path(L"Missing").c_str(), KEY_QUERY_VALUE, FALSE));
    // With TRUE the key is created, and that is no failure: the error text stays empty.
    EXPECT_NE(nullptr, reg.OpenKey(HKEY_CURRENT_USER, Path(L"Made").c_str(), KEY_QUERY_VALUE, TRUE));
    EXPECT_TRUE(reg.GetErrorText().IsEmpty());
    EXPECT_TRUE(RegKeyExists(Path(L"Made")));
    // QueryType works on the key opened last, here Made; a missing value gives 0 and kNoEntry with
    // that key's path.
    EXPECT_EQ(0u, reg.QueryType(L"Nothing", REG_BINARY));
    EXPECT_EQ(ValueError(kNoEntry, L"Made", L"Nothing"), reg.GetErrorText().str());
}

}  // namespace
