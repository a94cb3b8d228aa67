// The extension's settings additions: three-value settings in their typed and plain forms
// through INI stores, registry-backed stores and raw registry access, their texts, and the
// product-store integer reader.
// test-link: velthumb velcore variant_locks_kernel
// test-serial
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "classlib/AppCore.h"
#include "services/settings/ProfileCache.h"
#include "services/settings/ProfileINI.h"
#include "services/settings/SettingsFolder.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/IniTestSupport.h"
#include "tests/services/settings/ProfileTestSupport.h"
#include "tests/support/FileTimes.h"
#include "thumbext/document/DocKind.h"
#include "thumbext/picture/ExtSettings.h"

using namespace profiletest;

// Lets gtest print a Point3 as (x, y, z) when an EXPECT_EQ on two points fails, instead of dumping
// the object's bytes.
void PrintTo(const Point3& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ", " << p.z << ")"; }

namespace {

// One whole number, one fraction and one negative, so each text form shows how it writes each
// kind: the typed form gives "1 2.5 -3" and the plain form "1.000000 2.500000 -3.000000".
const Point3 kSample{1, 2.5, -3};

// ---- texts ----------------------------------------------------------------------------------

TEST(Point3Text, TypedFormKeepsEveryDigitAndIsQuoted) {
    // The typed form writes the shortest digits and wraps them in double quotes; the plain form
    // below writes six decimals with no quotes.
    EXPECT_EQ(L"\"1 2.5 -3\"", Point3ToText(kSample));
    EXPECT_EQ(L"1.000000 2.500000 -3.000000", Point3ToPlainText(kSample));
    // 0.1 has no exact binary value, 1e300 is huge and -2.5e-7 is tiny, so an exact round trip
    // shows the typed text holds enough digits for any double.
    const Point3 awkward{0.1, 1e300, -2.5e-7};
    EXPECT_EQ(awkward, ParsePoint3(Point3ToText(awkward)));
    // Six decimals round -2.5e-7 to -0.000000, keeping the sign, and 123456.789 gains three zeros;
    // the plain form never uses exponents here.
    EXPECT_EQ(L"0.100000 -0.000000 123456.789000", Point3ToPlainText(Point3{0.1, -2.5e-7, 123456.789}));
}

// Every single blank ends a field, so a double blank makes an empty field that reads 0 and shifts
// the rest along: "1  2 3" gives (1, 0, 2). A leading blank zeroes x, missing fields read 0, a
// field that is not a number reads 0, and a fourth field is dropped.
TEST(Point3Text, ParsingSplitsAtEveryBlank) {
    struct Case {
        const wchar_t* text;
        Point3 typed;  // ParsePoint3: one pair of quotes removed
        Point3 plain;  // ParsePoint3Plain: quotes kept
    } cases[] = {
        {L"\"1 2 3\"", {1, 2, 3}, {0, 2, 3}},
        {L"'4 5 6'", {4, 5, 6}, {0, 5, 6}},
        {L"1 2", {1, 2, 0}, {1, 2, 0}},
        {L"1  2 3", {1, 0, 2}, {1, 0, 2}},
        {L" 7 8 9", {0, 7, 8}, {0, 7, 8}},
        {L"", {0, 0, 0}, {0, 0, 0}},
        {L"1.5e2 -0.25 x", {150, -0.25, 0}, {150, -0.25, 0}},
        {L"1 2 3 4", {1, 2, 3}, {1, 2, 3}},
    };
    // In the quoted rows the plain parser sees '"1' or ''4' as its first field and reads 0, yet
    // the closing quote does not stop the last field from reading as 3 or 6.
    for (const auto& c : cases) {
        // Each wide character is narrowed one by one, which prints these all-ASCII cases intact.
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        EXPECT_EQ(c.typed, ParsePoint3(c.text));
        EXPECT_EQ(c.plain, ParsePoint3Plain(c.text));
    }
}

// ---- INI stores -----------------------------------------------------------------------------

class Point3IniTest : public ::testing::Test {
protected:
    ScratchDir m_dir{L"point3"};
    FakeClockScope m_clock;
    // Profile is given the name without an extension; File() is the INI file the tests expect it
    // to write and read.
    std::wstring Base() const { return m_dir / L"store"; }
    std::wstring File() const { return Base() + L".ini"; }
};

TEST_F(Point3IniTest, WriteStoresTypedThenPlainAndReadAnswersThePlainForm) {
    Profile p(Base().c_str());
    // One write puts two keys in the section: K_P_3_ with the quoted typed text and K with the
    // plain text.
    ASSERT_TRUE(p.WritePoint3(L"S", L"K", kSample));
    const std::wstring text = IniFileText(File());
    const size_t typed = text.find(L"K_P_3_=\"1 2.5 -3\"");
    const size_t plain = text.find(L"K=1.000000 2.500000 -3.000000");
    // On failure the whole file is printed, so a wrongly named key or format can be seen.
    ASSERT_NE(std::wstring::npos, typed) << std::string(text.begin(), text.end());
    ASSERT_NE(std::wstring::npos, plain);
    // The read answers from the plain key K; kSample has no more than six decimals, so it comes
    // back equal.
    EXPECT_EQ(kSample, p.ReadPoint3(L"S", L"K", Point3{9, 9, 9}));

    // Only six decimals come back, whatever the typed form holds.
    ASSERT_TRUE(p.WritePoint3(L"S", L"F", Point3{0.1234567, 2, 3}));
    // The raw reader returns the typed key's text, and ParsePoint3 accepts it with or without
    // quotes; the seventh decimal is still there.
    EXPECT_EQ((Point3{0.1234567, 2, 3}), ParsePoint3(RawIni(File(), L"S", L"F_P_3_").c_str()));
    // 0.1234567 rounds to 0.123457 in the plain key, and the read uses that key, not the exact
    // typed one.
    EXPECT_EQ((Point3{0.123457, 2, 3}), p.ReadPoint3(L"S", L"F", Point3{}));
}

// A read depends on the plain key alone: a typed key with no plain key beside it still gives the
// default.
TEST_F(Point3IniTest, TypedKeyAloneReadsAsTheDefault) {
    RawIniWrite(File(), L"S", L"K_P_3_", L"\"4 5 6\"");
    Profile p(Base().c_str());
    const Point3 def{-1, 0.5, 8};
    EXPECT_EQ(def, p.ReadPoint3(L"S", L"K", def));
    // With write-back off, the read creates no plain key.
    EXPECT_EQ(kMissing, RawIni(File(), L"S", L"K"));
}

// With Debug/Write set to 1 a read stores what it found: the typed key is written again with what
// it held and the plain key, which was missing, gets the default in plain form. The value returned
// is still the default, not the typed one.
TEST_F(Point3IniTest, WriteBackSwitchStoresWhatTheTwoReadsFound) {
    RawIniWrite(File(), L"Debug", L"Write", L"1");
    RawIniWrite(File(), L"S", L"K_P_3_", L"\"4 5 6\"");
    Profile p(Base().c_str());
    ASSERT_EQ(1, p.GetWriteBackSwitch());
    const Point3 def{-1, 0.5, 8};
    EXPECT_EQ(def, p.ReadPoint3(L"S", L"K", def));
    EXPECT_EQ(L"4 5 6", RawIni(File(), L"S", L"K_P_3_"));
    EXPECT_EQ(L"-1.000000 0.500000 8.000000", RawIni(File(), L"S", L"K"));
}

TEST_F(Point3IniTest, PlainReaderSplitsLikeTheTypedOne) {
    Profile p(Base().c_str());
    struct Case {
        const wchar_t* stored;
        Point3 expected;
    } cases[] = {
        {L"1 2", {1, 2, 0}},
        {L"1  2 3", {1, 0, 2}},
        {L"7.25 -8 9", {7.25, -8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.stored, c.stored + wcslen(c.stored)));
        RawIniWrite(File(), L"S", L"K", c.stored);
        // The raw write goes past the profile, so its cache is flushed before each read and the
        // read sees this case's text, not one kept from the case before.
        ProfileCache::FlushNow(0);
        // ReadPoint3F reads the plain key only and splits it exactly as ParsePoint3Plain does.
        EXPECT_EQ(c.expected, p.ReadPoint3F(L"S", L"K", Point3{9, 9, 9}));
    }
    // A key that is not there gives back the default unchanged.
    EXPECT_EQ(kSample, p.ReadPoint3F(L"S", L"Missing", kSample));
}

TEST_F(Point3IniTest, MissingSectionOrKeyWritesNothing) {
    Profile p(Base().c_str());
    // Pass 0 has no section and pass 1 has no key; in both, writes return FALSE and reads return
    // the default.
    for (int which = 0; which < 2; ++which) {
        const wchar_t* s = which ? L"S" : nullptr;
        const wchar_t* k = which ? nullptr : L"K";
        EXPECT_FALSE(p.WritePoint3F(s, k, kSample));
        EXPECT_FALSE(p.WritePoint3(s, k, kSample));
        EXPECT_EQ(kSample, p.ReadPoint3(s, k, kSample));
        EXPECT_EQ(kSample, p.ReadPoint3F(s, k, kSample));
    }
    // None of the calls above created the INI file.
    EXPECT_FALSE(ScratchDir::Exists(File()));
}

TEST_F(Point3IniTest, IniStoreOfItsOwnKeepsBothForms) {
    const std::wstring file = m_dir / L"own.ini";
    {
        ProfileINI ini(file.c_str());
        ASSERT_TRUE(ini.WritePoint3(L"S", L"K", kSample));
        EXPECT_EQ(kSample, ini.ReadPoint3(L"S", L"K", Point3{}));
    }
    // The raw INI read shows the typed text without its quotes; the registry reads below show them
    // kept.
    EXPECT_EQ(L"1 2.5 -3", RawIni(file, L"S", L"K_P_3_"));
    EXPECT_EQ(L"1.000000 2.500000 -3.000000", RawIni(file, L"S", L"K"));
}

// ---- registry -------------------------------------------------------------------------------

class Point3RegistryTest : public ::testing::Test {
protected:
    // Deletes the whole per-test key tree, so no values are left behind in HKEY_CURRENT_USER.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, m_root.c_str()); }
    // A tag made new for each run keeps repeated or concurrent runs from sharing values.
    std::wstring m_root = L"Software\\VelmoraTest\\" + UniqueTag(L"Point3");
    FakeClockScope m_clock;
};

TEST_F(Point3RegistryTest, RegAccessKeepsOnlyTheTypedFormAndReadsItBackExactly) {
    RegAccess reg;
    const Point3 awkward{0.1, 1e300, -2.5e-7};
    // RegAccess stores only the typed value, named with the _P_3_ suffix; no plain value is
    // written.
    ASSERT_TRUE(reg.PutPoint3(HKEY_CURRENT_USER, m_root.c_str(), L"P", awkward));
    const std::wstring raw = RawReg(m_root, L"P_P_3_");
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(L'"', raw.front());
    EXPECT_EQ(L'"', raw.back());
    EXPECT_EQ(raw, Point3ToText(awkward).str());
    EXPECT_EQ(kMissing, RawReg(m_root, L"P"));
    EXPECT_EQ(awkward, reg.GetPoint3(HKEY_CURRENT_USER, m_root.c_str(), L"P", Point3{}));
    // A missing value gives the default exactly; a value without quotes parses as well.
    EXPECT_EQ(awkward, reg.GetPoint3(HKEY_CURRENT_USER, m_root.c_str(), L"None", awkward));
    ASSERT_TRUE(reg.PutStr(HKEY_CURRENT_USER, m_root.c_str(), L"Q_P_3_", L"4 5.5 6"));
    // A typed value written by PutStr without quotes still parses to the same three numbers.
    EXPECT_EQ((Point3{4, 5.5, 6}), reg.GetPoint3(HKEY_CURRENT_USER, m_root.c_str(), L"Q", Point3{}));
    // With no value name the put fails, and the get returns the default without touching the
    // registry.
    EXPECT_FALSE(reg.PutPoint3(HKEY_CURRENT_USER, m_root.c_str(), nullptr, awkward));
    EXPECT_EQ(awkward, reg.GetPoint3(HKEY_CURRENT_USER, m_root.c_str(), nullptr, awkward));
}

TEST_F(Point3RegistryTest, RegistryBackedStoreKeepsBothFormsAsTexts) {
    // The tag leaves out "Software\\"; with it as the app's registry key, the Profile named
    // "Store" keeps section S under m_root\\Store\\S, as the raw reads below expect.
    const std::wstring tag = m_root.substr(std::wstring(L"Software\\").size());
    auto app = std::make_unique<CWinApp>(L"Point3App");
    app->SetRegistryKey(tag.c_str());
    {
        Profile p(L"Store");
        ASSERT_TRUE(p.WritePoint3(L"S", L"K", kSample));
        const std::wstring key = m_root + L"\\Store\\S";
        EXPECT_EQ(L"\"1 2.5 -3\"", RawReg(key, L"K_P_3_"));
        EXPECT_EQ(L"1.000000 2.500000 -3.000000", RawReg(key, L"K"));
        // Both forms are REG_SZ texts here, and, unlike the INI reads, the typed text comes back
        // with its quotes.
        EXPECT_EQ(kSample, p.ReadPoint3(L"S", L"K", Point3{}));
        // The registry keeps quotes, so a quoted plain text reads its first value as 0.
        RegAccess().PutStr(HKEY_CURRENT_USER, key.c_str(), L"Q", L"\"1 2 3\"");
        ProfileCache::FlushNow(0);
        EXPECT_EQ((Point3{0, 2, 3}), p.ReadPoint3F(L"S", L"Q", Point3{}));
    }
    // The Profile has already gone out of scope when the app object is destroyed.
    app.reset();
}

TEST(RegAccessTexts, RectanglesAndPointsAreQuoted) {
    // Rectangles and points use the same quoted, blank-separated form, with negatives written with
    // a minus sign.
    EXPECT_EQ(L"\"-5 0 100 20\"", RectToText(RECT{-5, 0, 100, 20}));
    EXPECT_EQ(L"\"3 -4\"", PointToText(POINT{3, -4}));
}

// ---- the product store ----------------------------------------------------------------------

TEST(ProductInt, ReadsTheProductStoreOfTheSettingsFolder) {
    // The product store is an INI file in a scratch settings folder; before anything is written
    // there, the read gives the default.
    initest::SettingsFolderOverride settings(L"prodint");
    FakeClockScope clock;
    const std::wstring file = settings / L"Velmora.ini";
    EXPECT_EQ(-7, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", -7));
    RawIniWrite(file, L"Draw", L"MetaFile_Draw_UseBounds", L"0");
    ProfileCache::FlushNow(0);
    // A stored 0 is a real value: it wins over a default of 1.
    EXPECT_EQ(0, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 1));
    RawIniWrite(file, L"DocIB", L"MakeTitleMF", L"12");
    // This read comes with no flush in between and still sees 12; this key had not been read
    // before.
    EXPECT_EQ(12, ReadProductInt(L"DocIB", L"MakeTitleMF", 0));
}

// Values and extension lists kept between calls show every change of the file at once: one
// written just now, and one of the same size written at another (settled) time.
TEST(ProductInt, KeptValuesAndListsFollowTheFile) {
    initest::SettingsFolderOverride settings(L"prodkept");
    const std::wstring file = settings / L"Velmora.ini";
    RawIniWrite(file, L"Draw", L"MetaFile_Draw_UseBounds", L"5");
    // The extension list is stored with the literal characters \r\n after each extension;
    // IsCsvKind tests a path's extension against that list.
    RawIniWrite(file, L"DocIB", L"File_C_SV_Ext", L"abc\\r\\n");
    ProfileCache::FlushNow(0);
    EXPECT_EQ(5, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 1));
    EXPECT_TRUE(IsCsvKind(L"C:\\docs\\x.abc"));
    EXPECT_FALSE(IsCsvKind(L"C:\\docs\\x.abd"));

