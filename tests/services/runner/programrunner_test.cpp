// test-link: velcore variant_locks_flag
// The program runner: the error box of a refused start (through a recorded shell call), the
// program locator, quoting, batch file names, hostile arguments run end to end through the
// command processor and through the command locator against the test prefix's fake where.exe
// (Wine's own prints nothing), also from temporary folders whose paths hold a blank and '&' or
// characters of no single code page. Batch files are written in the OEM code page, so the suite
// runs under both.
// test-timeout: 400
// test-code-pages: both
// test-serial              (its error boxes are read back from the shared hourly debug log)
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/Handles.h"
#include "foundation/NumText.h"
#include "services/runner/ProgramRunner.h"
#include "services/runner/ShellCall.h"
#include "services/runner/WorkFolder.h"
#include "tests/support/ScratchDir.h"
#include "tests/services/LogFiles.h"
#include "tests/support/ChildProcess.h"

namespace {

struct ShellCallRecord {
    int calls = 0;
    HWND owner = nullptr;
    bool verbNull = true, fileNull = true, paramsNull = true, folderNull = true;
    std::wstring verb, file, params;
    INT show = -1;
    INT_PTR answer = 42;
};
ShellCallRecord g_shell;

std::wstring Text(LPCWSTR s) { return s ? std::wstring(s) : std::wstring(); }

HINSTANCE WINAPI RecordShellCall(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR folder,
                                 INT show) {
    ++g_shell.calls;
    g_shell.owner = owner;
    g_shell.verbNull = !verb;
    g_shell.fileNull = !file;
    g_shell.paramsNull = !params;
    g_shell.folderNull = !folder;
    g_shell.verb = Text(verb);
    g_shell.file = Text(file);
    g_shell.params = Text(params);
    g_shell.show = show;
    return reinterpret_cast<HINSTANCE>(g_shell.answer);
}

class RecordedShell : public ::testing::Test {
protected:
    void SetUp() override {
        g_shell = ShellCallRecord();
        m_previous = SetShellExecuteFunction(&RecordShellCall);
    }
    void TearDown() override { SetShellExecuteFunction(m_previous); }
    ShellExecuteFunction m_previous = nullptr;
};

std::wstring WindowsFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    GetWindowsDirectoryW(buf, MAX_PATH);
    return buf;
}

std::wstring SystemFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    GetSystemDirectoryW(buf, MAX_PATH);
    return buf;
}

