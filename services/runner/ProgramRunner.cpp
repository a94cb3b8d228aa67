#include "services/runner/ProgramRunner.h"

#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "classlib/AppCore.h"
#include "classlib/Handles.h"
#include "foundation/DeleteList.h"
#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/StrUtil.h"
#include "foundation/TextFile.h"
#include "services/report/DbgDump.h"
#include "services/progress/Message.h"
#include "services/report/MessageBoxLog.h"
#include "services/runner/ShellCall.h"
#include "services/runner/WorkFolder.h"

namespace {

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

bool Exists(const std::wstring& path) { return !path.empty() && FileExistsWS(path.c_str()); }

std::wstring WindowsFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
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

std::wstring DoublePercents(const std::wstring& line) {
    std::wstring out;
    out.reserve(line.size());
    for (wchar_t c : line) {
        out += c;
        if (c == L'%') out += L'%';
    }
    return out;
}

// What QuoteArgument puts in front of an argument it cannot quote.
const wchar_t kRefusedArgument = L'\0';

// Batch file names are cut to this many characters.
const size_t kBatchNameLength = 50;

// A text for the log: NUL, CR and LF written as \0, \r and \n.
std::wstring Visible(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\0')
            out += L"\\0";
        else if (c == L'\r')
            out += L"\\r";
        else if (c == L'\n')
            out += L"\\n";
        else
            out += c;
    }
    return out;
}

// Starts the program with one quoted argument, hidden, its standard output and error written to
// two new files; the process, or nothing when a file or the process cannot be made.
UniqueHandle StartHidden(const std::wstring& program, const std::wstring& argument,
                         const std::wstring& outPath, const std::wstring& errPath) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueFile out(CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    UniqueFile err(CreateFileW(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out || !err) return UniqueHandle();
    std::wstring line = L"\"" + program + L"\" \"" + argument + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = nullptr;
    si.hStdOutput = out.get();
    si.hStdError = err.get();
    PROCESS_INFORMATION pi{};
    // Without a console of its own: a console host made for the program would inherit the
    // output files as well and may hold them after the program ended, so that the next lookup
    // of the same name could not make its answer file afresh.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                        nullptr, &si, &pi))
        return UniqueHandle();
    CloseHandle(pi.hThread);
    return UniqueHandle(pi.hProcess);
}

}  // namespace

S_Exec::S_Exec() {
    CWnd* main = AfxGetMainWnd();
    m_owner = main ? main->GetSafeHwnd() : nullptr;
}

BOOL S_Exec::SetShow(int show) {
    m_show = show;
    return TRUE;
}

BOOL S_Exec::SetVerb(const wchar_t* verb) {
    m_verb = verb ? verb : L"";
    m_hasVerb = !m_verb.empty();
    return TRUE;
}

BOOL S_Exec::SetFile(const wchar_t* file) {
    const std::wstring text = file ? file : L"";
    m_file = Exists(text) ? text : FindProgramPath(text);
    m_hasFile = true;
    return TRUE;
}

BOOL S_Exec::SetParams(const wchar_t* params) {
    m_params = params ? params : L"";
    m_hasParams = true;
    return TRUE;
}

BOOL S_Exec::Execute() {
    const wchar_t* verb = m_hasVerb ? m_verb.c_str() : nullptr;
    const wchar_t* params = m_hasParams ? m_params.c_str() : nullptr;
    const wchar_t* file = m_hasFile ? m_file.c_str() : params;
    const INT_PTR result = reinterpret_cast<INT_PTR>(
        CallShellExecute(m_owner, verb, file, m_hasFile ? params : nullptr, nullptr, m_show));
    if (result > 32) return TRUE;
    MessageBoxLog(ErrorText(result, m_verb, m_file, m_params).c_str(), MB_OK);
    return FALSE;
}

BOOL S_Exec::Explore(const wchar_t* params) {
    SetFile(L"explorer.exe");
    SetParams(params);
    return Execute();
}

std::wstring S_Exec::ErrorText(INT_PTR result, const std::wstring& verb, const std::wstring& file,
                               const std::wstring& params) {
    const wchar_t* known = ErrorTableText(result);
    std::wstring m = known ? std::wstring(known) : L"Error\n" + file + L"\n" + params;
    m += L"\nOperation=\"" + verb + L"\"";
    m += L"\nFile=\"" + file + L"\"";
    m += L"\nParamaters=\"" + params + L"\"";
    return m;
}

