// Owners of the platform's handles: each closes what it holds when it dies, moves but never
// copies, and tests the one empty value its kind of handle uses. Use these everywhere a handle is
// opened; call the platform's closers only here.
//   UniqueFile     CreateFileW & co. (empty: INVALID_HANDLE_VALUE)
//   UniqueHandle   other kernel handles: events, mutexes, processes, threads, mappings (empty: null)
//   UniqueFindFile FindFirstFileW (empty: INVALID_HANDLE_VALUE)
//   UniqueRegKey   registry keys (empty: null; the predefined roots are never closed)
//   UniqueGdi<T>   GDI objects (fonts, brushes, pens, bitmaps, regions, palettes)
//   UniqueEmf      enhanced metafile handles; UniqueWmf Windows metafile handles
//   UniqueDC       a memory or information context
//   UniqueWindowDC a window's context lent by GetDC or GetWindowDC, kept with its window (ReleaseDC)
//   UniqueIcon     icons and cursors made or handed over to the caller (DestroyIcon)
//   UniqueDrop     a dropped-files block handed to its receiver (DragFinish)
//   UniqueTaskMem<T> memory the COM task allocator handed to the caller (CoTaskMemFree)
//   FilePtr        a C run-time stream (fclose); CloseWritten closes one and tells how it went
//   ComPtr         COM interface pointers (the platform's own smart pointer)
#pragma once

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <utility>

using Microsoft::WRL::ComPtr;

// A ComPtr that takes over p's own reference, as the platform's ComPtr::Attach does (MinGW's
// Attach adds a reference of its own, which would keep the object alive for ever).
template <class T>
ComPtr<T> AdoptComPtr(T* p) {
    ComPtr<T> owner;
    *owner.GetAddressOf() = p;
    return owner;
}

namespace handles {

// Close policies: Empty() is the value that means "nothing held".
struct FileTraits {
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { ::CloseHandle(h); }
};
struct KernelTraits {
    using Type = HANDLE;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::CloseHandle(h); }
};
struct FindTraits {
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) { ::FindClose(h); }
};
struct RegKeyTraits {
    using Type = HKEY;
    static Type Empty() { return nullptr; }
    static void Close(Type h) {
        // The predefined roots (HKEY_CLASSES_ROOT ...) are handed around as plain values; they are
        // sign-extended 32-bit constants on every architecture.
        const LONG_PTR v = reinterpret_cast<LONG_PTR>(h);
        if (v < LONG_PTR(LONG(0x80000000)) || v > LONG_PTR(LONG(0x800000FF))) ::RegCloseKey(h);
    }
};
template <class T>
struct GdiTraits {
    using Type = T;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::DeleteObject(h); }
};
struct EmfTraits {
    using Type = HENHMETAFILE;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::DeleteEnhMetaFile(h); }
};
struct WmfTraits {
    using Type = HMETAFILE;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::DeleteMetaFile(h); }
};
struct DCTraits {
    using Type = HDC;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::DeleteDC(h); }
};

struct IconTraits {
    using Type = HICON;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::DestroyIcon(h); }
};

struct DropTraits {
    using Type = HDROP;
    static Type Empty() { return nullptr; }
    static void Close(Type h) { ::DragFinish(h); }
};

template <class T>
struct TaskMemTraits {
    using Type = T*;
    static Type Empty() { return nullptr; }
    static void Close(Type p) { ::CoTaskMemFree(p); }
};

struct StreamTraits {
    using Type = FILE*;
    static Type Empty() { return nullptr; }
    static void Close(Type f) { std::fclose(f); }
};

template <class Traits>
class UniqueOwner {
public:
    using Type = typename Traits::Type;

    UniqueOwner() = default;
    explicit UniqueOwner(Type h) : m_h(h) {}
    ~UniqueOwner() { reset(); }
    UniqueOwner(const UniqueOwner&) = delete;
    UniqueOwner& operator=(const UniqueOwner&) = delete;
    UniqueOwner(UniqueOwner&& o) noexcept : m_h(o.release()) {}
    UniqueOwner& operator=(UniqueOwner&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }

