/*
 * Starts programs and documents through the shell and finds programs by name. S_Exec collects an
 * optional verb, file and parameters; SetFile resolves a name that does not exist as given through
 * FindProgramPath. Execute hands them to CallShellExecute and shows the reason in a message box
 * when the result is 32 or below. RunCommandLine writes one command line into a batch file in a
 * dated folder and starts it hidden. GetWhich builds on that: it runs where.exe with its output
 * redirected into files, then polls for those files, so a program's path is found without a
 * visible console.
 */
#include "services/ProgramRunner.h"

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "classlib/AppCore.h"
#include "foundation/DeleteList.h"
#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/StrUtil.h"
#include "foundation/TextFile.h"
#include "services/Message.h"
#include "services/MessageBoxLog.h"
#include "services/ShellCall.h"
#include "services/WorkFolder.h"

namespace {

// Texts for the shell's failure results, which are all 32 or below. A code with no text here
// answers nullptr, and ErrorText then writes a generic heading instead.
const wchar_t* ErrorTableText(INT_PTR result) {
    switch (result) {
        case 0:
            return L"The operating system is out of memory or resources.";
        case 2:
            return L"The specified file was not found.";
        case 3:
            return L"The specified path was not found.";
        case 5:
            return L"The operating system denied access to the specified file.";
        case 8:
            return L"There was not enough memory to complete the operation.";
        case 11:
            return L"The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
        case 26:
            return L"A sharing violation occurred.";
        case 27:
            return L"The filename association is incomplete or invalid.";
        case 28:
            return L"The DDE transaction could not be completed because the request timed out.";
        case 29:
            return L"The DDE transaction failed.";
        case 30:
            return L"The DDE transaction could not be completed because other DDE transactions were being "
                   L"processed.";
        case 31:
            return L"There is no application associated with the given file name extension.";
        case 32:
            return L"The specified dynamic-link library was not found.";
        default:
            return nullptr;
    }
}

// An empty path never exists, and FileExistsWS is not asked about it.
bool Exists(const std::wstring& path) { return !path.empty() && FileExistsWS(path.c_str()); }

std::wstring WindowsFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    // The buffer is passed as MAX_PATH. A result of MAX_PATH or more means the path did not fit,
    // and 0 means the call failed; both give the empty text, which callers skip.
    const UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

// A name without folder, drive or scheme: only such a name is looked for in program folders,
// so that a missing full path or a URL never turns into some other program of the same name.
bool IsBareName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"\\/:") == std::wstring::npos;
}

// A file that exists but still has 0 bytes counts as not yet written. GetWhich relies on this
// while the redirected output is still being produced.
bool HasSize(const std::wstring& path) {
    F_Stat st(path.c_str());
    return !st.Failed() && st.GetSize() > 0;
}

// Example: "50% done" becomes "50%% done".
std::wstring DoublePercents(const std::wstring& line) {
    std::wstring out;
    out.reserve(line.size());
    for (wchar_t c : line) {
        out += c;
        if (c == L'%') out += L'%';
    }
    return out;
}

}  // namespace

S_Exec::S_Exec() {
    // Without a main window the shell call gets no owner window.
    CWnd* main = AfxGetMainWnd();
    owner_ = main ? main->GetSafeHwnd() : nullptr;
}

BOOL S_Exec::SetShow(int show) {
    show_ = show;
    return TRUE;
}

BOOL S_Exec::SetVerb(const wchar_t* verb) {
    // A null or empty verb leaves hasVerb_ false, so the shell gets a null verb and uses the
    // file's default action.
    verb_ = verb ? verb : L"";
    hasVerb_ = !verb_.empty();
    return TRUE;
}

BOOL S_Exec::SetFile(const wchar_t* file) {
    const std::wstring text = file ? file : L"";
    // Text that exists as given is kept. Anything else goes through FindProgramPath, which changes
    // only bare names it can find. hasFile_ is set even for empty text.
    file_ = Exists(text) ? text : FindProgramPath(text);
    hasFile_ = true;
    return TRUE;
}

BOOL S_Exec::SetParams(const wchar_t* params) {
    // A null text still counts as parameters given and is passed on as the empty text.
    params_ = params ? params : L"";
    hasParams_ = true;
    return TRUE;
}

BOOL S_Exec::Execute() {
    const wchar_t* verb = hasVerb_ ? verb_.c_str() : nullptr;
    const wchar_t* params = hasParams_ ? params_.c_str() : nullptr;
    // Without SetFile the parameters themselves are opened as the file, and no parameters are
    // passed. Example: SetParams(L"a.txt") alone opens a.txt.
    const wchar_t* file = hasFile_ ? file_.c_str() : params;
    const INT_PTR result = reinterpret_cast<INT_PTR>(
        CallShellExecute(owner_, verb, file, hasFile_ ? params : nullptr, nullptr, show_));
    if (result > 32) return TRUE;
    // verb_ is passed as it stands, so an unset verb shows as Operation="" in the message.
    MessageBoxLog(ErrorText(result, verb_, file_, params_).c_str(), MB_OK);
    return FALSE;
}

BOOL S_Exec::Explore(const wchar_t* params) {
    // The bare name goes through FindProgramPath, which can find it in the Windows folder because
    // it ends in ".exe".
    SetFile(L"explorer.exe");
    SetParams(params);
    return Execute();
}

std::wstring S_Exec::ErrorText(INT_PTR result, const std::wstring& verb, const std::wstring& file,
                               const std::wstring& params) {
    const wchar_t* known = ErrorTableText(result);
    // A known code gives its sentence. Any other code gives "Error" followed by the file and the
    // parameters, and the three labelled lines follow in both cases.
    std::wstring m = known ? std::wstring(known) : L"Error\n" + file + L"\n" + params;
    m += L"\nOperation=\"" + verb + L"\"";
    m += L"\nFile=\"" + file + L"\"";
    m += L"\nParamaters=\"" + params + L"\"";
    return m;
}

