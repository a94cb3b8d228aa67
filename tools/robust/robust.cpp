// The robustness run: mutated documents, pictures and settings files fed through the readers and
// the whole thumbnail and info-tip road, each batch in a child process with a time budget per
// input. An input that crashes its child or outlives its budget is saved, with how it was made.
//
//   robust run [--seed S] [--count N] [--jobs J] [--batch B] [--budget-ms T] [--out DIR]
//   robust one FILE          feeds one saved input through everything (to reproduce a finding)
//   robust dump SEED INDEX FILE      one input of a run as a file
//   robust child SEED FIRST COUNT     (internal) the work of one batch, progress on stdout
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classlib/CArchive.h"
#include "classlib/CDC.h"
#include "classlib/CFile.h"
#include "classlib/Handles.h"
#include "foundation/Encoding.h"
#include "foundation/TextFile.h"
#include "services/settings/ProfileINI.h"
#include "services/start/ServiceReporting.h"
#include "thumbext/builder/DocIB.h"
#include "thumbext/document/BDocCSV_D.h"
#include "thumbext/document/TextToEmf.h"
#include "thumbext/document/DocHead.h"
#include "thumbext/infotip/InfoReports.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"
#include "thumbext/picture/PictureCheck.h"
#include "thumbext/picture/ReadLimit.h"
#include "tools/robust/Inputs.h"

using robust::Bytes;
using robust::Input;
using robust::Kind;

