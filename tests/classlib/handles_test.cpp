// The owners of handles that need more than the handle to be given back, or that hold what a
// writer must hear about: window contexts (given back to their window), task memory (freed by
// the COM task allocator, as the spy on it counts) and C run-time streams (closed, their buffered
// bytes written out).
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <share.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "classlib/Handles.h"
#include "tests/support/ScratchDir.h"

namespace {

// --- window contexts

class Window {
public:
    Window()
        : m_window(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr)) {}
    ~Window() {
        if (m_window) DestroyWindow(m_window);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND get() const { return m_window; }

private:
    HWND m_window;
};

TEST(UniqueWindowDC, GivesTheContextBackToItsWindowOnce) {
    const Window window;
    ASSERT_NE(nullptr, window.get());

    HDC given = nullptr;
    {
        const UniqueWindowDC dc = UniqueWindowDC::Client(window.get());
        ASSERT_TRUE(dc);
        EXPECT_EQ(window.get(), dc.window());
        EXPECT_GT(GetDeviceCaps(dc.get(), LOGPIXELSY), 0);
        given = dc.get();
    }
    // A context given back already is not given back again.
    EXPECT_FALSE(ReleaseDC(window.get(), given));

    // Moved, the context and its window go together; the one moved from holds nothing.
    UniqueWindowDC first = UniqueWindowDC::Client(window.get());
    ASSERT_TRUE(first);
    const HDC held = first.get();
    UniqueWindowDC second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(held, second.get());
    EXPECT_EQ(window.get(), second.window());
    UniqueWindowDC third;
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(held, third.get());
    EXPECT_EQ(window.get(), third.window());

    // Handed over, it is the caller's to give back.
    const HDC handed = third.release();
    EXPECT_FALSE(third);
    EXPECT_TRUE(ReleaseDC(window.get(), handed));
}

TEST(UniqueWindowDC, NullWindowIsTheScreen) {
    const UniqueWindowDC screen = UniqueWindowDC::Client(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(nullptr, screen.window());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), GetDeviceCaps(screen.get(), HORZRES));
}

// --- task memory

// Counts the frees of one block through the COM task allocator.
class FreeSpy : public IMallocSpy {
public:
    void* watched = nullptr;
    int frees = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IMallocSpy) {
            *out = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T bytes) override { return bytes; }
    void* STDMETHODCALLTYPE PostAlloc(void* p) override { return p; }
    void* STDMETHODCALLTYPE PreFree(void* p, BOOL) override {
        if (p && p == watched) ++frees;
        return p;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* p, SIZE_T bytes, void** out, BOOL) override {
        *out = p;
        return bytes;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* p, BOOL) override { return p; }
    void* STDMETHODCALLTYPE PreGetSize(void* p, BOOL) override { return p; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T bytes, BOOL) override { return bytes; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* p, BOOL) override { return p; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

TEST(UniqueTaskMem, FreesThroughTheTaskAllocatorOnce) {
    FreeSpy spy;
    ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy));
    {
        UniqueTaskMem<wchar_t> text(static_cast<wchar_t*>(CoTaskMemAlloc(16)));
        ASSERT_TRUE(text);
        spy.watched = text.get();
        UniqueTaskMem<wchar_t> moved(std::move(text));
        EXPECT_FALSE(text);
        EXPECT_EQ(0, spy.frees);
    }
    EXPECT_EQ(1, spy.frees);

    // An answer through a pointer frees what was held first.
    spy.frees = 0;
    UniqueTaskMem<wchar_t> answer(static_cast<wchar_t*>(CoTaskMemAlloc(16)));
    spy.watched = answer.get();
    wchar_t** slot = answer.put();
    EXPECT_EQ(1, spy.frees);
    EXPECT_EQ(nullptr, *slot);
    *slot = static_cast<wchar_t*>(CoTaskMemAlloc(16));
    spy.watched = answer.get();
    spy.frees = 0;
    answer.reset();
    EXPECT_EQ(1, spy.frees);
    EXPECT_FALSE(answer);
    CoRevokeMallocSpy();
}

// --- C run-time streams

TEST(FilePtr, ClosingWritesTheBufferedBytesOut) {
    ScratchDir dir(L"handles_stream");
    const std::wstring path = dir / L"stream.bin";
    {
        // Opened for nobody else, so that the file reads only once the owner has closed it.
        FilePtr f(_wfsopen(path.c_str(), L"wb", _SH_DENYRW));
        ASSERT_TRUE(f);
        ASSERT_EQ(3u, fwrite("abc", 1, 3, f.get()));
        EXPECT_EQ((std::vector<BYTE>{0xDE, 0xAD}), ScratchDir::Read(path));
    }
    EXPECT_EQ((std::vector<BYTE>{'a', 'b', 'c'}), ScratchDir::Read(path));

    FilePtr g(_wfsopen(path.c_str(), L"ab", _SH_DENYRW));
    ASSERT_TRUE(g);
    ASSERT_EQ(1u, fwrite("d", 1, 1, g.get()));
    EXPECT_TRUE(CloseWritten(g));
    EXPECT_FALSE(g);
    EXPECT_EQ((std::vector<BYTE>{'a', 'b', 'c', 'd'}), ScratchDir::Read(path));
    EXPECT_FALSE(CloseWritten(g));  // nothing held, nothing closed
}

}  // namespace
