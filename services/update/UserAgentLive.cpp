// The user-agent parts that read the running system: the program, its version resource, the
// Windows programs' versions and the user.
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "services/about/FVersion.h"
#include "services/runner/ProgramRunner.h"
#include "services/update/UserAgent.h"
#include "services/runner/WorkFolder.h"

std::wstring FileVersionOf(const std::wstring& path) { return FVersion(path).FileVersion(); }

std::wstring WindowsProductVersion() {
    const std::wstring where = GetWhich(L"where");
    const std::wstring winver = GetWhich(L"winver");
    const std::wstring explorer = GetWhich(L"explorer");
    std::wstring file = GetProgramPathWS();
    // All three lookups run before any is tested, and the order tried is winver, where, explorer,
    // not the order in which they were looked up.
    for (const std::wstring* f : {&winver, &where, &explorer}) {
        if (!f->empty() && FileExistsWS(f->c_str())) {
            file = *f;
            break;
        }
    }
    // Blanks are dropped and ',' written '.', so the version reaches WindowsVersionTextOf in
    // dotted form.
    return ToDecimalPoint(FVersion(file).ProductVersion().c_str());
}

std::wstring WindowsVersionText() { return WindowsVersionTextOf(WindowsProductVersion()); }

std::wstring ProgramVersionText() {
    return ProgramVersionTextOf(GetProgramName(), GetProgramPathWS(), FileVersionOf(GetProgramPathWS()));
}

std::wstring BuildUserAgent() {
    // A function-local static, built once on the first call with thread-safe initialisation; later
    // changes, such as another user name, are not seen.
    static const std::wstring text =
        JoinUserAgent({GetProgramName(), WindowsVersionText(), ProgramVersionText(), BuildFlagsText(),
                       MfcVersionText(), CompilerVersionText(), UserNameText()});
    return text;
}
