// The thumbnail road's benchmark. It loads the built Parvexon.dll and drives it in-process as
// the shell does (class factory, IPersistFile::Load, IExtractImage::GetLocation and Extract,
// IQueryInfo::GetInfoTip), makes its documents at run time in a folder it is given, and measures
// beside each figure the floor that bounds it from below in the same run:
//   - thumbnail floor: the same bitmap made and filled, the same cache picture opened and played
//     into the same place, a frame drawn, with plain GDI;
//   - detection floor: memchr over the same buffer;
//   - tip floor: one read of the whole file and one memchr scan of it.
// Every figure is repeated; min and median are printed, and the ratios at the end come from the
// medians of this one run.
//
//   parvbench DLL DATADIR [--quick] [--only=dcwpt]
//       the whole run (DATADIR is emptied at the end); --only picks parts: d detection, c cold,
//       w warm, p peak memory, t tip
//   parvbench --peak DLL FILE              child: peak extra working set of one cold thumbnail
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/Clock.h"
#include "foundation/Folders.h"
#include "services/start/ServiceReporting.h"
#include "classlib/CDC.h"
#include "classlib/Handles.h"
#include "foundation/Encoding.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"
#include "thumbext/picture/ReadLimit.h"

namespace {

const CLSID kClsid = {0xE5DF01A5, 0xDA8F, 0x4398, {0xA9, 0x9D, 0x94, 0xA0, 0x4B, 0x04, 0xCA, 0x2F}};
constexpr unsigned long long kMiB = 1024ull * 1024;

struct Figure {
    double min = 0, median = 0;
};

// Runs prepare (untimed) then job, reps times; seconds.
Figure Measure(int reps, const std::function<void()>& prepare, const std::function<void()>& job) {
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        if (prepare) prepare();
        const double a = Now();
        job();
        t.push_back(Now() - a);
    }
    std::sort(t.begin(), t.end());
    return Figure{t.front(), t[t.size() / 2]};
}

void Print(const char* what, const Figure& f) {
    std::printf("  %-44s min %10.3f ms   median %10.3f ms\n", what, f.min * 1e3, f.median * 1e3);
    std::fflush(stdout);
}

// ---- documents ------------------------------------------------------------------------------