    // 5 becomes 6 and abc becomes abd, so the file keeps its size; the change is still seen
    // because the file was written just now.
    RawIniWrite(file, L"Draw", L"MetaFile_Draw_UseBounds", L"6");
    RawIniWrite(file, L"DocIB", L"File_C_SV_Ext", L"abd\\r\\n");
    ProfileCache::FlushNow(0);
    EXPECT_EQ(6, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 1));
    EXPECT_FALSE(IsCsvKind(L"C:\\docs\\x.abc"));
    EXPECT_TRUE(IsCsvKind(L"C:\\docs\\x.abd"));

    // Settled: the file's time an hour back, read twice (the second from what was kept), then
    // the same sizes written at another settled time.
    ASSERT_TRUE(SetModifiedFromNow(file, -3600));
    EXPECT_EQ(6, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 1));
    EXPECT_TRUE(IsCsvKind(L"C:\\docs\\x.abd"));
    ASSERT_TRUE(SetModifiedFromNow(file, -3600));
    EXPECT_EQ(6, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 1));
    EXPECT_TRUE(IsCsvKind(L"C:\\docs\\x.abd"));
    RawIniWrite(file, L"Draw", L"MetaFile_Draw_UseBounds", L"7");
    RawIniWrite(file, L"DocIB", L"File_C_SV_Ext", L"abe\\r\\n");
    ProfileCache::FlushNow(0);
    // The sizes again match the content before (7 for 6, abe for abd); only the different settled
    // time shows the file changed, and both kept values follow it.
    ASSERT_TRUE(SetModifiedFromNow(file, -1800));
    EXPECT_EQ(7, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 1));
    EXPECT_TRUE(IsCsvKind(L"C:\\docs\\x.abe"));
    EXPECT_FALSE(IsCsvKind(L"C:\\docs\\x.abd"));
}

