// test-link: velcore variant_locks_flag
// The user-agent text: its parts from given values, and the whole text in the shape the update
// server reads.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "services/update/UserAgent.h"

namespace {

// The Windows part keeps the full version in brackets and puts the major and minor before it,
// leaving out a ".0" minor. So "10.0.19041.1" gives "NT 10", "6.1.7601.17514" gives "NT 6.1", and
// an empty version gives "0".
TEST(UserAgent, PartsFromGivenValues) {
    EXPECT_EQ(WindowsVersionTextOf(L"10.0.19041.1"), L"Windows NT 10 (10.0.19041.1)");
    EXPECT_EQ(WindowsVersionTextOf(L"6.1.7601.17514"), L"Windows NT 6.1 (6.1.7601.17514)");
    EXPECT_EQ(WindowsVersionTextOf(L""), L"Windows NT 0 ()");

    // The expected program name is compared with the running file's name regardless of case, and
    // only a different name is shown in brackets. Commas and their blanks in the version become
    // dots. An empty version gives an empty part, and an empty expected name shows no bracket.
    EXPECT_EQ(ProgramVersionTextOf(L"Torumi.exe", L"C:\\p\\torumi.EXE", L"1, 2, 3, 4"), L" Ver.1.2.3.4 ");
    EXPECT_EQ(ProgramVersionTextOf(L"Torumi.exe", L"C:\\p\\Renamed.exe", L"1.2"), L"(Renamed.exe) Ver.1.2 ");
    EXPECT_EQ(ProgramVersionTextOf(L"Torumi.exe", L"C:\\p\\Torumi.exe", L""), L"");
    EXPECT_EQ(ProgramVersionTextOf(L"", L"C:\\p\\Torumi.exe", L"1"), L" Ver.1 ");

    // The first flag is Win64 for a 64-bit build, WOW64 for a 32-bit build on 64-bit Windows, and
    // absent otherwise.
    EXPECT_EQ(BuildFlagsTextOf(true, false), L" Win64  UNICODE  AFXDLL  Win a00 ");
    EXPECT_EQ(BuildFlagsTextOf(false, true), L" WOW64  UNICODE  AFXDLL  Win a00 ");
    EXPECT_EQ(BuildFlagsTextOf(false, false), L" UNICODE  AFXDLL  Win a00 ");
    EXPECT_EQ(BuildFlagsText(), BuildFlagsTextOf(sizeof(void*) == 8, false));
    EXPECT_EQ(MfcVersionText(), L" MFC e00 ");
    EXPECT_EQ(CompilerVersionText(), L" MSC 19.33 ");
}

TEST(UserAgent, WholeTextInTheServersShape) {
    UserAgentParts parts{
        L"Torumi.exe",
        WindowsVersionTextOf(L"10.0.19041.1"),
        ProgramVersionTextOf(L"Torumi.exe", L"C:\\Program Files\\Velmora\\Torumi.exe", L"1.2.3.4"),
        BuildFlagsTextOf(true, false),
        MfcVersionText(),
        CompilerVersionText(),
        L"u"};
    // Only the name and the Windows part are followed by one added blank each. The padded parts
    // after them follow directly, so their own spaces make the double blanks, and the last part
    // "u" comes right after the compiler part's trailing space.
    EXPECT_EQ(JoinUserAgent(parts),
              L"Torumi.exe Windows NT 10 (10.0.19041.1)  Ver.1.2.3.4  Win64  UNICODE  AFXDLL  "
              L"Win a00  MFC e00  MSC 19.33 u");
    // Without a version resource the Windows part runs on to the flags after one blank.
    parts.programVersion = ProgramVersionTextOf(L"Torumi.exe", L"C:\\x\\Torumi.exe", L"");
    EXPECT_EQ(
        JoinUserAgent(parts),
        L"Torumi.exe Windows NT 10 (10.0.19041.1)  Win64  UNICODE  AFXDLL  Win a00  MFC e00  MSC 19.33 u");
}

}  // namespace
