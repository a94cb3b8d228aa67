// A command-line shell client: asks the registered extension of a file for its thumbnail and
// info tip exactly as Explorer does (handler key, InProcServer32, DllGetClassObject, then
// IPersistFile::Load, IExtractImage::GetLocation/Extract, IQueryInfo::GetInfoTip).
//
//   shellhost register DLL EXT...
//   shellhost thumb FILE [--size WxH] [--async] [--out PATH]
//   shellhost tip FILE
//   shellhost unload
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "services/journal/ExtLists.h"
#include "services/journal/RollBack.h"
#include "services/start/ServiceReporting.h"
#include "tools/shellhost/BitmapFile.h"
#include "tools/shellhost/ShellResolve.h"

using namespace shellhost;

namespace {

// Used as the process exit code; wmain prints the usage text whenever a command returns kUsage.
enum Exit { kOk = 0, kUsage = 1, kNoHandler = 2, kNoDll = 3, kFailed = 4 };

// Converts UTF-16 to UTF-8, writes it with a newline and flushes; empty text produces only the
// newline.
void Print(const std::wstring& text, FILE* to = stdout) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string bytes(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                            nullptr);
    fwrite(bytes.data(), 1, bytes.size(), to);
    fputc('\n', to);
    fflush(to);
}

// A Unix path (as given on a Linux command line) is reached through Wine's drive Z:.
std::wstring WindowsPath(std::wstring p) {
    // For example, /home/a.txt becomes Z:\home\a.txt before it is made absolute.
    if (!p.empty() && p[0] == L'/') {
        for (auto& c : p)
            if (c == L'/') c = L'\\';
        p = L"Z:" + p;
    }
    wchar_t full[MAX_PATH * 4];
    DWORD n = GetFullPathNameW(p.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    // A return value at or above the buffer size means the buffer was too small, so the unresolved
    // path is kept.
    return (n > 0 && n < std::size(full)) ? std::wstring(full, n) : p;
}

std::wstring HexResult(HRESULT hr) {
    wchar_t buf[16];
    _snwprintf(buf, std::size(buf), L"0x%08lX", static_cast<unsigned long>(hr));
    // _snwprintf may leave the buffer unterminated when it truncates, so the last slot is forced
    // to zero.
    buf[std::size(buf) - 1] = L'\0';
    return buf;
}

// Frees the loaded DLL on destruction. Thumb and Tip declare it before their COM pointers, so the
// objects are released before their code is unloaded.
struct Module {
    HMODULE handle = nullptr;
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
};

// Loads the handler DLL of `clsid` and creates an object of the class, as the shell does.
int CreateHandler(const std::wstring& clsidText, Module& module, ComPtr<IPersistFile>& persist) {
    std::wstring dll = InProcServerOf(clsidText);
    if (dll.empty()) {
        Print(L"shellhost: class " + clsidText + L" has no InProcServer32", stderr);
        return kNoDll;
    }
    module.handle = LoadLibraryW(dll.c_str());
    if (!module.handle) {
        Print(L"shellhost: cannot load " + dll, stderr);
        return kNoDll;
    }
    auto getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(module.handle, "DllGetClassObject")));
    if (!getClassObject) {
        Print(L"shellhost: " + dll + L" exports no DllGetClassObject", stderr);
        return kNoDll;
    }
    CLSID clsid{};
    // Text that does not parse as a class id is reported as a missing handler, not as a missing
    // DLL.
    if (FAILED(CLSIDFromString(clsidText.c_str(), &clsid))) {
        Print(L"shellhost: bad class id " + clsidText, stderr);
        return kNoHandler;
    }
    ComPtr<IClassFactory> factory;
    HRESULT hr =
        getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    if (FAILED(hr) || !factory) {
        Print(L"shellhost: DllGetClassObject failed " + HexResult(hr), stderr);
        return kFailed;
    }
    hr = factory->CreateInstance(nullptr, IID_IPersistFile,
                                 reinterpret_cast<void**>(persist.ReleaseAndGetAddressOf()));
    if (FAILED(hr) || !persist) {
        Print(L"shellhost: CreateInstance failed " + HexResult(hr), stderr);
        return kFailed;
    }
    return kOk;
}