// A fresh account has no settings file: what was read without one is kept until a file is made,
// and a file's values until it goes again.
TEST(ProductInt, KeptValuesFollowAFileMadeAndRemoved) {
    initest::SettingsFolderOverride settings(L"prodnone");
    const std::wstring file = settings / L"Velmora.ini";
    // Both passes read without a file, and neither read makes the file.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(4, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 4));
        EXPECT_FALSE(IsCsvKind(L"C:\\docs\\x.abc"));
        EXPECT_FALSE(ScratchDir::Exists(file));
    }
    RawIniWrite(file, L"Draw", L"MetaFile_Draw_UseBounds", L"8");
    RawIniWrite(file, L"DocIB", L"File_C_SV_Ext", L"abc\\r\\n");
    ProfileCache::FlushNow(0);
    // The new file's time is set an hour back, so it is settled by the time it is first read.
    ASSERT_TRUE(SetModifiedFromNow(file, -3600));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(8, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 4));
        EXPECT_TRUE(IsCsvKind(L"C:\\docs\\x.abc"));
    }
    // Once the file is deleted, the defaults and the empty list come back.
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    ProfileCache::FlushNow(0);
    EXPECT_EQ(4, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 4));
    EXPECT_FALSE(IsCsvKind(L"C:\\docs\\x.abc"));
}