bool IsFile(const std::wstring& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Replace(std::wstring s, const std::wstring& from, const std::wstring& to) {
    for (size_t at = s.find(from); at != std::wstring::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

TEST_F(RecordedShell, ErrorTextsOfRefusedStarts) {
    const struct {
        INT_PTR code;
        const wchar_t* text;
    } table[] = {
        {0, L"The operating system is out of memory or resources."},
        {2, L"The specified file was not found."},
        {3, L"The specified path was not found."},
        {5, L"The operating system denied access to the specified file."},
        {8, L"There was not enough memory to complete the operation."},
        {11, L"The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
        {26, L"A sharing violation occurred."},
        {27, L"The filename association is incomplete or invalid."},
        {28, L"The DDE transaction could not be completed because the request timed out."},
        {29, L"The DDE transaction failed."},
        {30,
         L"The DDE transaction could not be completed because other DDE transactions were being processed."},
        {31, L"There is no application associated with the given file name extension."},
        {32, L"The specified dynamic-link library was not found."},
        {1, L"Error\nhttps://example.invalid/x\n-a b"},
        {4, L"Error\nhttps://example.invalid/x\n-a b"},
        {12, L"Error\nhttps://example.invalid/x\n-a b"},
        {25, L"Error\nhttps://example.invalid/x\n-a b"},
    };
    ASSERT_EQ(nullptr, AfxGetMainWnd());
    for (const auto& row : table) {
        const std::wstring mark = logfiles::UniqueMark(L"exec");
        const std::wstring want = std::wstring(row.text) + L"\nOperation=\"" + mark + L"\"" +
                                  L"\nFile=\"https://example.invalid/x\"\nParamaters=\"-a b\"";
        EXPECT_EQ(want, S_Exec::ErrorText(row.code, mark, L"https://example.invalid/x", L"-a b")) << row.code;

        // Without a main window the box is not shown, but logged, and the start fails.
        g_shell.answer = row.code;
        const std::wstring hour = logfiles::HourFileName();
        S_Exec exec;
        exec.SetVerb(mark.c_str());
        exec.SetFile(L"https://example.invalid/x");
        exec.SetParams(L"-a b");
        EXPECT_FALSE(exec.Execute()) << row.code;
        const auto lines = logfiles::LinesWith(mark, {hour, logfiles::HourFileName()});
        ASSERT_EQ(1u, lines.size()) << row.code;
        EXPECT_NE(std::wstring::npos, lines[0].find(Replace(want, L"\n", L"\t"))) << lines[0];
    }
    // Empty texts still show their quotes.
    EXPECT_EQ(std::wstring(L"The specified file was not found.\nOperation=\"\"\nFile=\"\"\nParamaters=\"\""),
              S_Exec::ErrorText(2, L"", L"", L""));
}

TEST_F(RecordedShell, WhatTheShellIsAskedFor) {
    g_shell.answer = 33;
    {
        S_Exec exec;
        exec.SetFile(L"https://example.invalid/page");
        EXPECT_TRUE(exec.Execute());
        EXPECT_EQ(1, g_shell.calls);
        EXPECT_EQ(nullptr, g_shell.owner);
        EXPECT_TRUE(g_shell.verbNull);
        EXPECT_EQ(std::wstring(L"https://example.invalid/page"), g_shell.file) << "a URL stays what it is";
        EXPECT_TRUE(g_shell.paramsNull);
        EXPECT_TRUE(g_shell.folderNull);
        EXPECT_EQ(SW_SHOWNORMAL, g_shell.show);
    }
    {
        // Parameters without a file are what the shell opens.
        S_Exec exec;
        exec.SetVerb(L"open");
        exec.SetParams(L"C:\\doc.txt");
        exec.SetShow(SW_HIDE);
        EXPECT_TRUE(exec.Execute());
        EXPECT_EQ(std::wstring(L"open"), g_shell.verb);
        EXPECT_EQ(std::wstring(L"C:\\doc.txt"), g_shell.file);
        EXPECT_TRUE(g_shell.paramsNull);
        EXPECT_EQ(SW_HIDE, g_shell.show);
    }
    {
        ASSERT_TRUE(IsFile(WindowsFolder() + L"\\notepad.exe"));
        S_Exec exec;
        exec.SetFile(L"NotePad.exe");
        exec.SetParams(L"C:\\list.txt");
        EXPECT_TRUE(exec.Execute());
        EXPECT_EQ(WindowsFolder() + L"\\NotePad.exe", g_shell.file);
        EXPECT_EQ(std::wstring(L"C:\\list.txt"), g_shell.params);
    }
    {
        S_Exec exec;
        EXPECT_TRUE(exec.Explore(L"/e,/select,C:\\x y\\z.txt"));
        EXPECT_EQ(WindowsFolder() + L"\\explorer.exe", g_shell.file);
        EXPECT_EQ(std::wstring(L"/e,/select,C:\\x y\\z.txt"), g_shell.params);
    }
}

TEST(ProgramRunner, FindProgramPathLooksOnlyForBareNames) {
    const std::wstring windows = WindowsFolder(), system = SystemFolder();
    ASSERT_TRUE(IsFile(windows + L"\\notepad.exe"));
    ASSERT_TRUE(IsFile(system + L"\\cmd.exe"));
    ASSERT_FALSE(IsFile(windows + L"\\cmd.exe"));

    wchar_t programFiles[MAX_PATH + 1] = {};
    ASSERT_TRUE(
        SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles)));
    const std::wstring inProgramFiles = L"vel_probe_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    ScratchDir::Write(std::wstring(programFiles) + L"\\" + inProgramFiles, std::string("x"));
    const std::wstring inCurrent = L"vel_here_" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    ScratchDir::Write(inCurrent, std::string("x"));

    const struct {
        std::wstring name, want;
    } cases[] = {
        {L"NotePad.exe", windows + L"\\NotePad.exe"},
        {L"cmd.exe", system + L"\\cmd.exe"},
        {inProgramFiles, std::wstring(programFiles) + L"\\" + inProgramFiles},
        {inCurrent, inCurrent},
        // Not bare: never looked for, even where a program of that name exists.
        {L"D:\\x\\cmd.exe", L"D:\\x\\cmd.exe"},
        {L"C:\\missing\\cmd.exe", L"C:\\missing\\cmd.exe"},
        {L"sub\\cmd.exe", L"sub\\cmd.exe"},
        {L"sub/cmd.exe", L"sub/cmd.exe"},
        {L"C:cmd.exe", L"C:cmd.exe"},
        {L"https://example.invalid/cmd.exe", L"https://example.invalid/cmd.exe"},
        {L"mailto:cmd.exe", L"mailto:cmd.exe"},
        // Bare but found nowhere, or not a program.
        {L"vel_nowhere.exe", L"vel_nowhere.exe"},
        {L"notepad", L"notepad"},
        {L"cmd.txt", L"cmd.txt"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.want, FindProgramPath(c.name)) << c.name;

    DeleteFileW((std::wstring(programFiles) + L"\\" + inProgramFiles).c_str());
    DeleteFileW(inCurrent.c_str());
}

TEST(ProgramRunner, QuoteArgumentAndIsQuoted) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } quote[] = {
        {L"plain", L"plain"},
        {L"C:\\dir\\x.txt", L"C:\\dir\\x.txt"},
        {L"", L""},
        {L"a b", L"\"a b\""},
        {L"a,b", L"\"a,b\""},
        {L"a\tb", L"\"a\tb\""},
        {L"C:\\x&calc", L"\"C:\\x&calc\""},
        {L"a|b", L"\"a|b\""},
        {L"a<b", L"\"a<b\""},
        {L"a>b", L"\"a>b\""},
        {L"a^b", L"\"a^b\""},
        {L"C:\\Program Files (x86)", L"\"C:\\Program Files (x86)\""},
        {L"(x", L"\"(x\""},
        {L"x)", L"\"x)\""},
        {L"100%", L"\"100%\""},
        {L"\"a b\"", L"\"a b\""},
        {L"\"\"", L"\"\""},
        // Single quotes quote nothing for the command processor.
        {L"'a b'", L"\"'a b'\""},
        {L"'a&b", L"\"'a&b\""},
    };
    for (const auto& c : quote) EXPECT_EQ(std::wstring(c.out), QuoteArgument(c.in)) << c.in;

    // No quoting keeps these one argument: they come back marked with a NUL in front.
    const wchar_t* const unquotable[] = {
        L"\"",   L"\"a b",      L"a\"b", L"\"a\" & x & \"b\"", L"\"a\"\"", L"a\rb",
        L"a\nb", L"\"a\r\nb\"", L"\r",   L"plain\n",
    };
    for (const wchar_t* in : unquotable) EXPECT_EQ(std::wstring(1, L'\0') + in, QuoteArgument(in)) << in;

    const struct {
        const wchar_t* in;
        BOOL quoted;
    } isQuoted[] = {
        {L"", FALSE},     {L"\"", FALSE},   {L"'", FALSE},     {L"\"\"", TRUE},
        {L"''", FALSE},   {L"\"a\"", TRUE}, {L"'a b'", FALSE}, {L"\"a'", FALSE},
        {L"'a\"", FALSE}, {L"aa", FALSE},   {L"\"a", FALSE},   {L"a\"", FALSE},
    };
    for (const auto& c : isQuoted) EXPECT_EQ(c.quoted, IsQuoted(c.in)) << c.in;
}

TEST(ProgramRunner, BatchFileNamesHoldOnlyFileNameCharacters) {
    const std::wstring folder = GetDatedSubFolder(L"cmd_bat");
    EXPECT_EQ(GetTempWorkFolder() + L"cmd_bat\\" + FormatNow(L"%Y%m%d"), folder);
    EXPECT_TRUE(ScratchDir::IsDir(folder));

    const struct {
        std::wstring line, name;
    } exact[] = {
        {L"where fc", L"where_fc"},
        {L"where  fc > x", L"where__fc_x"},
        {L"a\tb\x01"
         L"c",
         L"a_b_c"},
        {L"x*y?z|w", L"x_y_z_w"},
        {L"echo 5%OS%", L"echo_5_OS_"},
        {std::wstring(60, L'x'), std::wstring(50, L'x')},
        // A character outside the basic plane is not cut in half.
        {std::wstring(49, L'x') + L"\U0001F600yy", std::wstring(49, L'x')},
        {std::wstring(48, L'x') + L"\U0001F600yy", std::wstring(48, L'x') + L"\U0001F600"},
    };
    for (const auto& c : exact) EXPECT_EQ(folder + L"\\" + c.name + L".bat", BatchFilePath(c.line)) << c.line;

    // Command lines with quoted paths (a temporary folder with a blank): the name must still be
    // one a file can have.
    const std::wstring where = QuoteArgument(SystemFolder() + L"\\where.exe");
    const std::wstring lines[] = {
        where + L" fc >\"C:\\t m\\a&b\\fc.chk\" 2>\"C:\\t m\\a&b\\fc.err\"",
        L"\"C:\\a b\\x.exe\" \"<in>\" \"|\" \"?*\"",
        L"\"unclosed quote : > x",
    };
    for (const std::wstring& line : lines) {
        const std::wstring path = BatchFilePath(line);
        EXPECT_EQ(path, BatchFilePath(line)) << "the same line gives the same file";
        ASSERT_EQ(folder + L"\\", path.substr(0, folder.size() + 1)) << path;
        std::wstring name = path.substr(folder.size() + 1);
        ASSERT_GE(name.size(), 5u);
        EXPECT_EQ(L".bat", name.substr(name.size() - 4));
        name.resize(name.size() - 4);
        EXPECT_LE(name.size(), 50u) << name;
        for (wchar_t c : name)
            EXPECT_TRUE(c >= 0x20 && !wcschr(L"\\/:*?\"<>|%", c)) << "character " << int(c) << " in " << name;
        ScratchDir::Write(path, std::string("rem\r\n"));
        EXPECT_TRUE(IsFile(path)) << path;
        DeleteFileW(path.c_str());
    }
}

namespace {

std::wstring EnvValue(const wchar_t* name) {
    std::vector<wchar_t> buf(32768);
    const DWORD n = GetEnvironmentVariableW(name, buf.data(), static_cast<DWORD>(buf.size()));
    return n && n < buf.size() ? std::wstring(buf.data(), n) : std::wstring();
}

// A variable of this process set for one test and put back afterwards.
class EnvOverride {
public:
    EnvOverride(const wchar_t* name, const std::wstring& value) : m_name(name), m_old(EnvValue(name)) {
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~EnvOverride() { SetEnvironmentVariableW(m_name, m_old.empty() ? nullptr : m_old.c_str()); }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const wchar_t* m_name;
    std::wstring m_old;
};

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

// The fake where.exe of the test build in the System folder of the test prefix, a folder of
// commands first on the PATH, and a log of the fake's runs.
class FakeWhere : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::wstring fake = FolderOf(ThisProgramPath()) + L"\\fakes\\where.exe";
        ASSERT_TRUE(IsFile(fake)) << fake;
        ASSERT_TRUE(CopyFileW(fake.c_str(), (SystemFolder() + L"\\where.exe").c_str(), FALSE));
        // Wine runs the file there, not its own, because the test prefix says so (scripts/wine-env).
    }

    void SetUp() override {
        CreateDirectoryW(m_bin.c_str(), nullptr);
        m_path = std::make_unique<EnvOverride>(L"PATH", m_bin + L";" + EnvValue(L"PATH"));
        m_log = std::make_unique<EnvOverride>(L"VEL_FAKE_WHERE_LOG", m_scratch / L"where.log");
    }

    // The command lines of the fake's runs.
    std::vector<std::wstring> RunLines() const {
        const std::vector<BYTE> bytes = ScratchDir::Read(m_scratch / L"where.log");
        if (bytes.size() == 2 && bytes[0] == 0xDE && bytes[1] == 0xAD) return {};
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        std::vector<std::wstring> lines;
        for (size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // How often the fake ran.
    int Runs() const { return static_cast<int>(RunLines().size()); }

    ScratchDir m_scratch{L"which"};
    const std::wstring m_bin = m_scratch / L"bin";
    std::unique_ptr<EnvOverride> m_path, m_log;
};

}  // namespace

TEST_F(FakeWhere, FoundAndNotFound) {
    const std::wstring probe = m_bin + L"\\velprobe.exe";
    ScratchDir::Write(probe, std::string("x"));
    EXPECT_EQ(probe, GetWhich(L"  velprobe.exe  "));
    EXPECT_EQ(1, Runs());

    // A name with a folder that exists is its own answer; where is not asked.
    EXPECT_EQ(probe, GetWhich(probe));
    EXPECT_EQ(1, Runs());

    // Nothing found: the error answer ends the wait long before its 10 seconds.
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(std::wstring(), GetWhich(L"vel_no_such_command"));
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(2, Runs());
    EXPECT_EQ(std::wstring(), GetWhich(L"   "));
    EXPECT_EQ(2, Runs());
}

TEST_F(FakeWhere, TwiceTheSameDayGivesTheFreshAnswer) {
    const std::wstring probe = m_bin + L"\\velprobe2.exe";
    ScratchDir::Write(probe, std::string("x"));
    EXPECT_EQ(probe, GetWhich(L"velprobe2.exe"));
    ASSERT_TRUE(DeleteFileW(probe.c_str()));
    EXPECT_EQ(std::wstring(), GetWhich(L"velprobe2.exe")) << "the first call's answer must not be read again";
    ScratchDir::Write(probe, std::string("x"));
    EXPECT_EQ(probe, GetWhich(L"velprobe2.exe"));
    EXPECT_EQ(3, Runs());
}

TEST_F(FakeWhere, ATemporaryFolderWithABlankAndAnAmpersand) {
    // Through a command processor, unquoted, the '&' would start "velstray", a command on the
    // PATH that leaves a file.
    const std::wstring odd = m_scratch / L"t b&velstray x";
    ASSERT_TRUE(CreateDirectoryW(odd.c_str(), nullptr));
    const std::wstring strayMark = m_scratch / L"stray.txt";
    ScratchDir::Write(m_bin + L"\\velstray.bat",
                      "echo stray>\"" + std::string(strayMark.begin(), strayMark.end()) + "\"\r\n");
    const std::wstring probe = m_bin + L"\\velprobe3.exe";
    ScratchDir::Write(probe, std::string("x"));

    EnvOverride tmp(L"TMP", odd), temp(L"TEMP", odd);
    const std::wstring dated = GetDatedWorkFolder();
    ASSERT_EQ(odd + L"\\", dated.substr(0, odd.size() + 1)) << dated;

    EXPECT_EQ(probe, GetWhich(L"velprobe3.exe"));
    // where.exe itself was started, by its full path, with the name as one quoted argument.
    EXPECT_EQ((std::vector<std::wstring>{L"\"" + SystemFolder() + L"\\where.exe\" \"velprobe3.exe\""}),
              RunLines());
    EXPECT_TRUE(IsFile(dated + L"velprobe3.exe.chk"));

    // Give a stray command the time to run before looking for its mark.
    Sleep(1500);
    EXPECT_FALSE(IsFile(strayMark));
    EXPECT_EQ(1, Runs());
}

TEST_F(FakeWhere, ATemporaryFolderNamedOutsideTheCodePages) {
    // No code page of a Japanese or a Western system holds all of these; the old road through a
    // batch file lost them and waited out its time.
    const std::wstring odd = m_scratch / L"café ЖИ 中文 Ångström";
    ASSERT_TRUE(CreateDirectoryW(odd.c_str(), nullptr));
    const std::wstring probe = m_bin + L"\\velprobe4.exe";
    ScratchDir::Write(probe, std::string("x"));

    EnvOverride tmp(L"TMP", odd), temp(L"TEMP", odd);
    const std::wstring dated = GetDatedWorkFolder();
    ASSERT_EQ(odd + L"\\", dated.substr(0, odd.size() + 1)) << dated;

    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(probe, GetWhich(L"velprobe4.exe"));
    EXPECT_EQ(std::wstring(), GetWhich(L"vel_nowhere_either"));
    EXPECT_LT(GetTickCount64() - start, 9000u) << "answered, not waited out";
    EXPECT_EQ(2, Runs());
    EXPECT_TRUE(IsFile(dated + L"velprobe4.exe.chk"));
    EXPECT_TRUE(IsFile(dated + L"vel_nowhere_either.err"));
}

namespace {

// A harmless command on the PATH that leaves a mark when it runs, and texts that try to run it.
struct Payload {
    const char* what;
    std::wstring text;
    bool refused;  // no quoting keeps it one argument
};

// A mark for the log that the command processor reads as a plain word.
std::wstring PlainMark(const wchar_t* tag) {
    const std::wstring m = logfiles::UniqueMark(tag);
    return m.substr(1, m.size() - 2);
}

std::vector<Payload> Payloads() {
    return {
        {"double quote inside", L"a\" & velmark & \"b", true},
        {"wrapped in double quotes, more inside", L"\"a\" & velmark & \"b\"", true},
        {"double quote at the end", L"a & velmark\"", true},
        {"CR LF", L"a\r\nvelmark", true},
        {"lone LF", L"a\nvelmark", true},
        {"lone CR", L"a\rvelmark", true},
        {"wrapped in single quotes", L"'a & velmark & b'", false},
        {"ampersand", L"a & velmark", false},
        {"pipe", L"a | velmark", false},
        {"redirections", L"a < b > velmark", false},
        {"caret", L"a ^& velmark", false},
        {"trailing caret", L"a & velmark ^", false},
        {"brackets", L"(a) & (velmark)", false},
        {"percent signs", L"%PATH% & %velmark%", false},
        {"exclamation marks", L"!a! & velmark", false},
        {"TAB", L"a\t& velmark", false},
    };
}

}  // namespace

TEST_F(FakeWhere, HostileArgumentsNeverRunAnotherCommand) {
    const std::wstring mark = m_scratch / L"mark.txt";
    ScratchDir::Write(m_bin + L"\\velmark.bat",
                      "echo ran>\"" + std::string(mark.begin(), mark.end()) + "\"\r\n");
    const std::wstring hour = logfiles::HourFileName();

    // Through the command processor: echo gets the payload as one argument and prints it as it
    // was written, quotes included; a payload that cannot be quoted writes no batch file at all.
    std::vector<std::pair<std::wstring, std::wstring>> echoed;  // output file, expected text
    int n = 0;
    for (const Payload& p : Payloads()) {
        SCOPED_TRACE(p.what);
        const std::wstring tag = PlainMark(L"payload");
        const std::wstring out = m_scratch / (L"out" + std::to_wstring(++n) + L".txt");
        const std::wstring line = L"echo " + QuoteArgument(p.text) + L" " + tag + L">" + QuoteArgument(out);
        DeleteFileW(BatchFilePath(line).c_str());
        const BOOL ran = RunCommandLine(line);
        if (p.refused) {
            EXPECT_FALSE(ran);
            EXPECT_FALSE(IsFile(BatchFilePath(line)));
            EXPECT_EQ(1u, logfiles::LinesWith(tag, {hour, logfiles::HourFileName()}).size());
        } else {
            EXPECT_TRUE(ran);
            echoed.emplace_back(out, L"\"" + p.text + L"\" " + tag + L"\r\n");
        }
    }
    for (const auto& [out, want] : echoed) {
        for (int i = 0; i < 100 && ScratchDir::Read(out).size() < want.size(); ++i) Sleep(100);
        const std::vector<BYTE> got = ScratchDir::Read(out);
        EXPECT_EQ(std::string(want.begin(), want.end()), std::string(got.begin(), got.end())) << out;
    }

    // Through the command locator: the name goes to where.exe whole or not at all.
    for (const Payload& p : Payloads()) {
        SCOPED_TRACE(p.what);
        const std::wstring tag = PlainMark(L"which");
        const int before = Runs();
        EXPECT_EQ(std::wstring(), GetWhich(p.text + tag));
        if (p.refused) {
            EXPECT_EQ(before, Runs()) << "where.exe was not started";
            EXPECT_EQ(1u, logfiles::LinesWith(tag, {hour, logfiles::HourFileName()}).size());
        }
    }

    // Give a command that slipped through the time to run before looking for its mark.
    Sleep(1500);
    EXPECT_FALSE(IsFile(mark));

    // The marker command itself runs and leaves its mark when it is asked for.
    ASSERT_TRUE(RunCommandLine(L"velmark"));
    for (int i = 0; i < 100 && !IsFile(mark); ++i) Sleep(100);
    EXPECT_TRUE(IsFile(mark));
}

TEST(ProgramRunner, BatchLinesAreWrittenInTheOemCodePage) {
    // A folder named with a character of the OEM code page that is not ASCII: the command
    // processor reads the line in that code page and so finds the folder.
    const std::wstring name = GetOEMCP() == 932 ? L"日本" : L"café";
    ScratchDir dir(L"oem");
    const std::wstring folder = dir / name;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring out = folder + L"\\out.txt";
    const std::wstring line = L"echo oem>" + QuoteArgument(out);
    ASSERT_TRUE(RunCommandLine(line));
    for (int i = 0; i < 100 && ScratchDir::Read(out).size() < 3; ++i) Sleep(100);
    const std::vector<BYTE> got = ScratchDir::Read(out);
    EXPECT_EQ("oem", std::string(got.begin(), got.end()).substr(0, 3));
    // A character the code page lacks becomes '_'.
    const std::wstring foreign = L"echo \u0915";
    ASSERT_TRUE(RunCommandLine(foreign));
    const std::vector<BYTE> batch = ScratchDir::Read(BatchFilePath(foreign));
    EXPECT_EQ("echo _\r\n", std::string(batch.begin(), batch.end()));
}

TEST(ProgramRunner, PercentSignsReachTheCommandAsWritten) {
    // A single '%' in a batch file starts a variable: "%OS%" would become the system's name.
    ScratchDir dir(L"percent");
    const std::wstring out = dir / L"out 100%.txt";
    const std::wstring line = L"echo 5%OS%>" + QuoteArgument(out);
    ASSERT_TRUE(RunCommandLine(line));
    const std::wstring doubled = Replace(line, L"%", L"%%") + L"\r\n";
    EXPECT_EQ(std::vector<BYTE>(doubled.begin(), doubled.end()), ScratchDir::Read(BatchFilePath(line)));
    for (int i = 0; i < 100 && ScratchDir::Read(out).size() < 5; ++i) Sleep(100);
    Sleep(200);
    const std::vector<BYTE> got = ScratchDir::Read(out);
    EXPECT_EQ("5%OS%", std::string(got.begin(), got.end()).substr(0, 5));
}

TEST(WorkFolder, FoldersBelowTheTemporaryFolder) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    wchar_t longTemp[MAX_PATH + 1] = {};
    GetLongPathNameW(temp, longTemp, MAX_PATH);
    const std::wstring program = ThisProgramPath().substr(ThisProgramPath().find_last_of(L'\\') + 1);
    const std::wstring base = program.substr(0, program.rfind(L'.'));
    const std::wstring today = FormatNow(L"%Y%m%d");

    EXPECT_EQ(ThisProgramPath(), GetProgramPathWS());
    EXPECT_EQ(program, GetProgramName());
    const std::wstring work = std::wstring(longTemp) + L"Velmora.tmp\\";
    EXPECT_EQ(work, GetTempWorkFolder());
    EXPECT_EQ(work + base + L"\\", GetWorkFolderPath());
    EXPECT_EQ(work + base + L"\\" + today + L"\\", GetDatedWorkFolder());
    EXPECT_EQ(work + L"Ostrel", GetWorkSubFolder(L"Ostrel"));
    EXPECT_EQ(work + L"cmd_bat\\" + today, GetDatedSubFolder(L"cmd_bat"));
    for (const std::wstring& f :
         {work + base, work + base + L"\\" + today, work + L"Ostrel", work + L"cmd_bat\\" + today})
        EXPECT_TRUE(ScratchDir::IsDir(f)) << f;
}

TEST(WorkFolder, AWorkFolderThatCannotBeMadeFallsBackToTheCommonDocuments) {
    ScratchDir scratch(L"workfb");
    const std::wstring blocker = scratch / L"file.txt";
    ScratchDir::Write(blocker, std::string("x"));
    EnvOverride tmp(L"TMP", blocker + L"\\sub"), temp(L"TEMP", blocker + L"\\sub");

    wchar_t docs[MAX_PATH + 1] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, docs);
    const std::wstring program = ThisProgramPath().substr(ThisProgramPath().find_last_of(L'\\') + 1);
    const std::wstring fallback =
        std::wstring(docs) + L"\\Temp\\Temp\\Velmora.tmp\\" + program.substr(0, program.rfind(L'.')) + L"\\";
    const bool existedBefore = ScratchDir::IsDir(fallback);
    const std::wstring hour = logfiles::HourFileName();
    EXPECT_EQ(fallback, GetWorkFolderPath());
    if (!existedBefore) {
        EXPECT_FALSE(ScratchDir::IsDir(fallback)) << "the fallback is not made";
    }
    EXPECT_FALSE(logfiles::LinesWith(fallback, {hour, logfiles::HourFileName()}).empty());
}