std::string Encode(const std::wstring& text, UINT cp) {
    const int n =
        WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// About 1 MiB of mixed Japanese and English lines, as a Japanese memo or log reads.
std::wstring MixedTextBlock() {
    static const wchar_t* const kLines[] = {
        L"東京都の天気は晴れ、最高気温は二十五度の予報です。",
        L"The quick brown fox jumps over the lazy dog; meeting at 10:30 in room B-12.",
        L"会議の議事録：新しい製品の発売日は来月の第二週に決まりました。",
        L"  - item %d: check the build log and send the report to the team",
        L"ファイル名「報告書_%d.txt」を共有フォルダーに保存してください。",
        L"Total: %d files, 3 warnings, 0 errors (see 詳細 below)",
        L"",
    };
    std::wstring block;
    wchar_t line[256];
    for (int i = 0; block.size() < 450 * 1024; ++i) {
        for (const wchar_t* f : kLines) {
            swprintf(line, 256, f, i);
            block += line;
            block += L"\r\n";
        }
    }
    return block;
}

std::wstring CsvBlock(int rows, int start) {
    std::wstring t;
    wchar_t line[256];
    for (int i = start; i < start + rows; ++i) {
        swprintf(line, 256, L"%d,山田 太郎%d,東京都千代田区丸の内%d丁目,%d.%02d,\"memo, %d\",済\r\n", i,
                 i % 97, i % 9 + 1, i % 1000, i % 100, i);
        t += line;
    }
    return t;
}

// Bytes of a document `size` long: whole lines of the block, repeated, padded with blanks.
std::string FillTo(const std::string& block, unsigned long long size) {
    std::string out;
    out.reserve(static_cast<size_t>(size));
    while (out.size() + block.size() <= size) out += block;
    size_t cut = static_cast<size_t>(size) - out.size();
    // The tail: the block's first whole lines that fit.
    size_t end = block.rfind('\n', cut ? cut - 1 : 0);
    if (end != std::string::npos && cut > 0) out.append(block, 0, end + 1);
    out.append(static_cast<size_t>(size) - out.size(), ' ');
    return out;
}

// Writes the document: real content up to 32 MiB, and beyond that a sparse tail (no reader of
// the thumbnail road goes past the first 16 MiB), so a 1 GiB file is made in a moment.
bool WriteDocument(const std::wstring& path, const std::string& block, unsigned long long size,
                   const std::string& head = std::string()) {
    const unsigned long long real = std::min<unsigned long long>(size, 32 * kMiB);
    std::string bytes = head + FillTo(block, real - head.size());
    UniqueFile f(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    DWORD put = 0;
    for (size_t at = 0; at < bytes.size(); at += put) {
        const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 8 * kMiB));
        if (!WriteFile(f.get(), bytes.data() + at, n, &put, nullptr) || put == 0) return false;
    }
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(f.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(f.get());
}

// Gives the file another modification time each call (an hour ago, plus a second per call):
// nothing that a reader remembers of the file (keyed by its time) serves it any more.
void BumpTime(const std::wstring& path) {
    static LONGLONG step = 0;
    UniqueFile f(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    u.QuadPart -= 3600ull * 10000000ull;
    u.QuadPart += static_cast<ULONGLONG>(++step) * 10000000ull;
    ft.dwLowDateTime = u.LowPart;
    ft.dwHighDateTime = u.HighPart;
    SetFileTime(f.get(), nullptr, nullptr, &ft);
}

// A cold thumbnail: no cache picture, nothing remembered.
void MakeCold(const std::wstring& path) {
    DeleteFileW(MakeCacheEmfPath(CString(path.c_str()), 0));
    BumpTime(path);
}

// ---- the extension --------------------------------------------------------------------------

class Extension {
public:
    explicit Extension(const std::wstring& dll) {
        m_dll = LoadLibraryW(dll.c_str());
        if (!m_dll) return;
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        auto get = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(m_dll, "DllGetClassObject")));
        if (get) get(kClsid, IID_IClassFactory, reinterpret_cast<void**>(m_factory.GetAddressOf()));
    }
    bool ok() const { return m_factory != nullptr; }

    // What the shell does for one thumbnail.
    UniqueGdi<HBITMAP> Thumbnail(const std::wstring& path, int side) {
        ComPtr<IPersistFile> file;
        if (FAILED(m_factory->CreateInstance(nullptr, IID_IPersistFile,
                                             reinterpret_cast<void**>(file.GetAddressOf()))))
            return UniqueGdi<HBITMAP>();
        file->Load(path.c_str(), STGM_READ);
        ComPtr<IExtractImage> extract;
        file.As(&extract);
        wchar_t location[MAX_PATH] = L"";
        DWORD priority = 0, flags = IEIFLAG_ORIGSIZE;
        SIZE size{side, side};
        extract->GetLocation(location, MAX_PATH, &priority, &size, 32, &flags);
        HBITMAP bmp = nullptr;
        extract->Extract(&bmp);
        return UniqueGdi<HBITMAP>(bmp);
    }

    std::wstring Tip(const std::wstring& path) {
        ComPtr<IPersistFile> file;
        if (FAILED(m_factory->CreateInstance(nullptr, IID_IPersistFile,
                                             reinterpret_cast<void**>(file.GetAddressOf()))))
            return std::wstring();
        file->Load(path.c_str(), STGM_READ);
        ComPtr<IQueryInfo> info;
        file->QueryInterface(IID_IQueryInfo, reinterpret_cast<void**>(info.GetAddressOf()));
        UniqueTaskMem<wchar_t> tip;
        info->GetInfoTip(0, tip.put());
        return tip ? tip.get() : L"";
    }

private:
    HMODULE m_dll = nullptr;  // stays loaded to the end of the process
    ComPtr<IClassFactory> m_factory;
};

// The floor of a warm thumbnail: what any painter of this picture must do, with plain GDI.
void FloorThumbnail(const std::wstring& emfPath, int side) {
    CClientDC screen(nullptr);
    UniqueGdi<HBITMAP> bmp(CreateCompatibleBitmap(screen.m_hDC, side, side));
    UniqueDC mem(CreateCompatibleDC(screen.m_hDC));
    HGDIOBJ old = SelectObject(mem.get(), bmp.get());
    RECT all{0, 0, side, side};
    UniqueGdi<HBRUSH> brush(CreateSolidBrush(RGB(240, 250, 255)));
    FillRect(mem.get(), &all, brush.get());
    UniqueGdi<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(230, 230, 128)));
    HGDIOBJ oldPen = SelectObject(mem.get(), pen.get());
    HGDIOBJ oldBrush = SelectObject(mem.get(), GetStockObject(NULL_BRUSH));
    Rectangle(mem.get(), 0, 0, side, side);
    SelectObject(mem.get(), oldBrush);
    SelectObject(mem.get(), oldPen);
    UniqueEmf emf(GetEnhMetaFileW(emfPath.c_str()));
    ENHMETAHEADER head{};
    GetEnhMetaFileHeader(emf.get(), sizeof(head), &head);
    const CRect dest = FitPictureRect(all, head.rclBounds.right - head.rclBounds.left,
                                      head.rclBounds.bottom - head.rclBounds.top);
    PlayEnhMetaFile(mem.get(), emf.get(), &dest);
    SelectObject(mem.get(), old);
}