namespace {

// Copies each char into a wchar_t one by one, so only plain ASCII comes through unchanged. That
// holds for the kind names and the "hang" and "crash" tags passed here.
std::wstring Widen(const char* s) { return std::wstring(s, s + strlen(s)); }

std::wstring OwnPath() {
    // 32768 wide chars is the longest path the wide API accepts. The resize to the returned length
    // drops the unused nulls, and a failed call leaves an empty string.
    std::wstring p(32768, L'\0');
    p.resize(GetModuleFileNameW(nullptr, p.data(), static_cast<DWORD>(p.size())));
    return p;
}

// CREATE_ALWAYS truncates a file already there. An empty byte vector makes an empty file and
// counts as written without calling WriteFile; otherwise success needs every byte to be put.
bool WriteAll(const std::wstring& path, const Bytes& b) {
    UniqueFile f(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    DWORD put = 0;
    return b.empty() ||
           (WriteFile(f.get(), b.data(), static_cast<DWORD>(b.size()), &put, nullptr) && put == b.size());
}

// Returns an empty vector when the file cannot be opened. The file is read in one call, and the
// final resize to `got` keeps only what was actually read, so a short read gives fewer bytes
// rather than trailing zeros.
Bytes ReadAll(const std::wstring& path) {
    UniqueFile f(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    Bytes b;
    if (!f) return b;
    LARGE_INTEGER size = {};
    GetFileSizeEx(f.get(), &size);
    b.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!b.empty()) ReadFile(f.get(), b.data(), static_cast<DWORD>(b.size()), &got, nullptr);
    b.resize(got);
    return b;
}

// ---- the work on one input --------------------------------------------------------------------

// A memory context with a bitmap to draw into.
struct Canvas {
    // Members are destroyed in reverse order, after the destructor body. So the bitmap is
    // deselected before UniqueGdi frees it, and the DC goes last.
    UniqueDC dc;
    UniqueGdi<HBITMAP> bitmap;
    HGDIOBJ old = nullptr;
    Canvas(int w, int h) : dc(CreateCompatibleDC(nullptr)) {
        BITMAPINFO bi = {};
        // The negative height makes a top-down 32-bit DIB section of w by h pixels.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap.reset(CreateDIBSection(dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        // `old` stays null when the bitmap could not be made, so the destructor restores a
        // selection only if one really happened.
        if (bitmap) old = SelectObject(dc.get(), bitmap.get());
    }
    ~Canvas() {
        if (old) SelectObject(dc.get(), old);
    }
};

// The byte check runs first, but its verdict is ignored here. The file is drawn through MetaFile
// and the viewer form whether or not the check accepts it, so the players meet refused inputs too.
void FeedPicture(const std::wstring& path, Kind kind, const Bytes& bytes) {
    if (kind == Kind::Emf) {
        CheckEmfBytes(bytes.data(), bytes.size());
    } else {
        // The 22-byte placeable header is stepped over only if it fits. A 100-byte placeable input
        // is checked as 78 bytes from offset 22; a 10-byte one is checked whole.
        const size_t skip = kind == Kind::PlaceableWmf && bytes.size() >= 22 ? 22 : 0;
        CheckWmfBytes(bytes.data() + skip, bytes.size() - skip);
    }
    Canvas canvas(256, 256);
    CBorrowedDC dc(canvas.dc.get());
    MetaFile picture(CString(path.c_str()));
    picture.Draw(&dc, CRect(0, 0, 256, 256));
    MetaFileSE viewer(MetaFileForm::Viewer);
    viewer.SetFileName(CString(path.c_str()));
    viewer.Draw(&dc, CRect(0, 0, 120, 90));
}

// `bytes` comes by value so it can be moved into DecodeText. The copy made first is what
// DetectEncoding gets; after that, every reader works from the file on disk.
void FeedText(const std::wstring& path, const std::wstring& scratch, Bytes bytes) {
    Bytes copy = bytes;
    DetectEncoding(copy);
    DecodeText(std::move(bytes));
    DetectTextEncoding(path.c_str());
    ReadTextHead(path.c_str(), kThumbReadLimit);
    ReadTextFile(path.c_str());
    CString text;
    LoadTextFile(CString(path.c_str()), text);
    const std::wstring out = scratch + L"\\text.emf";
    // The EMF goes to the same scratch name for every input and is deleted at once, so no output
    // piles up across a batch.
    RenderTextDocumentEmf(CString(path.c_str()), CString(out.c_str()), FALSE);
    DeleteFileW(out.c_str());
}

void FeedCsv(const std::wstring& path, const std::wstring& scratch) {
    BDocCSV_D doc;
    CFile file;
    // A file that cannot be opened is skipped without a report; the text readers and the road
    // still run on it from Feed.
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) return;
    BOOL loaded;
    {
        CArchive ar(&file, CArchive::load, 4096);
        loaded = doc.Serialize(ar);
        ar.Close();
    }
    file.Close();
    // Drawing, column texts and the EMF save run only on a document whose Serialize reported
    // success.
    if (!loaded) return;
    CStringArray columns;
    doc.GetColumnTexts(columns);
    Canvas canvas(300, 300);
    CBorrowedDC dc(canvas.dc.get());
    doc.Draw(&dc, CRect(0, 0, 300, 300));
    const std::wstring out = scratch + L"\\table.emf";
    doc.SaveAsEmf(CString(out.c_str()), CSize(0, 0));
    DeleteFileW(out.c_str());
}

void FeedSettings(const std::wstring& path) {
    ProfileINI store(L"RobustRun");
    store.SetFileName(path.c_str());
    // Each key is read twice: once through ProfileINI, capped at 64 KiB with "csv" as the default,
    // and once through the plain INI reader. Both parsers thus see the same mutated text.
    for (const wchar_t* key : {L"File_C_SV_Ext", L"File_Text_Ext", L"File_ShellExt"}) {
        store.ReadStrUpTo(L"DocIB", key, L"csv", 64 * 1024);
        std::wstring text;
        ReadIniKey(path.c_str(), L"DocIB", key, text);
    }
    store.ReadInt(L"DocIB", L"DrawEncodeFrameWidth", 1);
    store.ReadInt(L"Draw", L"MetaFile_Draw_UseBounds", 1);
}

// The whole road as the shell takes it: the thumbnail at an ordinary and a large size, the tip.
void FeedRoad(const std::wstring& path) {
    const CString doc(path.c_str());
    // Each thumbnail bitmap is held by UniqueGdi only for its own loop pass, so it is freed before
    // the next size is asked for.
    DocIB ib(doc);
    for (SIZE size : {SIZE{96, 96}, SIZE{256, 180}}) {
        UniqueGdi<HBITMAP> bitmap(ib.GetBitmap(&size));
    }
    ib.GetInfoTipText();
    ReportIfTextFile(doc);
    // The document's cache picture goes, so that the next input with this name is drawn anew.
    const CString cache = MakeCacheEmfPath(doc, 0);
    if (!cache.IsEmpty()) DeleteFileW(cache);
}

// Tga and Stl fall to the default branch: they have no reader of their own and go only through the
// road. Csv and Tsv get both the table and the text readers. Ini stays off the road.
void Feed(const std::wstring& path, const std::wstring& scratch, Kind kind, const Bytes& bytes) {
    switch (kind) {
        case Kind::Emf:
        case Kind::Wmf:
        case Kind::PlaceableWmf:
            FeedPicture(path, kind, bytes);
            break;
        case Kind::Csv:
        case Kind::Tsv:
            FeedCsv(path, scratch);
            FeedText(path, scratch, bytes);
            break;
        case Kind::Text:
            FeedText(path, scratch, bytes);
            break;
        case Kind::Ini:
            FeedSettings(path);
            break;
        default:
            break;
    }
    if (kind != Kind::Ini) FeedRoad(path);
}

// ---- child ------------------------------------------------------------------------------------

FILE* g_progress = stdout;

// Writes "X" and the exception code as eight hex digits, and flushes so the parent can read it. It
// then ends the process with exit code 3 at once, so no error box or later handler can hold the
// child. The return is never reached.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    fprintf(g_progress, "X %08lx\n",
            info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0ul);
    fflush(g_progress);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The scratch folder of this process, with its own temporary folder for the cache pictures.
