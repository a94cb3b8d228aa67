// The extension object and the exports' work, in-process: pointer checks, the size and flags of
// GetLocation, registration failures, and the unload query's GDI+ shut-down.
// test-serial
// test-link: parvexon_server velthumb variant_metafile_ext velcore variant_locks_kernel
#include <gtest/gtest.h>
#include <olectl.h>
#include <windows.h>

#include <string>

#include "classlib/Handles.h"
#include "services/draw/UseGdiPlus.h"
#include "tests/support/ScratchDir.h"
#include "thumbext/server/ClassFactory.h"
#include "thumbext/server/Exports.h"
#include "thumbext/server/Parvelle.h"

namespace {

// Gets the factory through the export and creates an instance with no outer object; an ASSERT
// failing here returns only from this helper, so callers still check the out pointer.
void NewObject(REFIID riid, void** out) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, ServerGetClassObject(CLSID_Parvelle, IID_IClassFactory,
                                         reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())));
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, riid, out));
}

}  // namespace

TEST(ParvelleObject, NullOutPointersAnswerEPointer) {
    ComPtr<IExtractImage> extract;
    NewObject(IID_IExtractImage, reinterpret_cast<void**>(extract.ReleaseAndGetAddressOf()));
    ASSERT_NE(nullptr, extract.Get());
    ComPtr<IQueryInfo> info;
    ASSERT_EQ(S_OK, extract->QueryInterface(IID_IQueryInfo,
                                            reinterpret_cast<void**>(info.ReleaseAndGetAddressOf())));
    ComPtr<IPersistFile> file;
    ASSERT_EQ(S_OK, extract->QueryInterface(IID_IPersistFile,
                                            reinterpret_cast<void**>(file.ReleaseAndGetAddressOf())));

    // Every method given a null out-pointer answers E_POINTER rather than writing through it.
    EXPECT_EQ(E_POINTER, extract->Extract(nullptr));
    EXPECT_EQ(E_POINTER, info->GetInfoTip(0, nullptr));
    EXPECT_EQ(E_POINTER, info->GetInfoFlags(nullptr));
    EXPECT_EQ(E_POINTER, file->GetClassID(nullptr));
    EXPECT_EQ(E_POINTER, file->GetCurFile(nullptr));
    EXPECT_EQ(E_POINTER, extract->QueryInterface(IID_IUnknown, nullptr));
    EXPECT_EQ(E_POINTER, ServerGetClassObject(CLSID_Parvelle, IID_IClassFactory, nullptr));
    // Starts non-null so the check below shows that an unknown class id clears the out pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, ServerGetClassObject(IID_IUnknown, IID_IClassFactory, &none));
    EXPECT_EQ(nullptr, none);
}

TEST(ParvelleObject, MissingOrNullPathGivesNoBitmapAndTheMissingText) {
    ComPtr<IExtractImage> extract;
    NewObject(IID_IExtractImage, reinterpret_cast<void**>(extract.ReleaseAndGetAddressOf()));
    ComPtr<IPersistFile> file;
    ASSERT_EQ(S_OK, extract->QueryInterface(IID_IPersistFile,
                                            reinterpret_cast<void**>(file.ReleaseAndGetAddressOf())));
    ComPtr<IQueryInfo> info;
    ASSERT_EQ(S_OK, extract->QueryInterface(IID_IQueryInfo,
                                            reinterpret_cast<void**>(info.ReleaseAndGetAddressOf())));

    // Both a null name and a missing path load successfully; Extract then answers S_OK with a null
    // bitmap and the tip is the missing-file text.
    for (const wchar_t* name : {static_cast<const wchar_t*>(nullptr), L"C:\\no\\such\\file_vtx.csv"}) {
        ASSERT_EQ(S_OK, file->Load(name, STGM_READ));
        // Set to a non-null value so the expectation shows Extract clears it.
        HBITMAP bmp = reinterpret_cast<HBITMAP>(1);
        EXPECT_EQ(S_OK, extract->Extract(&bmp));
        EXPECT_EQ(nullptr, bmp);
        UniqueTaskMem<wchar_t> tip;
        ASSERT_EQ(S_OK, info->GetInfoTip(0, tip.put()));
        ASSERT_NE(nullptr, tip.get());
        EXPECT_STREQ(L"ファイルが存在しません", tip.get());
    }
    // Set to 7 so the check shows GetInfoFlags clears the flags even though it answers E_NOTIMPL.
    DWORD flags = 7;
    EXPECT_EQ(E_NOTIMPL, info->GetInfoFlags(&flags));
    EXPECT_EQ(0u, flags);
}