// ---- peak memory (child process) ------------------------------------------------------------

PROCESS_MEMORY_COUNTERS Counters() {
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof(c);
    GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof(c));
    return c;
}

// Prints the peak working set above the one before a cold thumbnail of file (an upper bound:
// the peak of the process so far counts too).
int PeakChild(const std::wstring& dll, const std::wstring& file, const std::wstring& warmup) {
    Extension ext(dll);
    if (!ext.ok()) return 2;
    // Start-up costs (GDI+, fonts, settings) are not the document's.
    MakeCold(warmup);
    ext.Thumbnail(warmup, 256);
    MakeCold(file);
    const SIZE_T before = Counters().WorkingSetSize;
    ext.Thumbnail(file, 256);
    const SIZE_T peak = Counters().PeakWorkingSetSize;
    std::printf("%llu\n", static_cast<unsigned long long>(peak > before ? peak - before : 0));
    return 0;
}

unsigned long long RunPeak(const std::wstring& self, const std::wstring& dll, const std::wstring& file,
                           const std::wstring& warmup) {
    std::wstring cmd = L"\"" + self + L"\" --peak \"" + dll + L"\" \"" + file + L"\" \"" + warmup + L"\"";
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, &sa, 0)) return 0;
    UniqueHandle read(r), write(w);
    SetHandleInformation(read.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write.get();
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 0;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    write.reset();
    std::string out;
    char buf[256];
    DWORD n = 0;
    while (ReadFile(read.get(), buf, sizeof(buf), &n, nullptr) && n > 0) out.append(buf, n);
    WaitForSingleObject(process.get(), INFINITE);
    return std::strtoull(out.c_str(), nullptr, 10);
}

// ---- the run --------------------------------------------------------------------------------

struct Kind {
    const char* name;
    const wchar_t* ext;
    std::string block;
};

std::wstring Widen(const char* s) { return std::wstring(s, s + std::strlen(s)); }