// Within one look scope the registry and the file are looked at once: a change made inside it
// is seen after it ends, the choice of folder as well as the file's values.
TEST(ProductInt, ALookScopeSeesTheSettingsOnce) {
    initest::SettingsFolderOverride settings(L"prodscope");
    ScratchDir other(L"prodscope_other");
    const std::wstring file = settings / L"Velmora.ini";
    RawIniWrite(file, L"Draw", L"MetaFile_Draw_UseBounds", L"1");
    ProfileCache::FlushNow(0);
    EXPECT_EQ(1, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 0));  // through a store, which stamps
    ASSERT_TRUE(SetModifiedFromNow(file, -3600));
    EXPECT_EQ(1, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 0));  // kept, for the settled file
    {
        SettingsLookScope looks;
        // Inside the scope the settings are looked at once and then kept.
        EXPECT_EQ(1, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 0));
        RawIniWrite(file, L"Draw", L"MetaFile_Draw_UseBounds", L"2");
        ProfileCache::FlushNow(0);
        ASSERT_TRUE(SetModifiedFromNow(file, -1800));
        // A new value at a new settled time is not seen while the scope lasts.
        EXPECT_EQ(1, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 0));
        {
            SettingsLookScope inner;  // an inner scope changes nothing
            // ProductFolderOverride still names the scratch settings folder.
            EXPECT_EQ(settings.path(), ProductFolderOverride());
        }
        settings.PointAt(other.path());
        // Pointing the override at another folder is not seen inside the scope either, and neither
        // are that folder's values.
        EXPECT_EQ(settings.path(), ProductFolderOverride());
        EXPECT_EQ(1, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 0));
    }
    EXPECT_EQ(other.path(), ProductFolderOverride());
    // After the scope ends, the other folder is used; it has no INI file, so the default 0 comes
    // back.
    EXPECT_EQ(0, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 0));
    settings.PointAt(settings.path());
    // Back on the first folder, the value written inside the scope is now read.
    EXPECT_EQ(2, ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 0));
}