TEST(ParvelleObject, GetLocationAnswersPendingOnlyForAsync) {
    ComPtr<IExtractImage> extract;
    NewObject(IID_IExtractImage, reinterpret_cast<void**>(extract.ReleaseAndGetAddressOf()));
    // E_PENDING comes whenever IEIFLAG_ASYNC is set, with or without IEIFLAG_ASPECT, and the path
    // buffer is left untouched in every case.
    const struct {
        DWORD flags;
        HRESULT want;
    } cases[] = {{0, S_OK},
                 {IEIFLAG_ASYNC, E_PENDING},
                 {IEIFLAG_ASPECT | IEIFLAG_ASYNC, E_PENDING},
                 {IEIFLAG_ASPECT, S_OK}};
    for (const auto& c : cases) {
        SIZE size{96, 48};
        DWORD priority = 0, flags = c.flags;
        wchar_t buf[MAX_PATH] = L"untouched";
        EXPECT_EQ(c.want, extract->GetLocation(buf, MAX_PATH, &priority, &size, 32, &flags)) << c.flags;
        EXPECT_STREQ(L"untouched", buf);
    }
}

// The byte count of the latest request made through RecordingAlloc.
SIZE_T g_lastAsk = 0;
// Passes the request on to CoTaskMemAlloc, so the copy can be freed as ordinary task memory.
LPVOID WINAPI RecordingAlloc(SIZE_T bytes) {
    g_lastAsk = bytes;
    return CoTaskMemAlloc(bytes);
}
LPVOID WINAPI FailingAlloc(SIZE_T) { return nullptr; }

TEST(ParvelleTip, TaskMemoryCopyHoldsTheWholeTextAndATerminator) {
    // SetTaskMemAllocator returns the previous allocator, which is put back once the texts are
    // checked.
    const TaskMemAllocator before = SetTaskMemAllocator(&RecordingAlloc);
    for (const wchar_t* text : {L"", L"a", L"日本語のテキスト\r\n二行目"}) {
        const UniqueTaskMem<wchar_t> copy(CopyTipToTaskMemory(CString(text)));
        ASSERT_NE(nullptr, copy.get());
        EXPECT_STREQ(text, copy.get());
        // The request is 4 bytes per character plus 10: 10 for the empty text and 14 for "a".
        EXPECT_EQ(4 * wcslen(text) + 10, g_lastAsk);
    }
    SetTaskMemAllocator(before);
}

TEST(ParvelleTip, FailedAllocationAnswersOutOfMemoryWithANullText) {
    ScratchDir dir(L"tip_oom");
    const std::wstring doc = dir / L"note.txt";
    ScratchDir::Write(doc, std::string("hello\r\n"));
    ComPtr<IPersistFile> file;
    NewObject(IID_IPersistFile, reinterpret_cast<void**>(file.ReleaseAndGetAddressOf()));
    ComPtr<IQueryInfo> info;
    ASSERT_EQ(S_OK,
              file->QueryInterface(IID_IQueryInfo, reinterpret_cast<void**>(info.ReleaseAndGetAddressOf())));
    ASSERT_EQ(S_OK, file->Load(doc.c_str(), STGM_READ));

    // With every allocation refused, GetInfoTip answers E_OUTOFMEMORY and sets the out pointer to
    // null.
    const TaskMemAllocator before = SetTaskMemAllocator(&FailingAlloc);
    LPWSTR refused = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(E_OUTOFMEMORY, info->GetInfoTip(0, &refused));
    EXPECT_EQ(nullptr, refused);
    SetTaskMemAllocator(before);

    UniqueTaskMem<wchar_t> tip;
    ASSERT_EQ(S_OK, info->GetInfoTip(0, tip.put()));
    ASSERT_NE(nullptr, tip.get());
    // The first 12 characters are the 8 of the file name, an ideographic space, a space and CR LF.
    EXPECT_EQ(0, wcsncmp(L"note.txt\u3000 \r\n", tip.get(), 12)) << tip.get();

    // Deleted between the shell's Load and its question.
    ASSERT_TRUE(DeleteFileW(doc.c_str()));
    // The tip reflects the file as it stands when asked, not as it was at Load.
    ASSERT_EQ(S_OK, info->GetInfoTip(0, tip.put()));
    ASSERT_NE(nullptr, tip.get());
    EXPECT_STREQ(L"ファイルが存在しません", tip.get());
}

