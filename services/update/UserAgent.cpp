/*
 * Builds the pieces of the update check's user-agent text from given values and build constants;
 * each piece carries its own blanks, and JoinUserAgent strings them together. The 32-bit build
 * asks at run time whether it runs under WOW64.
 */
#include "services/update/UserAgent.h"

#include <cstdio>

#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "foundation/StrUtil.h"

namespace {

// The build this text describes, written as the server expects it: the targeted Windows version,
// the class-library version and the compiler version of the build.
const unsigned kTargetWindows = 0x0A00;
const unsigned kClassLibrary = 0x0E00;
const double kCompiler = 19.33;

// Six decimals, then the fraction's trailing zeros and a lone point dropped.
std::wstring ShortDecimal(double v) {
    wchar_t buf[64] = {};
    // For 19.33, "19.330000" trims to "19.33"; for 10, "10.000000" trims to "10".
    swprintf(buf, 64, L"%.6f", v);
    return TrimFractionZeros(buf, 0).c_str();
}

// Inner blanks stay; the outer ones become one on each side, so " MFC e00  " becomes " MFC e00 ".
std::wstring Framed(const std::wstring& text) { return L" " + TrimWS(text) + L" "; }

}  // namespace

std::wstring WindowsVersionTextOf(const std::wstring& productVersion) {
    return L"Windows NT " + ShortDecimal(TextToDouble(productVersion.c_str())) + L" (" + productVersion +
           L")";
}

std::wstring ProgramVersionTextOf(const std::wstring& programName, const std::wstring& programPath,
                                  const std::wstring& fileVersion) {
    std::wstring out;
    const std::wstring file = GetFileNamePartWS(programPath);
    // The file name appears only when a program name is known and differs from it, ignoring case.
    if (!programName.empty() && !EqualsNoCase(programName, file)) out = L"(" + file + L")";
    if (!fileVersion.empty()) out += L" Ver." + ToDecimalPoint(fileVersion.c_str()) + L" ";
    return out;
}

std::wstring BuildFlagsTextOf(bool win64, bool wow64) {
    // win64 takes precedence over wow64, so a 64-bit build never reports WOW64.
    std::wstring out = win64 ? L" Win64 " : (wow64 ? L" WOW64 " : L"");
    return out + L" UNICODE " + L" AFXDLL " + L" Win " + UIntToText(kTargetWindows, 16) + L" ";
}

std::wstring BuildFlagsText() {
#ifdef _WIN64
    return BuildFlagsTextOf(true, false);
#else
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    BOOL wow64 = FALSE;
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    // IsWow64Process is looked up rather than linked; its absence, or a failing call, counts as
    // not WOW64.
    auto fn =
        kernel
            ? reinterpret_cast<IsWow64Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")))
            : nullptr;
    if (!fn || !fn(GetCurrentProcess(), &wow64)) wow64 = FALSE;
    return BuildFlagsTextOf(false, wow64 != FALSE);
#endif
}

std::wstring MfcVersionText() { return Framed(L" MFC " + UIntToText(kClassLibrary, 16) + L"  "); }

std::wstring CompilerVersionText() { return Framed(L"  MSC " + ShortDecimal(kCompiler) + L"  "); }

std::wstring UserNameText() {
    // 257 holds the longest user name plus its terminator.
    wchar_t name[257] = {};
    DWORD size = 257;
    return GetUserNameW(name, &size) ? std::wstring(name) : std::wstring();
}

std::wstring JoinUserAgent(const UserAgentParts& p) {
    // Only the first three pieces get a blank between them; the rest rely on their own framing
    // blanks.
    return p.programName + L" " + p.windowsVersion + L" " + p.programVersion + p.buildFlags + p.mfcVersion +
           p.compilerVersion + p.user;
}