std::wstring MakeScratch() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"robust-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    CreateDirectoryW((dir + L"\\tmp").c_str(), nullptr);
    // TMP and TEMP point into the scratch folder, so files the readers put in the temporary path
    // land where RemoveTree clears them.
    SetEnvironmentVariableW(L"TMP", (dir + L"\\tmp").c_str());
    SetEnvironmentVariableW(L"TEMP", (dir + L"\\tmp").c_str());
    return dir;
}

// Deletes files after clearing their attributes, so read-only ones go too, and recurses into
// subfolders. The search handle is closed before the folder itself is removed.
void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    UniqueFindFile find(FindFirstFileW((dir + L"\\*").c_str(), &fd));
    if (find) {
        do {
            const std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring full = dir + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else {
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find.get(), &fd));
    }
    find.reset();
    RemoveDirectoryW(dir.c_str());
}

// Each line is flushed at once, so the parent still sees it if the next input crashes the process.
void Say(const char* tag, uint64_t value) {
    fprintf(g_progress, "%s %llu\n", tag, static_cast<unsigned long long>(value));
    fflush(g_progress);
}

// Without a progress path the lines go to stdout. The "c" mode flag makes each fflush commit to
// disk, so lines written before a crash survive it.
int Child(uint64_t seed, uint64_t first, uint64_t count, const wchar_t* progressPath) {
    if (progressPath) {
        if (FILE* f = _wfopen(progressPath, L"wbc")) g_progress = f;
    }
    // Suppressing the system's error boxes keeps a failing child from sitting in a dialog until
    // its budget runs out.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&ReportCrash);
    const std::wstring scratch = MakeScratch();
    // Per input the child writes "B index", then "P 1" or "P 0" for pictures, feeds the file,
    // deletes it, and writes "E index ms".
    for (uint64_t i = first; i < first + count; ++i) {
        const Input in = robust::MakeInput(seed, i);
        const ULONGLONG began = GetTickCount64();
        Say("B", i);
        if (robust::IsPicture(in.kind)) {
            const size_t skip = in.kind == Kind::PlaceableWmf && in.bytes.size() >= 22 ? 22 : 0;
            const bool good = in.kind == Kind::Emf
                                  ? CheckEmfBytes(in.bytes.data(), in.bytes.size()).ok
                                  : CheckWmfBytes(in.bytes.data() + skip, in.bytes.size() - skip).ok;
            // "P 0" marks a picture the check refuses. The parent counts these as refused; the
            // feeding goes on regardless.
            Say("P", good ? 1 : 0);
        }
        // The index in the file name keeps a file left behind by a crashed child from clashing
        // with a later input.
        const std::wstring path =
            scratch + L"\\in" + std::to_wstring(i) + L"." + robust::ExtensionOf(in.kind);
        try {
            // An input whose file cannot be written is not fed but still gets its "E" line. C++
            // exceptions are swallowed so the batch continues; faults go to ReportCrash instead.
            if (WriteAll(path, in.bytes)) Feed(path, scratch, in.kind, in.bytes);
        } catch (const std::exception&) {
            // An exception that reaches here would have been caught at the object's boundary.
        }
        DeleteFileW(path.c_str());
        // The child times its own input: the parent reads progress only every 100 ms.
        fprintf(g_progress, "E %llu %llu\n", static_cast<unsigned long long>(i), GetTickCount64() - began);
        fflush(g_progress);
    }
    RemoveTree(scratch);
    return 0;
}