TEST(ParvexonServer, RegistrationAnswersAFailureWhenTheWritesFail) {
    // The process id keeps the test key apart from that of any other run.
    const std::wstring base =
        L"Software\\VelmoraTest\\parvexon_reg_" + std::to_wstring(GetCurrentProcessId());
    UniqueRegKey writable;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, writable.put(), nullptr));
    // Writes the server path as the default value of InprocServer32 under the class id, with no
    // ThreadingModel value, and a Parv.Elle\CLSID key naming the class id.
    EXPECT_EQ(S_OK, RegisterParvelleClass(writable.get(), L"C:\\x\\Parvexon.dll"));
    wchar_t value[MAX_PATH] = L"";
    DWORD bytes = sizeof(value);
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(writable.get(), L"CLSID\\{E5DF01A5-DA8F-4398-A99D-94A04B04CA2F}\\InprocServer32",
                           nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes));
    EXPECT_STREQ(L"C:\\x\\Parvexon.dll", value);
    bytes = sizeof(value);
    EXPECT_NE(ERROR_SUCCESS,
              RegGetValueW(writable.get(), L"CLSID\\{E5DF01A5-DA8F-4398-A99D-94A04B04CA2F}\\InprocServer32",
                           L"ThreadingModel", RRF_RT_REG_SZ, nullptr, value, &bytes));
    bytes = sizeof(value);
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(writable.get(), L"Parv.Elle\\CLSID", nullptr, RRF_RT_REG_SZ,
                                          nullptr, value, &bytes));
    EXPECT_STREQ(L"{E5DF01A5-DA8F-4398-A99D-94A04B04CA2F}", value);

    // A key deleted under the handle refuses every write through it.
    RegDeleteTreeW(writable.get(), nullptr);
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, base.c_str()));
    // When the writes fail, registration answers SELFREG_E_CLASS.
    EXPECT_EQ(SELFREG_E_CLASS, RegisterParvelleClass(writable.get(), L"C:\\x\\Parvexon.dll"));
    // The handle is closed before the key is removed again.
    writable.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, base.c_str());
}

TEST(ParvexonServer, UnloadQueryCountsObjectsAndLeavesGdiPlusToARunningDrawing) {
    {
        ComPtr<IExtractImage> extract;
        NewObject(IID_IExtractImage, reinterpret_cast<void**>(extract.ReleaseAndGetAddressOf()));
        // A live object keeps the server from unloading.
        EXPECT_EQ(S_FALSE, ServerCanUnloadNow(nullptr));
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(S_OK, ServerGetClassObject(CLSID_Parvelle, IID_IClassFactory,
                                             reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())));
        extract.Reset();
        // A factory reference alone still blocks unloading after the object is gone.
        EXPECT_EQ(S_FALSE, ServerCanUnloadNow(nullptr)) << "an outside factory reference";
    }
    // Both references are released when the scope ends, so unloading is allowed.
    EXPECT_EQ(S_OK, ServerCanUnloadNow(nullptr));

    if (!UseGdiPlus::IsAllowed()) GTEST_SKIP() << "GDI+ is switched off in this prefix";
    // Manual-reset events, created non-signalled: started tells the test the thread holds GDI+,
    // and finish lets the thread end.
    UniqueHandle started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle finish(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    struct Shared {
        HANDLE started, finish;
    } shared{started.get(), finish.get()};
    UniqueHandle drawing(CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            // Held across the wait; the thread exits with 0 only if GDI+ is still reported on when
            // it is done.
            GdiPlusInUse use;
            SetEvent(s->started);
            WaitForSingleObject(s->finish, 10000);
            return use.IsOn() ? 0 : 1;
        },
        &shared, 0, nullptr));
    // The unload query is asked only once the drawing thread holds its GdiPlusInUse.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.get(), 10000));
    // The query answers S_OK, since no objects are left, but GDI+ must stay started while the
    // drawing holds it.
    EXPECT_EQ(S_OK, ServerCanUnloadNow(nullptr));
    EXPECT_TRUE(UseGdiPlus::IsStarted()) << "shut down under a running drawing";
    SetEvent(finish.get());
    WaitForSingleObject(drawing.get(), 10000);
    // Starts at 9 so that a failed GetExitCodeThread cannot pass as exit code 0.
    DWORD code = 9;
    GetExitCodeThread(drawing.get(), &code);
    EXPECT_EQ(0u, code);
    // Once the thread's use has ended, the shut-down held back by the query has taken place.
    EXPECT_FALSE(UseGdiPlus::IsStarted()) << "the deferred shut-down follows the drawing";
    drawing.reset();
    started.reset();
    finish.reset();
}