std::wstring FindProgramPath(const std::wstring& name) {
    if (!IsBareName(name)) return name;
    std::wstring candidate =
        Exists(name) ? name : AddSeparator(GetShellFolder(CSIDL_PROGRAM_FILES), L'\\') + name;
    for (const wchar_t* folder : {L"C:\\Program Files\\", L"C:\\Program Files (x86)\\"})
        if (!Exists(candidate)) candidate = folder + name;
    if (!Exists(candidate) && ToLowerWS(GetExtensionWS(name)) == L"exe") {
        for (const std::wstring& folder : {WindowsFolder(), SystemFolder()})
            if (!Exists(candidate) && !folder.empty()) candidate = folder + L"\\" + name;
    }
    return Exists(candidate) ? candidate : name;
}

std::wstring QuoteArgument(const std::wstring& text) {
    // The command processor knows no escape inside double quotes: a '"' in the text would end the
    // quoting there and let the rest be read as commands, and a line break ends the line itself.
    const bool wrapped = IsQuoted(text);
    const std::wstring inner = wrapped ? text.substr(1, text.size() - 2) : text;
    if (inner.find_first_of(L"\"\r\n") != std::wstring::npos) return std::wstring(1, kRefusedArgument) + text;
    if (wrapped) return text;
    if (text.find_first_of(L", \t\r\n&|<>^()%") == std::wstring::npos) return text;
    return L"\"" + text + L"\"";
}

BOOL IsQuoted(const std::wstring& text) {
    // Only double quotes quote for the command processor; single quotes are ordinary characters.
    return text.size() >= 2 && text.front() == L'"' && text.back() == L'"';
}

std::wstring BatchFilePath(const std::wstring& line) {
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
    if (name.size() > kBatchNameLength) {
        // A character outside the basic plane is two units; half of one is no character.
        const bool splitsPair =
            IS_HIGH_SURROGATE(name[kBatchNameLength - 1]) && IS_LOW_SURROGATE(name[kBatchNameLength]);
        name.resize(splitsPair ? kBatchNameLength - 1 : kBatchNameLength);
    }
    return folder + L"\\" + name + L".bat";
}

BOOL RunCommandLine(const std::wstring& line) {
    // A line break would end the command there and start whatever follows as the next one; a
    // NUL is what QuoteArgument gives for an argument it cannot quote.
    if (line.find_first_of(std::wstring(L"\0\r\n", 3)) != std::wstring::npos) {
        LogMessage((L"RunCommandLine: not run, the line holds a line break or an argument that cannot be "
                    L"quoted: " +
                    Visible(line))
                       .c_str());
        return FALSE;
    }
    const std::wstring path = BatchFilePath(line);
    // In a batch file a single '%' starts a variable, also between quotes. The command processor
    // reads the file in the OEM code page.
    if (!WriteTextFileInCodePage(path.c_str(), DoublePercents(line) + L"\r\n", GetOEMCP())) return FALSE;
    S_Exec exec;
    exec.SetFile(path.c_str());
    exec.SetShow(SW_HIDE);
    return exec.Execute();
}

std::wstring GetWhich(const std::wstring& name) {
    const std::wstring t = TrimWS(name);
    if (t.empty()) return std::wstring();
    if (t.find_first_of(L"\\/") != std::wstring::npos && Exists(t)) return t;

    const std::wstring fn = GetFileNamePartWS(t);
    // Quoted, the name stays one argument of where.exe only when it holds no double quote; and
    // no command name holds a line break.
    if (fn.find_first_of(L"\"\r\n") != std::wstring::npos) {
        LogMessage((L"GetWhich: not asked, the name cannot be quoted: " + Visible(fn)).c_str());
        return std::wstring();
    }
    const std::wstring system = SystemFolder();
    if (system.empty()) return std::wstring();
    const std::wstring dated = GetDatedWorkFolder();
    const std::wstring answer = dated + fn + L".chk";
    const std::wstring error = dated + fn + L".err";
    static DelFF_E leftovers;
    leftovers.AddFile(answer);
    leftovers.AddFile(error);
    leftovers.AddFile(dated);

    // The System folder's where.exe by its full path (a "where" in the current folder never
    // runs), started directly: no command processor reads the name or the paths, so they reach
    // it whatever they hold and whatever the code pages.
    UniqueHandle process = StartHidden(system + L"\\where.exe", fn, answer, error);
    if (!process) return std::wstring();
    bool ended = false;
    {
        MessageMFC progress(L"get_which ...", 100);
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = WaitForSingleObject(process.get(), 100) == WAIT_OBJECT_0;
            if (!ended) progress.Step();
        }
    }
    if (!ended) {
        // An answer still being written is no answer.
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 5000);
        return std::wstring();
    }
    const std::vector<std::wstring> lines = ReadLines(answer.c_str());
    return lines.empty() ? std::wstring() : TrimWS(lines.front());
}