int One(const std::wstring& file) {
    const std::wstring scratch = MakeScratch();
    // With no dot in the name, npos + 1 wraps to 0 and the whole path is compared as the
    // extension. That usually matches nothing, leaving Text.
    const std::wstring ext = file.substr(file.find_last_of(L'.') + 1);
    Kind kind = Kind::Text;
    // The last matching kind wins. PlaceableWmf is left out of the list and is picked by the bytes
    // below.
    for (Kind k : {Kind::Emf, Kind::Wmf, Kind::Csv, Kind::Tsv, Kind::Text, Kind::Tga, Kind::Stl, Kind::Ini})
        if (_wcsicmp(ext.c_str(), robust::ExtensionOf(k)) == 0) kind = k;
    const Bytes bytes = ReadAll(file);
    // A .wmf file whose first two bytes are D7 CD is fed as placeable, so its 22-byte header is
    // skipped before the check.
    if (kind == Kind::Wmf && bytes.size() >= 4 && bytes[0] == 0xD7 && bytes[1] == 0xCD)
        kind = Kind::PlaceableWmf;
    const std::wstring path = scratch + L"\\one." + robust::ExtensionOf(kind);
    WriteAll(path, bytes);
    const auto start = std::chrono::steady_clock::now();
    // No exception filter or try block is set here, so a fault takes down this process directly
    // where a debugger can catch it.
    Feed(path, scratch, kind, bytes);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    printf("fed %s input of %zu bytes in %lld ms\n", robust::NameOf(kind), bytes.size(),
           static_cast<long long>(ms));
    RemoveTree(scratch);
    return 0;
}

// ---- parent -----------------------------------------------------------------------------------

struct Options {
    uint64_t seed = 1;
    uint64_t count = 1000;
    int jobs = 4;
    uint64_t batch = 200;
    // The parent measures it from the "B" line of an input; time between an "E" and the next "B"
    // is not counted.
    DWORD budgetMs = 10000;  // per input: longer is a hang
    std::wstring out = L"robust-out";
};

// Shared by every worker thread and guarded by `lock`. `byKind` has one slot per Kind value, nine
// in all, and counts planned inputs, not finished ones.
struct Totals {
    std::mutex lock;
    uint64_t done = 0, pictures = 0, crashes = 0, hangs = 0, refused = 0;
    uint64_t byKind[9] = {};
    long long slowestMs = 0;
    uint64_t slowestIndex = 0;
    std::vector<std::string> findings;
};

// How one child ended: the index it was working on when it stopped, if it did not finish.
struct ChildEnd {
    // Failed means the process never started. `at` matters only for Crashed and Hung, where it
    // holds the index of the last "B" line read.
    enum { Finished, Crashed, Hung, Failed } how = Failed;
    uint64_t at = 0;
    std::string code;
};