// The product's registry key stays open between looks; a key deleted and made anew (by another
// program, say) is still followed.
TEST(ProductInt, FolderOverrideFollowsAKeyMadeAnew) {
    // The product's real key is copied aside, so the test can delete and remake it and then put it
    // back as it was.
    const std::wstring key = initest::ProductKey();
    const std::wstring saved = L"Software\\VelTestSaved_prodkey";
    // A copy left by an earlier run that did not finish is removed first.
    RegDeleteTreeW(HKEY_CURRENT_USER, saved.c_str());
    UniqueRegKey product, copy;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, product.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, saved.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, copy.put(), nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegCopyTreeW(product.get(), nullptr, copy.get()));
    // The handle is closed before the key is deleted and remade below.
    product.reset();
    // Creates the product key if it is gone and sets IniFullBase; the byte count includes the
    // terminating NUL.
    auto setOverride = [&](const wchar_t* text) {
        UniqueRegKey k;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                                 nullptr, k.put(), nullptr));
        RegSetValueExW(k.get(), L"IniFullBase", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
    };
    setOverride(L"C:\\first");
    EXPECT_EQ(L"C:\\first", ProductFolderOverride());
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()));  // the key with it
    // With the key gone there is no override, and the empty string is returned.
    EXPECT_EQ(L"", ProductFolderOverride());
    setOverride(L"C:\\second");
    // The key is made anew here, and the new value is still followed.
    EXPECT_EQ(L"C:\\second", ProductFolderOverride());
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()));
    setOverride(L"C:\\third");
    EXPECT_EQ(L"C:\\third", ProductFolderOverride());
    // The product's key as it was.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, product.put(), nullptr));
    // The saved copy is put back into the remade product key, then closed and removed.
    ASSERT_EQ(ERROR_SUCCESS, RegCopyTreeW(copy.get(), nullptr, product.get()));
    copy.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, saved.c_str());
}

TEST(ProfileCacheEntry, DefaultEntryIsEmptyWithValueMinusOne) {
    ProfileC_1 e;
    // A default entry has empty file, section, key and text, -1 as its integer and no hits.
    EXPECT_EQ(L"", e.GetFile());
    EXPECT_EQ(L"", e.GetSection());
    EXPECT_EQ(L"", e.GetKey());
    EXPECT_EQ(L"", e.GetStrValue());
    EXPECT_EQ(-1, e.GetIntValue());
    EXPECT_EQ(0, e.GetHits());
}

}  // namespace