std::wstring FindProgramPath(const std::wstring& name) {
    // Names with a folder, drive or scheme come back unchanged, even when they do not exist.
    if (!IsBareName(name)) return name;
    std::wstring candidate =
        Exists(name) ? name : AddSeparator(GetShellFolder(CSIDL_PROGRAM_FILES), L'\\') + name;
    for (const wchar_t* folder : {L"C:\\Program Files\\", L"C:\\Program Files (x86)\\"})
        if (!Exists(candidate)) candidate = folder + name;
    if (!Exists(candidate) && ToLowerWS(GetExtensionWS(name)) == L"exe") {
        for (const std::wstring& folder : {WindowsFolder(), SystemFolder()})
            if (!Exists(candidate) && !folder.empty()) candidate = folder + L"\\" + name;
    }
    // When nothing was found, the bare name itself is returned, not the last folder tried.
    return Exists(candidate) ? candidate : name;
}

std::wstring QuoteArgument(const std::wstring& text) {
    // Text already in matching quotes is left as is.
    if (IsQuoted(text)) return text;
    // Only text holding a space, a control character or a character the command processor treats
    // specially gets wrapped. Example: C:\Program Files\a.exe becomes "C:\Program Files\a.exe",
    // while where.exe stays bare.
    if (text.find_first_of(L", \t\r\n&|<>^()%") == std::wstring::npos) return text;
    return L"\"" + text + L"\"";
}

BOOL IsQuoted(const std::wstring& text) {
    // Needs at least two characters, so a single '"' is not quoted. Mixed quotes such as "a' do
    // not count.
    return text.size() >= 2 && text.front() == text.back() && (text.front() == L'"' || text.front() == L'\'');
}

std::wstring BatchFilePath(const std::wstring& line) {
    // The file name comes from the command line itself. The same line always maps to the same
    // file, which a later run overwrites, and lines sharing their first 50 name characters share a
    // file.
    const std::wstring folder = GetDatedSubFolder(L"cmd_bat");
    std::wstring name = line;
    for (wchar_t& c : name)
        if (c == L'>' || c == L':' || c == L' ') c = L'/';
    name = NormalizeSeparators(name, L'\\');
    // Whatever a file name cannot hold: a quoted path in the line must not put '"' or '<' into
    // the name. A '%' could be a file name's, but the command processor that runs the file
    // would read it as the start of a variable in the file's own path.
    for (wchar_t& c : name)
        if (c < 0x20 || (c && wcschr(L"\\/:*?\"<>|%", c))) c = L'_';
    // At most 50 characters before ".bat" is added.
    if (name.size() > 50) name.resize(50);
    return folder + L"\\" + name + L".bat";
}

BOOL RunCommandLine(const std::wstring& line) {
    const std::wstring path = BatchFilePath(line);
    // In a batch file a single '%' starts a variable, also between quotes.
    WriteTextFileSjis(path.c_str(), DoublePercents(line) + L"\r\n");
    S_Exec exec;
    exec.SetFile(path.c_str());
    exec.SetShow(SW_HIDE);
    // Execute's result is not passed on, and the call returns once the shell has been asked to
    // start the file. GetWhich therefore polls for the command's output rather than relying on it
    // being complete.
    exec.Execute();
    return TRUE;
}

std::wstring GetWhich(const std::wstring& name) {
    // Surrounding blanks are dropped. Blank or empty input gives the empty text without running
    // anything.
    const std::wstring t = TrimWS(name);
    if (t.empty()) return std::wstring();
    // A name with a separator that exists is its own answer. One that does not exist is searched
    // by its file-name part: a missing C:\x\tool.exe asks where.exe for tool.exe.
    if (t.find_first_of(L"\\/") != std::wstring::npos && Exists(t)) return t;

    const std::wstring fn = GetFileNamePartWS(t);
    const std::wstring dated = GetDatedWorkFolder();
    // The work folder's text is joined directly to the name; no separator is added here.
    const std::wstring answer = dated + fn + L".chk";
    const std::wstring error = dated + fn + L".err";
    // An answer left by an earlier call must not be taken for this one's.
    DeleteFileW(answer.c_str());
    DeleteFileW(error.c_str());

    // The System folder's where.exe by its full path: a "where" in the current folder never runs.
    const std::wstring where = SystemFolder() + L"\\where.exe";
    // Each path is quoted if it needs it. Standard output goes to the answer file and errors go to
    // the error file.
    RunCommandLine(QuoteArgument(where) + L" " + QuoteArgument(fn) + L" >" + QuoteArgument(answer) + L" 2>" +
                   QuoteArgument(error));
    // The list lives for the rest of the process, and each call adds its two files and the work
    // folder to it.
    static DelFF_E leftovers;
    leftovers.AddFile(answer);
    leftovers.AddFile(error);
    leftovers.AddFile(dated);

    {
        MessageMFC progress(L"get_which ...", 100);
        // There are up to 100 waits of 100 ms, about ten seconds. The wait ends as soon as either
        // file has content, so an error from where.exe ends it too. The progress reporter closes
        // when the block ends.
        for (int i = 0; i < 100; ++i) {
            if (HasSize(answer) || HasSize(error)) break;
            Sleep(100);
            progress.Step();
        }
    }
    // Only the first line counts, since where.exe may list several matches. When no line was read,
    // after a time-out or an error, the result is the empty text.
    const std::vector<std::wstring> lines = ReadLines(answer.c_str());
    return lines.empty() ? std::wstring() : TrimWS(lines.front());
}