int Run(const std::wstring& self, const std::wstring& dll, const std::wstring& dir, bool quick,
        const std::wstring& only) {
    auto want = [&](wchar_t part) { return only.empty() || only.find(part) != std::wstring::npos; };
    Extension ext(dll);
    if (!ext.ok()) {
        std::fprintf(stderr, "bench: cannot load the extension\n");
        return 1;
    }
    CreateDirectoryW(dir.c_str(), nullptr);
    const std::wstring mixed = MixedTextBlock();
    std::vector<Kind> kinds = {
        {"text UTF-8", L"txt", Encode(mixed, CP_UTF8)},
        {"text Shift-JIS", L"txt", Encode(mixed, 932)},
        {"CSV Shift-JIS", L"csv", Encode(CsvBlock(8000, 1), 932)},
    };
    const std::string csvHead = Encode(L"番号,氏名,住所,金額,備考,状態\r\n", 932);
    const int warmReps = quick ? 7 : 21, coldReps = quick ? 3 : 5, scanReps = quick ? 7 : 15;

    struct Size {
        const char* name;
        unsigned long long bytes;
    };
    const Size sizes[] = {
        {"1 MiB", kMiB}, {"16 MiB", 16 * kMiB}, {"256 MiB", 256 * kMiB}, {"1 GiB", 1024 * kMiB}};
    auto docPath = [&](const Kind& k, const Size& s) {
        std::wstring n = Widen(k.name) + L" " + Widen(s.name);
        for (auto& c : n)
            if (c == L' ' || c == L'-') c = L'_';
        return dir + L"\\" + n + L"." + k.ext;
    };
    std::printf("making documents in %ls\n", dir.c_str());
    for (const Kind& k : kinds)
        for (const Size& s : sizes)
            if (!WriteDocument(docPath(k, s), k.block, s.bytes,
                               k.ext == std::wstring(L"csv") ? csvHead : "")) {
                std::fprintf(stderr, "bench: cannot write %ls\n", docPath(k, s).c_str());
                return 1;
            }

    // Detection against memchr over the same 16 MiB buffer.
    double detectRatio[3] = {};
    if (want(L'd')) {
        std::printf("\nencoding detection over 16 MiB in memory\n");
        const char* names[3] = {"UTF-8", "Shift-JIS", "ASCII"};
        std::string ascii =
            FillTo("The quick brown fox jumps over the lazy dog; line 0123456789.\r\n", 16 * kMiB);
        const std::string bufs[3] = {FillTo(kinds[0].block, 16 * kMiB), FillTo(kinds[1].block, 16 * kMiB),
                                     ascii};
        for (int i = 0; i < 3; ++i) {
            const std::vector<unsigned char> b(bufs[i].begin(), bufs[i].end());
            volatile int code = 0;
            const Figure d = Measure(scanReps, nullptr, [&] { code = GuessEncoding(b); });
            volatile const void* hit = nullptr;
            const Figure m = Measure(scanReps, nullptr, [&] { hit = std::memchr(b.data(), 0, b.size()); });
            (void)code;
            (void)hit;
            char what[80];
            std::snprintf(what, sizeof(what), "detect %s (code %d)", names[i], static_cast<int>(code));
            Print(what, d);
            std::snprintf(what, sizeof(what), "memchr %s", names[i]);
            Print(what, m);
            detectRatio[i] = m.median / d.median;  // throughput ratio
        }
    }

    // Cold thumbnails by size.
    double coldRatio[3] = {}, cold16[3] = {};
    if (want(L'c')) std::printf("\ncold thumbnails (no cache picture), 256 x 256\n");
    for (size_t k = 0; k < kinds.size() && want(L'c'); ++k) {
        double at16 = 0, at1g = 0;
        for (const Size& s : sizes) {
            const std::wstring p = docPath(kinds[k], s);
            const Figure f = Measure(
                coldReps, [&] { MakeCold(p); }, [&] { ext.Thumbnail(p, 256); });
            char what[80];
            std::snprintf(what, sizeof(what), "%s %s", kinds[k].name, s.name);
            Print(what, f);
            if (s.bytes == 16 * kMiB) at16 = f.median;
            if (s.bytes == 1024 * kMiB) at1g = f.median;
        }
        coldRatio[k] = at1g / at16;
        cold16[k] = at16;
    }

    // Warm thumbnails against their floor.
    std::printf("\nwarm thumbnails (cache picture there) and their floor\n");
    const std::wstring smallCsv = dir + L"\\small.csv";
    WriteDocument(smallCsv, Encode(CsvBlock(40, 1), 932), 40 * 70, csvHead);
    struct Warm {
        const char* name;
        std::wstring path;
    };
    const Warm warms[] = {{"small CSV", smallCsv},
                          {"1 MiB text", docPath(kinds[0], sizes[0])},
                          {"16 MiB text", docPath(kinds[0], sizes[1])}};
    double warmRatio[3][2] = {};
    const int sides[2] = {256, 600};
    for (int w = 0; w < 3 && want(L'w'); ++w) {
        MakeCold(warms[w].path);
        ext.Thumbnail(warms[w].path, 256);  // makes the cache picture
        const std::wstring emf = MakeCacheEmfPath(CString(warms[w].path.c_str()), 0).str();
        for (int s = 0; s < 2; ++s) {
            ext.Thumbnail(warms[w].path, sides[s]);
            FloorThumbnail(emf, sides[s]);
            const Figure t = Measure(warmReps, nullptr, [&] { ext.Thumbnail(warms[w].path, sides[s]); });
            const Figure f = Measure(warmReps, nullptr, [&] { FloorThumbnail(emf, sides[s]); });
            char what[80];
            std::snprintf(what, sizeof(what), "%s at %d", warms[w].name, sides[s]);
            Print(what, t);
            std::snprintf(what, sizeof(what), "  floor at %d", sides[s]);
            Print(what, f);
            warmRatio[w][s] = t.median / f.median;
        }
    }

    // Peak memory of one cold thumbnail per kind, each in a process of its own.
    std::printf("\npeak extra working set of a cold 1 GiB thumbnail (read limit %llu MiB)\n",
                static_cast<unsigned long long>(kThumbReadLimit / kMiB));
    double peakRatio[3] = {};
    for (size_t k = 0; k < kinds.size() && want(L'p'); ++k) {
        const unsigned long long peak =
            RunPeak(self, dll, docPath(kinds[k], sizes[3]), k == 2 ? smallCsv : docPath(kinds[k], sizes[0]));
        std::printf("  %-44s %10.1f MiB\n", kinds[k].name, static_cast<double>(peak) / kMiB);
        peakRatio[k] = static_cast<double>(peak) / static_cast<double>(kThumbReadLimit);
    }

    // The tip of a 10 MiB text against reading and scanning it.
    std::printf("\ninfo tip of a 10 MiB text\n");
    const std::wstring tipDoc = dir + L"\\tip.txt";
    WriteDocument(tipDoc, kinds[0].block, 10 * kMiB);
    ext.Tip(tipDoc);
    const Figure tip = Measure(
        scanReps, [&] { BumpTime(tipDoc); }, [&] { ext.Tip(tipDoc); });
    const Figure tipFloor = Measure(scanReps, nullptr, [&] {
        UniqueFile f(CreateFileW(tipDoc.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        std::vector<unsigned char> b(static_cast<size_t>(10 * kMiB));
        DWORD n = 0;
        ReadFile(f.get(), b.data(), static_cast<DWORD>(b.size()), &n, nullptr);
        volatile const void* hit = std::memchr(b.data(), 0, n);
        (void)hit;
    });
    Print("tip", tip);
    Print("  floor: read and scan", tipFloor);

    // Clean up.
    for (const Kind& k : kinds)
        for (const Size& s : sizes) {
            DeleteFileW(MakeCacheEmfPath(CString(docPath(k, s).c_str()), 0));
            DeleteFileW(docPath(k, s).c_str());
        }
    for (const std::wstring& p : {smallCsv, tipDoc}) {
        DeleteFileW(MakeCacheEmfPath(CString(p.c_str()), 0));
        DeleteFileW(p.c_str());
    }
    RemoveDirectoryW(dir.c_str());

    auto mark = [](bool ok) { return ok ? "ok" : "MISSED"; };
    std::printf("\nratios (medians of this run; goal in brackets)\n");
    for (size_t k = 0; k < kinds.size(); ++k)
        std::printf("  cold t(1 GiB)/t(16 MiB) %-16s %6.2f  [<= 1.2]  %s\n", kinds[k].name, coldRatio[k],
                    mark(coldRatio[k] <= 1.2));
    std::printf("  cold 16 MiB CSV / cold 16 MiB text     %6.2f  [<= 2]    %s\n", cold16[2] / cold16[0],
                mark(cold16[2] / cold16[0] <= 2));
    const char* dnames[3] = {"UTF-8", "Shift-JIS", "ASCII"};
    for (int i = 0; i < 3; ++i)
        std::printf("  detection / memchr throughput %-9s %6.2f  [>= 0.5]  %s\n", dnames[i], detectRatio[i],
                    mark(detectRatio[i] >= 0.5));
    for (int w = 0; w < 3; ++w)
        for (int s = 0; s < 2; ++s)
            std::printf("  warm / floor %-11s at %3d          %6.2f  [<= 2]    %s\n", warms[w].name, sides[s],
                        warmRatio[w][s], mark(warmRatio[w][s] <= 2));
    for (size_t k = 0; k < kinds.size(); ++k)
        std::printf("  peak extra / read limit %-16s %6.2f  [<= 3]    %s\n", kinds[k].name, peakRatio[k],
                    mark(peakRatio[k] <= 3));
    std::printf("  tip 10 MiB text / floor                %6.2f  [<= 3]    %s\n",
                tip.median / tipFloor.median, mark(tip.median / tipFloor.median <= 3));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    InstallServiceReporting();
    CoInitialize(nullptr);
    const std::wstring self = GetModuleFilePath(nullptr);
    if (argc == 5 && std::wstring(argv[1]) == L"--peak") return PeakChild(argv[2], argv[3], argv[4]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: parvbench DLL DATADIR [--quick]\n");
        return 2;
    }
    bool quick = false;
    std::wstring only;
    for (int i = 3; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--quick") quick = true;
        if (a.rfind(L"--only=", 0) == 0) only = a.substr(7);
    }
    return Run(self, argv[1], argv[2], quick, only);
}