long long NowMs() {
    // A steady clock, so budgets are not thrown off by changes of the wall clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The child writes its progress into a file of its own ("B i" before, "E i ms" after each input, "X
// code" on a crash); the parent reads it while it waits. No handle is inherited.
ChildEnd RunChild(const Options& o, uint64_t first, uint64_t count, Totals& totals) {
    ChildEnd end;
    // The serial is shared by all worker threads and gives each child its own file name; the
    // process id keeps parallel parents apart.
    static std::atomic<unsigned> serial{0};
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring progress = std::wstring(temp) + L"robust-progress-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial) +
                                  L".txt";
    // Removes a stale file of the same name so old lines are never read as this child's progress.
    DeleteFileW(progress.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + OwnPath() + L"\" child " + std::to_wstring(o.seed) + L" " +
                       std::to_wstring(first) + L" " + std::to_wstring(count) + L" \"" + progress + L"\"";
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return end;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);

    uint64_t current = first;
    bool inInput = false;
    long long startedMs = NowMs();
    size_t consumed = 0;
    std::string pending, crashCode;
    // Rereads the whole file on each call and parses only the bytes past `consumed`. A line
    // without its newline waits in `pending` until the rest arrives.
    auto poll = [&] {
        const Bytes all = ReadAll(progress);
        if (all.size() <= consumed) return;
        pending.append(all.begin() + consumed, all.end());
        consumed = all.size();
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (line.size() < 3) continue;
            if (line[0] == 'B') {
                current = std::stoull(line.substr(2));
                startedMs = NowMs();
                inInput = true;
            } else if (line[0] == 'E') {
                inInput = false;
                size_t after = 0;
                // For "E 42 17", `line.substr(2)` is "42 17": stoull reads 42 and sets `after` to
                // 2, then stoll skips the space in " 17" and gives 17 ms.
                const uint64_t i = std::stoull(line.substr(2), &after);
                const long long took = std::stoll(line.substr(2 + after));
                std::lock_guard<std::mutex> guard(totals.lock);
                if (took > totals.slowestMs) {
                    totals.slowestMs = took;
                    totals.slowestIndex = i;
                }
                ++totals.done;
            } else if (line[0] == 'P') {
                std::lock_guard<std::mutex> guard(totals.lock);
                ++totals.pictures;
                // A "P" line is at least three characters by the check above, so `line[2]` is the
                // verdict digit.
                if (line[2] == '0') ++totals.refused;
            } else if (line[0] == 'X') {
                crashCode = line.substr(2);
            }
        }
    };
    for (;;) {
        // Polling after the wait, also once the child has exited, reads its last lines before the
        // loop ends.
        const bool exited = WaitForSingleObject(process.get(), 100) == WAIT_OBJECT_0;
        poll();
        if (exited) break;
        // Only an input that has begun and not ended is timed, so a child's start-up and shutdown
        // never count as a hang.
        if (inInput && NowMs() - startedMs > static_cast<long long>(o.budgetMs)) {
            TerminateProcess(process.get(), 9);
            // A child busy inside one system call may outlive the stop for a while; the run
            // goes on without it rather than waiting behind it.
            if (WaitForSingleObject(process.get(), 10000) != WAIT_OBJECT_0)
                fprintf(stderr, "child %lu did not end after it was stopped\n", GetProcessId(process.get()));
            end.how = ChildEnd::Hung;
            end.at = current;
            DeleteFileW(progress.c_str());
            return end;
        }
    }
    DeleteFileW(progress.c_str());
    DWORD code = 1;
    GetExitCodeProcess(process.get(), &code);
    // Exit code 0 with an input still open counts as a crash at that input. Otherwise the text is
    // "exception" plus the code from an "X" line, or "exit" plus the exit code in hex when no "X"
    // line came.
    if (code == 0 && !inInput) {
        end.how = ChildEnd::Finished;
        return end;
    }
    end.how = ChildEnd::Crashed;
    end.at = current;
    char text[32];
    snprintf(text, sizeof text, "exit %08lx", static_cast<unsigned long>(code));
    end.code = crashCode.empty() ? std::string(text) : "exception " + crashCode;
    return end;
}

void SaveFinding(const Options& o, uint64_t index, const char* what, const std::string& detail,
                 Totals& totals) {
    // The input is rebuilt from the seed and index, which yields the same bytes the child fed.
    const Input in = robust::MakeInput(o.seed, index);
    CreateDirectoryW(o.out.c_str(), nullptr);
    // A crash at input 4711 of seed 1 is saved as crash-1-4711 with the kind's extension.
    const std::wstring base = o.out + L"\\" + Widen(what) + L"-" + std::to_wstring(o.seed) + L"-" +
                              std::to_wstring(index) + L"." + robust::ExtensionOf(in.kind);
    WriteAll(base, in.bytes);
    char line[512];
    // snprintf cuts the report to 511 characters if the mutation list is long.
    snprintf(line, sizeof line, "%s: input %llu (%s, %zu bytes; %s) %s", what,
             static_cast<unsigned long long>(index), robust::NameOf(in.kind), in.bytes.size(), in.how.c_str(),
             detail.c_str());
    // The lock also covers the stderr print, so reports from parallel workers do not interleave.
    std::lock_guard<std::mutex> guard(totals.lock);
    totals.findings.push_back(line);
    fprintf(stderr, "robust: %s\n", line);
}

