// The viewer's list benchmark: reading a list file of 256 MiB and filling the document list with
// 100,000 entries, each run in a child process of its own so that its peak memory is its own.
// Times come from the performance counter, memory from GetProcessMemoryInfo inside the child:
// the peak working set of the whole process, and the peak less the working set just before the
// work began (what the work itself took on top of the program's start-up).
//
//   kalvobench DATADIR [--reps=N] [--only=read|fill]
//                                   the whole run (or one half); DATADIR is made and emptied
//   kalvobench --read FILE          child: ReadDocumentList of FILE
//   kalvobench --fill N             child: N documents of 997 kinds into the list of a window
//
// Goals: each figure within 2 s and 64 MB; no pass of the fill over 1.5 s.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/Clock.h"
#include "classlib/AppCore.h"
#include "classlib/CWnd.h"
#include "classlib/Handles.h"
#include "services/start/ServiceReporting.h"
#include "viewer/pictures/DImageS.h"
#include "viewer/list/DocumentList.h"
#include "viewer/list/ListFile.h"
#include "viewer/list/ODListBox.h"

namespace {

constexpr unsigned long long kMiB = 1024ull * 1024;

PROCESS_MEMORY_COUNTERS Counters() {
    PROCESS_MEMORY_COUNTERS c = {};
    c.cb = sizeof(c);
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof(c));
    return c;
}

double MB(SIZE_T bytes) { return static_cast<double>(bytes) / 1e6; }

// The line a child prints last: the figures the parent collects.
void Report(const char* what, double seconds, SIZE_T before, const std::string& more) {
    const PROCESS_MEMORY_COUNTERS c = Counters();
    std::printf("%s seconds=%.3f peak_ws_mb=%.1f extra_ws_mb=%.1f peak_private_mb=%.1f %s\n", what, seconds,
                MB(c.PeakWorkingSetSize), MB(c.PeakWorkingSetSize - std::min(before, c.PeakWorkingSetSize)),
                MB(c.PeakPagefileUsage), more.c_str());
    std::fflush(stdout);
}

int ReadChild(const std::wstring& file) {
    const SIZE_T before = Counters().WorkingSetSize;
    CStringArray paths;
    ListFileRead read;
    const double a = Now();
    const BOOL ok = ReadDocumentList(CString(file), paths, &read);
    const double t = Now() - a;
    Report("read", t, before,
           "ok=" + std::to_string(ok) + " entries=" + std::to_string(paths.GetSize()) +
               " bytes_read=" + std::to_string(read.bytesRead) + " length=" + std::to_string(read.length));
    return ok ? 0 : 1;
}

int FillChild(int count) {
    // A main window with the dialog's list: owner-drawn, variable, with strings.
    CWinApp app(L"KalvoBench");
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KalvoBenchMain";
    RegisterClassW(&wc);
    CWnd parent;
    parent.SubclassWindow(CreateWindowExW(0, wc.lpszClassName, L"Kalvo bench", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                                          600, nullptr, nullptr, wc.hInstance, nullptr));
    app.m_pMainWnd = &parent;
    HWND listWindow =
        CreateWindowExW(0, L"LISTBOX", L"",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT |
                            LBS_HASSTRINGS | LBS_OWNERDRAWVARIABLE | LBS_NOTIFY,
                        0, 40, 300, 500, parent.m_hWnd, reinterpret_cast<HMENU>(1000), wc.hInstance, nullptr);
    ListBoxDocMF list;
    list.SubclassWindow(listWindow);
    list.AttachDrawing();
    list.Clear();
    list.SetItemHeight(30);
    parent.ShowWindow(SW_SHOW);

    CStringArray paths;
    for (int i = 0; i < count; ++i) {
        wchar_t p[MAX_PATH];
        swprintf(p, MAX_PATH, L"C:\\kalvo bench\\folder %03d\\document %06d.k%03d", i % 211, i, i % 997);
        paths.Add(CString(p));
    }
    CArray<DImageS> pictures;
    const SIZE_T before = Counters().WorkingSetSize;
    const double a = Now();
    FillDocumentList(paths, list, pictures, false, false);
    const double t = Now() - a;
    const FillWork& w = LastFillWork();
    Report("fill", t, before,
           "entries=" + std::to_string(list.GetCount()) + " pass1_ms=" +
               std::to_string(w.first.milliseconds) + " pass2_ms=" + std::to_string(w.second.milliseconds) +
               " pass1_names=" + std::to_string(w.first.cacheNames) + " recorded=" +
               std::to_string(w.first.recorded) + " pass2_names=" + std::to_string(w.second.cacheNames));
    list.UnsubclassWindow();
    ::DestroyWindow(listWindow);
    parent.DestroyWindow();
    app.m_pMainWnd = nullptr;
    return 0;
}

