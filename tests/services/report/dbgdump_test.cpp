// test-link: velcore variant_locks_flag
// test-serial
// The log's folder is shared with every other program; the cases that set the hour's file or
// the WC folder aside for a moment must not run beside other writers.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "classlib/Handles.h"
#include "foundation/FileAccess.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "services/report/DbgDump.h"
#include "services/start/ServiceReporting.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ChildTests.h"
#include "tests/services/LogFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTimes.h"
#include "tests/support/RetryPause.h"

using namespace logfiles;

namespace {

std::wstring WC() { return DumpFolder() + L"\\WC"; }

// Runs `write` and answers the lines of the hour's file that hold mark (the hour may turn
// while it runs, so both hours' files are read).
template <class F>
std::vector<std::wstring> WriteAndFind(const std::wstring& mark, F write) {
    std::wstring before = HourFileName();
    write();
    return LinesWith(mark, {before, HourFileName()});
}

// Short pauses keep the retries of a busy log file fast.
class DbgDumpTest : public ::testing::Test {
protected:
    ShortRetryPause m_pause{1};
};

// The clean-up of old log files runs in the first writer of a process and acts when it ends:
// this program, started again with "--dump-child", writes one record and exits.
const int kChildDone = 42;
// Records each child of the writers at the same moment writes.
const size_t kTogetherRecords = 300;

int RunChildIfAsked() {
    // Runs before main: the services' reporting is put in place here.
    InstallServiceReporting();
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring mode = argv && argc >= 2 ? argv[1] : L"";
    const std::wstring mark = argv && argc >= 3 ? argv[2] : L"";
    if (argv) LocalFree(argv);
    // A distinct exit code: a crashed child may end with 0 under some hosts.
    if (mode == L"--dump-child") std::exit(DbgDumpTextSz(L"child record") ? kChildDone : 1);
    if (mode == L"--together-child") {
        size_t written = 0;
        for (size_t i = 0; i < kTogetherRecords; ++i)
            if (DbgDumpText(mark + L" " + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(i)))
                ++written;
        std::exit(written == kTogetherRecords ? kChildDone : 1);
    }
    if (mode == L"--nofolder-child") {
        SetFileRetryPauseMs(1);
        std::exit(DbgDumpText(L"no folder") ? 1 : kChildDone);
    }
    return 0;
}
const int g_childRun = RunChildIfAsked();

int RunChild(const wchar_t* mode) { return RunAndWait(L"\"" + ThisProgramPath() + L"\" " + mode); }

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST_F(DbgDumpTest, RecordIsTimeProgramAndTextWithLineBreaksAsTabs) {
    const std::wstring mark = UniqueMark(L"record");
    std::wstring from = Stamp();
    BOOL written = FALSE;
    auto lines = WriteAndFind(mark, [&] { written = DbgDumpText(mark + L"a\r\nb\nc\r"); });
    std::wstring to = Stamp();
    EXPECT_TRUE(written);
    ASSERT_EQ(1u, lines.size());
    const std::wstring& line = lines[0];
    const std::wstring tail = L"\t" + ProgramFileName() + L"\t" + mark + L"a\t\tb\tc\t\r\n";
    ASSERT_GT(line.size(), tail.size());
    EXPECT_EQ(tail, line.substr(line.size() - tail.size()));
    std::wstring stamp = line.substr(0, line.size() - tail.size());
    EXPECT_TRUE(std::regex_match(stamp, std::wregex(L"\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d")));
    EXPECT_LE(from, stamp);
    EXPECT_GE(to, stamp);
}

TEST_F(DbgDumpTest, AnEmptyHourFileGetsTheMarkAndTheHeaderLineFirst) {
    const std::wstring name = HourFileName();
    const std::wstring path = WC() + L"\\" + name;
    const std::wstring aside = path + L".aside" + std::to_wstring(GetCurrentProcessId());
    CreateFolderTreeWS(WC());
    const bool moved = Exists(path) && MoveFileW(path.c_str(), aside.c_str());
    ASSERT_TRUE(moved || !Exists(path));

    const std::wstring mark = UniqueMark(L"header");
    std::wstring from = Stamp();
    EXPECT_TRUE(DbgDumpTextSz(mark.c_str()));
    std::wstring to = Stamp();
    std::vector<BYTE> fresh = ReadBytes(path);

    // Put the other writers' records back in front of ours.
    if (moved) {
        UniqueFile h(CreateFileW(aside.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        DWORD put = 0;
        if (h.valid() && fresh.size() > 2)
            WriteFile(h.get(), fresh.data() + 2, static_cast<DWORD>(fresh.size() - 2), &put, nullptr);
        h.reset();
        DeleteFileW(path.c_str());
        MoveFileW(aside.c_str(), path.c_str());
    }
    if (name != HourFileName()) GTEST_SKIP() << "the hour turned during the case";

    ASSERT_GE(fresh.size(), 2u);
    EXPECT_EQ(0xFF, fresh[0]);
    EXPECT_EQ(0xFE, fresh[1]);
    std::wstring text(reinterpret_cast<const wchar_t*>(fresh.data() + 2), (fresh.size() - 2) / 2);
    size_t eol = text.find(L"\r\n");
    ASSERT_NE(std::wstring::npos, eol);
    std::wstring header = text.substr(0, eol + 2);

    wchar_t user[257] = {};
    DWORD n = 257;
    GetUserNameW(user, &n);
    wchar_t exe[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    const std::wstring fields = L"\t" + std::wstring(user) + L"\t\t" + GetTempFolderWS() + L"\t\t" +
                                GetCurrentFolder() + L"\t\t" + exe + L"\t\t\r\n";
    ASSERT_GT(header.size(), fields.size());
    EXPECT_EQ(fields, header.substr(header.size() - fields.size()));
    std::wstring stamp = header.substr(0, header.size() - fields.size());
    EXPECT_LE(from, stamp);
    EXPECT_GE(to, stamp);
    // Then our record, and nothing else.
    std::wstring rest = text.substr(eol + 2);
    EXPECT_NE(std::wstring::npos, rest.find(L"\t" + mark + L"\r\n"));
    EXPECT_EQ(rest.size() - 2, rest.find(L"\r\n"));
}

TEST_F(DbgDumpTest, LogMessageWritesForAProgramAndStaysSilentForADll) {
    const std::wstring program = UniqueMark(L"program");
    const std::wstring dll = UniqueMark(L"dll");
    const std::wstring low = UniqueMark(L"low");
    const std::wstring before = HourFileName();
    EXPECT_TRUE(LogMessage(program.c_str()));
    EXPECT_FALSE(LogMessageFor(GetModuleHandleW(L"kernel32.dll"), dll.c_str()));
    EXPECT_TRUE(DbgDumpTextSz(low.c_str()));
    const std::vector<std::wstring> hours = {before, HourFileName()};
    EXPECT_EQ(1u, LinesWith(program, hours).size());
    EXPECT_EQ(0u, LinesWith(dll, hours).size());
    EXPECT_EQ(1u, LinesWith(low, hours).size());
}

TEST_F(DbgDumpTest, ALockedLogFileDropsTheRecordAfterTheRetries) {
    CreateFolderTreeWS(WC());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::wstring name = HourFileName();
        const std::wstring mark = UniqueMark(L"locked");
        UniqueFile held(CreateFileW((WC() + L"\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, 0, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, held.get());
        ULONGLONG start = GetTickCount64();
        BOOL written = DbgDumpText(mark);
        ULONGLONG took = GetTickCount64() - start;
        held.reset();
        if (name != HourFileName()) continue;  // the hour turned: try once more
        EXPECT_FALSE(written);
        EXPECT_LT(took, 10000u);
        EXPECT_TRUE(LinesWith(mark, {name}).empty());
        return;
    }
}

// Every program and the extension append to the one hour's file: three processes writing at
// the same moment take turns, and no record is written over another's.
TEST_F(DbgDumpTest, ProcessesWritingAtTheSameMomentLoseNoRecord) {
    const std::wstring mark = UniqueMark(L"together");
    std::vector<std::wstring> hours{HourFileName()};
    std::vector<int> codes(3, -1);
    std::vector<std::thread> children;
    for (size_t c = 0; c < codes.size(); ++c)
        children.emplace_back([&, c] { codes[c] = RunChild((L"--together-child " + mark).c_str()); });
    for (auto& child : children) child.join();
    hours.push_back(HourFileName());
    for (int code : codes) EXPECT_EQ(kChildDone, code);
    const std::vector<std::wstring> lines = LinesWith(mark, hours);
    EXPECT_EQ(codes.size() * kTogetherRecords, lines.size());
    for (const std::wstring& line : lines)
        EXPECT_EQ(L"\r\n", line.substr(line.size() - 2)) << "a record cut short";
}

TEST_F(DbgDumpTest, AFolderThatCannotBeMadeCostsOneRecordAndNoMore) {
    // WC made a file: the folder cannot be created, and the writer's own failure note must
    // not start another record (which would fail the same way, again and again). The write
    // runs in a child, so the folder is put back whatever becomes of it.
    const std::wstring wc = WC();
    const std::wstring aside = wc + L".aside" + std::to_wstring(GetCurrentProcessId());
    CreateFolderTreeWS(wc);
    if (!MoveFileW(wc.c_str(), aside.c_str())) GTEST_SKIP() << "the log folder is in use";
    // Only whether it could be made matters: the file stands in the folder's way, closed.
    const HANDLE blocker =
        UniqueFile(CreateFileW(wc.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)).get();
    int rc = RunChild(L"--nofolder-child");
    DeleteFileW(wc.c_str());
    MoveFileW(aside.c_str(), wc.c_str());
    ASSERT_NE(INVALID_HANDLE_VALUE, blocker);
    EXPECT_EQ(kChildDone, rc) << "the record should be dropped, without a crash";
    EXPECT_TRUE(DbgDumpTextSz(UniqueMark(L"afterwards").c_str()));
}

TEST_F(DbgDumpTest, OldTextFilesOfBothLogFoldersGoWhenTheFirstWriterEnds) {
    CreateFolderTreeWS(WC());
    const std::wstring tag = L"\\zz_dumplog_" + std::to_wstring(GetCurrentProcessId());
    struct Case {
        const wchar_t* suffix;
        double days;
        bool readOnly;
        bool stays;
    };
    const Case cases[] = {
        {L"_old.txt", 11, false, false},
        {L"_ro.txt", 11, true, true},
        {L"_young.txt", 9.5, false, true},
        {L"_old.dat", 11, false, true},
    };
    std::vector<std::wstring> made;
    for (const std::wstring& folder : {DumpFolder(), WC()})
        for (const auto& c : cases) {
            std::wstring p = folder + tag + c.suffix;
            UniqueFile h(CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            ASSERT_NE(INVALID_HANDLE_VALUE, h.get());
            h.reset();
            ASSERT_TRUE(SetModifiedFromNow(p, -c.days * 86400.0));
            if (c.readOnly) SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY);
            made.push_back(p);
        }
    EXPECT_EQ(kChildDone, RunChild(L"--dump-child"));
    size_t i = 0;
    for (const std::wstring& folder : {DumpFolder(), WC()})
        for (const auto& c : cases) {
            EXPECT_EQ(c.stays, Exists(made[i])) << made[i] << " in " << folder;
            ++i;
        }
    for (const auto& p : made) {
        SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(p.c_str());
    }
}