// Runs inputs [first, first + count): a crash or hang is saved, the input is tried once more alone
// (a finding that needs what came before says so), and the batch goes on after it.
void RunBatch(const Options& o, uint64_t first, uint64_t count, Totals& totals) {
    uint64_t next = first;
    const uint64_t stop = first + count;
    // For a batch 200..399 that crashes at 250, the finding is saved and a new child runs
    // 251..399, 149 inputs, until one finishes.
    while (next < stop) {
        const ChildEnd end = RunChild(o, next, stop - next, totals);
        if (end.how == ChildEnd::Finished) return;
        if (end.how == ChildEnd::Failed) {
            fprintf(stderr, "robust: cannot start a child\n");
            return;
        }
        const bool hung = end.how == ChildEnd::Hung;
        // A Totals of its own keeps the retry's progress from being counted twice in the run's
        // totals. Any retry outcome but Finished, including a child that could not start, is
        // reported as "again".
        Totals alone;
        const ChildEnd again = RunChild(o, end.at, 1, alone);
        const std::string detail = (hung ? std::string("no answer within budget") : end.code) +
                                   (again.how == ChildEnd::Finished ? "; alone: passes" : "; alone: again");
        SaveFinding(o, end.at, hung ? "hang" : "crash", detail, totals);
        {
            std::lock_guard<std::mutex> guard(totals.lock);
            ++(hung ? totals.hangs : totals.crashes);
            // The failing input never wrote its "E" line, so it is counted as done here.
            ++totals.done;
        }
        next = end.at + 1;
    }
}