// The handler registered under `handlerKey` for the file's extension, created, given the file
// through IPersistFile::Load and asked for its interface `riid`, as the shell does.
template <class T>
int OpenHandler(const std::wstring& file, const wchar_t* handlerKey, const wchar_t* kind, REFIID riid,
                Module& module, ComPtr<T>& object) {
    // Returns the first non-zero exit code it meets; object is filled only when the result is kOk.
    std::wstring clsid = HandlerOf(file, handlerKey);
    if (clsid.empty()) {
        Print(L"shellhost: no " + std::wstring(kind) + L" handler is registered for " + file, stderr);
        return kNoHandler;
    }
    ComPtr<IPersistFile> persist;
    if (int rc = CreateHandler(clsid, module, persist)) return rc;
    // The handler gets the file before any other call, which is the order in which the shell
    // initialises it.
    HRESULT hr = persist->Load(file.c_str(), STGM_READ);
    if (FAILED(hr)) {
        Print(L"shellhost: Load failed " + HexResult(hr), stderr);
        return kFailed;
    }
    hr = persist->QueryInterface(riid, reinterpret_cast<void**>(object.ReleaseAndGetAddressOf()));
    if (FAILED(hr) || !object) {
        Print(L"shellhost: the handler offers no " + std::wstring(kind) + L" interface " + HexResult(hr),
              stderr);
        return kFailed;
    }
    return kOk;
}

// For example, 256x128 gives width 256 and height 128; 0x0 is accepted, and negative values or a
// missing part are rejected.
bool ParseSize(const std::wstring& s, SIZE& size) {
    int w = 0, h = 0;
    if (swscanf(s.c_str(), L"%dx%d", &w, &h) != 2 || w < 0 || h < 0) return false;
    size = {w, h};
    return true;
}

// The extension's handler keys, written through the library's per-extension writer, as the
// settings program and the viewer write them.
bool WriteHandlerKeys(const std::wstring& ext) {
    // The extension is passed without its leading dot, so .txt and txt register the same way.
    std::wstring bare = !ext.empty() && ext[0] == L'.' ? ext.substr(1) : ext;
    RollBackP journal;
    if (!SetExtensionHandlers(journal, TRUE, bare.c_str())) return false;
    // Commit runs only after the writer has succeeded.
    journal.Commit();
    return true;
}

// The first argument is the DLL, and each further argument is an extension. Extensions written
// before a failing one are not undone here.
int Register(const std::vector<std::wstring>& args) {
    if (args.empty()) return kUsage;
    std::wstring dll = WindowsPath(args[0]);
    if (GetFileAttributesW(dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Print(L"shellhost: no such DLL " + dll, stderr);
        return kNoDll;
    }
    if (!WriteClassRegistration(dll)) {
        Print(L"shellhost: cannot write the class registration", stderr);
        return kFailed;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        if (!WriteHandlerKeys(args[i])) {
            Print(L"shellhost: cannot register extension " + args[i], stderr);
            return kFailed;
        }
    }
    return kOk;
}

int Thumb(const std::vector<std::wstring>& args) {
    std::wstring file, out;
    SIZE size{0, 0};
    bool async = false;
    // Options may come in any order around the single file argument; a second plain argument is a
    // usage error.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == L"--size" && i + 1 < args.size()) {
            if (!ParseSize(args[++i], size)) return kUsage;
        } else if (args[i] == L"--async") {
            async = true;
        } else if (args[i] == L"--out" && i + 1 < args.size()) {
            out = WindowsPath(args[++i]);
        } else if (file.empty()) {
            file = WindowsPath(args[i]);
        } else {
            return kUsage;
        }
    }
    if (file.empty()) return kUsage;
    Module module;
    ComPtr<IExtractImage> extract;
    if (int rc = OpenHandler(file, kExtractImageIid, L"thumbnail", IID_IExtractImage, module, extract))
        return rc;
    wchar_t location[MAX_PATH] = L"";
    DWORD priority = 0;
    DWORD flags = async ? IEIFLAG_ASYNC : 0;
    // Without --size the requested size is 0x0; 32 is the colour depth, and flags carries
    // IEIFLAG_ASYNC when --async is given.
    HRESULT hr = extract->GetLocation(location, MAX_PATH, &priority, &size, 32, &flags);
    // E_PENDING is accepted because an asynchronous handler may defer the work; Extract is then
    // still called here on the same thread.
    if (FAILED(hr) && hr != E_PENDING) {
        Print(L"shellhost: GetLocation failed " + HexResult(hr), stderr);
        return kFailed;
    }
    if (async) Print(L"GetLocation " + std::wstring(hr == E_PENDING ? L"E_PENDING" : HexResult(hr)));
    UniqueGdi<HBITMAP> bmp;
    hr = extract->Extract(bmp.put());
    // Only S_OK is accepted, so any other success code counts as a failure.
    if (hr != S_OK) {
        Print(L"shellhost: Extract answered " + HexResult(hr), stderr);
        return kFailed;
    }
    // A successful Extract without a bitmap is reported on stdout and still exits with kOk.
    if (!bmp) {
        Print(L"no picture");
        return kOk;
    }
    BITMAP bm{};
    GetObjectW(bmp.get(), sizeof(bm), &bm);
    // The default name ends in .png, so SaveBitmap writes a PNG next to the file.
    if (out.empty()) out = file + L".thumb.png";
    const bool saved = SaveBitmap(bmp.get(), out);
    if (!saved) {
        Print(L"shellhost: cannot write " + out, stderr);
        return kFailed;
    }
    // Prints the bitmap's size and the output path, for example 96x96 C:\a.txt.thumb.png.
    Print(std::to_wstring(bm.bmWidth) + L"x" + std::to_wstring(bm.bmHeight) + L" " + out);
    return kOk;
}