    Type get() const { return m_h; }
    // True when a handle is held; a null value also counts as empty for the owners whose empty
    // value is INVALID_HANDLE_VALUE, since some APIs answer null for failure.
    bool valid() const { return m_h != Traits::Empty() && m_h != Type(); }
    explicit operator bool() const { return valid(); }

    // Closes what is held and takes h.
    void reset(Type h = Traits::Empty()) {
        if (valid()) Traits::Close(m_h);
        m_h = h;
    }
    // Hands the handle to the caller, who closes it.
    Type release() { return std::exchange(m_h, Traits::Empty()); }
    // For APIs that answer through a pointer: closes what is held first.
    Type* put() {
        reset();
        return &m_h;
    }

private:
    Type m_h = Traits::Empty();
};

// A window's device context: ReleaseDC wants the window it was lent for, so both are kept. A
// null window stands for the screen.
class UniqueWindowDC {
public:
    UniqueWindowDC() = default;
    // Takes over dc, which GetDC(window) or GetWindowDC(window) lent.
    UniqueWindowDC(HWND window, HDC dc) : m_window(window), m_dc(dc) {}
    // The client-area context of the window (of the screen for null); empty when none is lent.
    static UniqueWindowDC Client(HWND window) { return UniqueWindowDC(window, ::GetDC(window)); }
    ~UniqueWindowDC() { reset(); }
    UniqueWindowDC(const UniqueWindowDC&) = delete;
    UniqueWindowDC& operator=(const UniqueWindowDC&) = delete;
    UniqueWindowDC(UniqueWindowDC&& o) noexcept : m_window(o.m_window), m_dc(o.release()) {}
    UniqueWindowDC& operator=(UniqueWindowDC&& o) noexcept {
        if (this != &o) {
            const HWND window = o.m_window;
            reset(window, o.release());
        }
        return *this;
    }

    HDC get() const { return m_dc; }
    HWND window() const { return m_window; }
    bool valid() const { return m_dc != nullptr; }
    explicit operator bool() const { return valid(); }

    // Gives back what is held and takes dc of window.
    void reset(HWND window = nullptr, HDC dc = nullptr) {
        if (m_dc) ::ReleaseDC(m_window, m_dc);
        m_window = window;
        m_dc = dc;
    }
    // Hands the context to the caller, who gives it back with ReleaseDC(window(), ...); the
    // window stays known.
    HDC release() { return std::exchange(m_dc, nullptr); }

private:
    HWND m_window = nullptr;
    HDC m_dc = nullptr;
};

}  // namespace handles

using UniqueFile = handles::UniqueOwner<handles::FileTraits>;
using UniqueHandle = handles::UniqueOwner<handles::KernelTraits>;
using UniqueFindFile = handles::UniqueOwner<handles::FindTraits>;
using UniqueRegKey = handles::UniqueOwner<handles::RegKeyTraits>;
template <class T>
using UniqueGdi = handles::UniqueOwner<handles::GdiTraits<T>>;
using UniqueEmf = handles::UniqueOwner<handles::EmfTraits>;
using UniqueWmf = handles::UniqueOwner<handles::WmfTraits>;
using UniqueDC = handles::UniqueOwner<handles::DCTraits>;
using UniqueWindowDC = handles::UniqueWindowDC;
using UniqueIcon = handles::UniqueOwner<handles::IconTraits>;
using UniqueDrop = handles::UniqueOwner<handles::DropTraits>;
template <class T>
using UniqueTaskMem = handles::UniqueOwner<handles::TaskMemTraits<T>>;
using FilePtr = handles::UniqueOwner<handles::StreamTraits>;

// Closes a stream that was written to: buffered bytes reach the file only now, so a writer asks
// here whether they did instead of letting the owner close the stream unheard. True when the
// close went through; false for an empty owner.
inline bool CloseWritten(FilePtr& f) {
    FILE* stream = f.release();
    return stream && std::fclose(stream) == 0;
}