int Run(const Options& o) {
    Totals totals;
    for (uint64_t i = 0; i < o.count; ++i) {
        const Kind kind = robust::KindOf(i);
        // Kinds are counted from the index alone before any child runs.
        ++totals.byKind[static_cast<int>(kind)];
    }
    const auto start = std::chrono::steady_clock::now();
    std::atomic<uint64_t> nextBatch{0};
    std::vector<std::thread> workers;
    // A job count below 1 still starts one worker.
    for (int j = 0; j < std::max(1, o.jobs); ++j) {
        workers.emplace_back([&] {
            for (;;) {
                // With 1000 inputs in batches of 200, the fetches return 0, 200, 400, 600 and 800.
                // A worker that gets 1000 stops, and the last batch is cut to what remains.
                const uint64_t first = nextBatch.fetch_add(o.batch);
                if (first >= o.count) return;
                RunBatch(o, first, std::min(o.batch, o.count - first), totals);
            }
        });
    }
    uint64_t shown = 0;
    while (true) {
        bool running = false;
        {
            std::lock_guard<std::mutex> guard(totals.lock);
            running = totals.done < o.count;
            if (totals.done >= shown + 10000) {
                // Progress is shown in steps of 10000: at 23456 done, `shown` becomes 20000.
                shown = totals.done - totals.done % 10000;
                fprintf(stderr, "robust: %llu of %llu inputs\n", static_cast<unsigned long long>(totals.done),
                        static_cast<unsigned long long>(o.count));
            }
        }
        bool alive = false;
        for (auto& w : workers) alive = alive || w.joinable();
        if (!running || !alive) break;
        Sleep(500);
        // Once every batch is handed out, the main thread just waits for the workers to finish
        // theirs.
        if (nextBatch.load() >= o.count) {
            // All handed out: wait for the workers.
            for (auto& w : workers)
                if (w.joinable()) w.join();
            break;
        }
    }
    for (auto& w : workers)
        if (w.joinable()) w.join();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();

    // Every worker has been joined by now, so the totals are read without the lock.
    const uint64_t pictures = totals.pictures, refused = totals.refused;
    printf("robust: seed %llu, %llu inputs in %llds (%d children at a time, %llu inputs each)\n",
           static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(totals.done),
           static_cast<long long>(seconds), o.jobs, static_cast<unsigned long long>(o.batch));
    printf("robust: by kind:");
    for (Kind k : {Kind::Emf, Kind::Wmf, Kind::PlaceableWmf, Kind::Csv, Kind::Tsv, Kind::Text, Kind::Tga,
                   Kind::Stl, Kind::Ini})
        printf(" %s %llu", robust::NameOf(k),
               static_cast<unsigned long long>(totals.byKind[static_cast<int>(k)]));
    printf("\n");
    printf("robust: pictures %llu, refused by the check %llu, played %llu\n",
           static_cast<unsigned long long>(pictures), static_cast<unsigned long long>(refused),
           static_cast<unsigned long long>(pictures - refused));
    {
        // The slowest input is rebuilt for its kind and size. If no "E" line ever came, index 0 is
        // shown with 0 ms.
        const Input slow = robust::MakeInput(o.seed, totals.slowestIndex);
        printf("robust: slowest input %llu (%s, %zu bytes) took %lld ms\n",
               static_cast<unsigned long long>(totals.slowestIndex), robust::NameOf(slow.kind),
               slow.bytes.size(), totals.slowestMs);
    }
    for (const auto& f : totals.findings) printf("robust: %s\n", f.c_str());
    printf("robust: crashes %llu, hangs %llu\n", static_cast<unsigned long long>(totals.crashes),
           static_cast<unsigned long long>(totals.hangs));
    fflush(stdout);
    // Exit code 0 only when nothing crashed or hung and every input was counted as done.
    return totals.crashes == 0 && totals.hangs == 0 && totals.done >= o.count ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    InstallServiceReporting();
    // The progress path is optional; without it, a child reports on stdout.
    if (argc >= 5 && wcscmp(argv[1], L"child") == 0)
        return Child(_wcstoui64(argv[2], nullptr, 10), _wcstoui64(argv[3], nullptr, 10),
                     _wcstoui64(argv[4], nullptr, 10), argc >= 6 ? argv[5] : nullptr);
    if (argc >= 3 && wcscmp(argv[1], L"one") == 0) return One(argv[2]);
    if (argc >= 5 && wcscmp(argv[1], L"dump") == 0) {
        // One input of a run as a file, to be fed again with "one".
        const Input in =
            robust::MakeInput(_wcstoui64(argv[2], nullptr, 10), _wcstoui64(argv[3], nullptr, 10));
        printf("%s, %zu bytes: %s\n", robust::NameOf(in.kind), in.bytes.size(), in.how.c_str());
        return WriteAll(argv[4], in.bytes) ? 0 : 1;
    }
    if (argc >= 2 && wcscmp(argv[1], L"seeds") == 0) {
        // Prints each seed's size and check verdict, and writes the seeds out when a folder is
        // given.
        for (Kind k : {Kind::Emf, Kind::Wmf, Kind::PlaceableWmf, Kind::Csv, Kind::Text}) {
            fprintf(stderr, "%s:", robust::NameOf(k));
            for (const Bytes& b : robust::SeedsOf(k)) {
                // Every placeable seed is taken to carry the 22-byte header.
                const size_t skip = k == Kind::PlaceableWmf ? 22 : 0;
                const PictureVerdict v = k == Kind::Emf ? CheckEmfBytes(b.data(), b.size())
                                                        : CheckWmfBytes(b.data() + skip, b.size() - skip);
                fprintf(stderr, " %zu (%s %x)", b.size(), robust::IsPicture(k) ? (v.ok ? "good" : v.why) : "",
                        v.type);
                if (argc >= 3)
                    WriteAll(std::wstring(argv[2]) + L"\\seed-" + Widen(robust::NameOf(k)) + L"-" +
                                 std::to_wstring(b.size()) + L"." + robust::ExtensionOf(k),
                             b);
            }
            fprintf(stderr, "\n");
        }
        return 0;
    }
    if (argc >= 2 && wcscmp(argv[1], L"run") == 0) {
        Options o;
        // Options come as key and value pairs. Unknown keys are ignored, and so is a last key
        // without a value.
        for (int i = 2; i + 1 < argc; i += 2) {
            const std::wstring k = argv[i];
            const wchar_t* v = argv[i + 1];
            if (k == L"--seed")
                o.seed = _wcstoui64(v, nullptr, 10);
            else if (k == L"--count")
                o.count = _wcstoui64(v, nullptr, 10);
            else if (k == L"--jobs")
                o.jobs = _wtoi(v);
            else if (k == L"--batch")
                o.batch = std::max<uint64_t>(1, _wcstoui64(v, nullptr, 10));
            else if (k == L"--budget-ms")
                o.budgetMs = static_cast<DWORD>(_wtoi(v));
            else if (k == L"--out")
                o.out = v;
        }
        return Run(o);
    }
    fprintf(stderr,
            "usage: robust run [--seed S] [--count N] [--jobs J] [--batch B] [--budget-ms T] [--out DIR]\n"
            "       robust one FILE\n"
            "       robust dump SEED INDEX FILE\n");
    return 2;
}