int Tip(const std::vector<std::wstring>& args) {
    if (args.size() != 1) return kUsage;
    std::wstring file = WindowsPath(args[0]);
    Module module;
    ComPtr<IQueryInfo> info;
    if (int rc = OpenHandler(file, kQueryInfoIid, L"info-tip", IID_IQueryInfo, module, info)) return rc;
    UniqueTaskMem<wchar_t> text;
    // Flags 0 asks for the default tip; a missing string counts as failure even when S_OK is
    // returned.
    HRESULT hr = info->GetInfoTip(0, text.put());
    if (hr != S_OK || !text) {
        Print(L"shellhost: GetInfoTip answered " + HexResult(hr), stderr);
        return kFailed;
    }
    Print(text.get());
    return kOk;
}

// Loads the DLL registered for this class id into this process and prints what its DllCanUnloadNow
// answers. The exit code is kOk whatever that answer is.
int Unload() {
    std::wstring dll = InProcServerOf(kParvelleClassId);
    Module module;
    module.handle = dll.empty() ? nullptr : LoadLibraryW(dll.c_str());
    if (!module.handle) {
        Print(L"shellhost: the extension is not registered or cannot be loaded", stderr);
        return kNoDll;
    }
    auto canUnload = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module.handle, "DllCanUnloadNow")));
    if (!canUnload) return kNoDll;
    HRESULT hr = canUnload();
    Print(hr == S_OK ? L"S_OK" : hr == S_FALSE ? L"S_FALSE" : HexResult(hr));
    return kOk;
}

void Usage() {
    Print(
        L"usage: shellhost register DLL EXT...\n"
        L"       shellhost thumb FILE [--size WxH] [--async] [--out PATH]\n"
        L"       shellhost tip FILE\n"
        L"       shellhost unload",
        stderr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    InstallServiceReporting();
    // The bytes of a tip go out as they are: its own CR LF line ends are not doubled.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (argc < 2) {
        Usage();
        return kUsage;
    }
    std::wstring cmd = argv[1];
    // Everything after the command word goes to the command handler.
    std::vector<std::wstring> args(argv + 2, argv + argc);
    // The shell calls its extensions on apartment threads.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // An unknown command leaves kUsage in place, so the usage text is printed.
    int rc = kUsage;
    if (cmd == L"register")
        rc = Register(args);
    else if (cmd == L"thumb")
        rc = Thumb(args);
    else if (cmd == L"tip")
        rc = Tip(args);
    else if (cmd == L"unload")
        rc = Unload();
    if (rc == kUsage) Usage();
    // CoUninitialize runs only when initialisation succeeded, including S_FALSE, which keeps the
    // two calls balanced.
    if (SUCCEEDED(init)) CoUninitialize();
    return rc;
}