// Runs this program with the arguments; its output goes to ours.
int RunChild(const std::wstring& args) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" " + args;
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    const UniqueHandle thread(pi.hThread), process(pi.hProcess);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

// A file of `total` bytes made of `line` repeated (cut at the end).
bool WriteRepeated(const std::wstring& path, const std::string& line, unsigned long long total) {
    UniqueFile h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!h) return false;
    std::string chunk;
    while (chunk.size() < 4 * kMiB) chunk += line;
    for (unsigned long long put = 0; put < total;) {
        const DWORD n = static_cast<DWORD>(std::min<unsigned long long>(chunk.size(), total - put));
        DWORD w = 0;
        if (!WriteFile(h.get(), chunk.data(), n, &w, nullptr) || w != n) return false;
        put += n;
    }
    return true;
}

int Whole(const std::wstring& dir, int reps, bool lists, bool fill) {
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring file = dir + L"\\Kalvo.yxd";
    struct ListCase {
        const char* what;
        std::string line;
    } cases[] = {
        {"256 MiB list file, one line", std::string(1, 'x')},
        {"256 MiB list file, lines of about 100 bytes", ""},
    };
    for (const ListCase& c : cases) {
        if (!lists) break;
        std::string text = c.line;
        if (text.empty()) {
            // Distinct paths, so that none is dropped as a repeat.
            for (int i = 0; text.size() < 17 * kMiB; ++i) {
                char p[MAX_PATH];
                std::snprintf(p, sizeof p,
                              "C:\\Users\\someone\\Documents\\projects\\reports\\%07d\\quarterly report "
                              "of the office.txt\r\n",
                              i);
                text += p;
            }
        }
        if (!WriteRepeated(file, text, 256 * kMiB)) {
            std::printf("cannot write %ls\n", file.c_str());
            return 1;
        }
        std::printf("%s:\n", c.what);
        std::fflush(stdout);
        for (int i = 0; i < reps; ++i) RunChild(L"--read \"" + file + L"\"");
    }
    // The list the dialog reads for 100,000 entries, then the fill itself.
    if (lists) {
        std::string text;
        for (int i = 0; i < 100000; ++i) {
            char p[MAX_PATH];
            std::snprintf(p, sizeof p, "C:\\kalvo bench\\folder %03d\\document %06d.k%03d\r\n", i % 211, i,
                          i % 997);
            text += p;
        }
        WriteRepeated(file, text, text.size());
        std::printf("list file of 100,000 entries (%zu bytes):\n", text.size());
        std::fflush(stdout);
        for (int i = 0; i < reps; ++i) RunChild(L"--read \"" + file + L"\"");
    }
    DeleteFileW(file.c_str());
    RemoveDirectoryW(dir.c_str());
    if (fill) {
        std::printf("100,000 entries into the list:\n");
        std::fflush(stdout);
        for (int i = 0; i < reps; ++i) RunChild(L"--fill 100000");
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    InstallServiceReporting();
    if (argc >= 3 && std::wstring(argv[1]) == L"--read") return ReadChild(argv[2]);
    if (argc >= 3 && std::wstring(argv[1]) == L"--fill") return FillChild(_wtoi(argv[2]));
    if (argc >= 2) {
        int reps = 3;
        bool lists = true, fill = true;
        for (int i = 2; i < argc; ++i) {
            if (wcsncmp(argv[i], L"--reps=", 7) == 0) reps = std::max(1, _wtoi(argv[i] + 7));
            if (wcscmp(argv[i], L"--only=read") == 0) fill = false;
            if (wcscmp(argv[i], L"--only=fill") == 0) lists = false;
        }
        return Whole(argv[1], reps, lists, fill);
    }
    std::printf("usage: kalvobench DATADIR [--reps=N] | --read FILE | --fill N\n");
    return 2;
}
