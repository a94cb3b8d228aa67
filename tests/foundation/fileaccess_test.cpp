// test-link: velcore variant_locks_flag
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "classlib/Handles.h"
#include "classlib/CFile.h"
#include "foundation/FileAccess.h"
#include "foundation/Folders.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/ByteFixtures.h"
#include "tests/support/FileTimes.h"
#include "tests/support/RetryPause.h"

namespace {

// Passed as the open flags to FileWait, FileOpenRetry and the CanOpen probes in the tests below.
const UINT kRead = 32;      // read, share-deny-write
// The write test adds CFile::modeNoTruncate to this, so the held file keeps its bytes when it is
// opened.
const UINT kCreate = 4114;  // create, exclusive, read-write

// Short pauses keep the retry loops fast; the counts stay those of the programs.
class FileAccessTest : public ::testing::Test {
protected:
    // Holds path without any sharing and lets it go after `ms` on another thread.
    std::thread HoldFor(const std::wstring& path, DWORD ms) {
        // Share mode 0 makes every other open of the path fail with a sharing violation until
        // Close, and that is what drives the retry loops. The shared pointer keeps the handle
        // alive inside the thread after this function returns.
        auto held = std::make_shared<HeldFile>(path, GENERIC_READ | GENERIC_WRITE, 0);
        EXPECT_TRUE(held->ok());
        // The caller must join the returned thread before it goes out of scope, because destroying
        // a joinable std::thread ends the program.
        return std::thread([held, ms] {
            Sleep(ms);
            held->Close();
        });
    }

    ShortRetryPause m_pause{10};
    // Each test writes under its own scratch folder, and m_dir / name gives a full path inside it.
    ScratchDir m_dir{L"fileaccess"};
};

TEST_F(FileAccessTest, OpenFileTriesAtLeastOnceAndNeverWithoutAPath) {
    // At 40 ms a pause, the one-second case spends ten pauses, about 400 ms, which is why its
    // floor is 350 ms. Zero and negative seconds still make a single try, so they stay under 300
    // ms.
    SetFileRetryPauseMs(40);
    const std::wstring missing = m_dir / L"missing.bin";
    struct Case {
        int seconds;
        DWORD minMs, maxMs;
    };
    // One try is one pause; a second's worth is ten of them.
    const Case cases[] = {{0, 0, 300}, {-3, 0, 300}, {1, 350, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        DWORD t0 = GetTickCount();
        EXPECT_FALSE(Open_File(missing.c_str(), L"rb", c.seconds));
        DWORD took = GetTickCount() - t0;
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
    }
    // An empty or null path fails before any try or pause, even with ten seconds allowed, so both
    // calls together take under 30 ms.
    DWORD t0 = GetTickCount();
    EXPECT_FALSE(Open_File(L"", L"rb", 10));
    EXPECT_FALSE(Open_File(nullptr, L"rb", 10));
    EXPECT_LT(GetTickCount() - t0, 30u);
}

TEST_F(FileAccessTest, OpenFileWaitsForABusyFile) {
    const std::wstring f = m_dir / L"busy.bin";
    ScratchDir::Write(f, std::string("abc"));
    DWORD t0 = GetTickCount();
    // The file is held for 300 ms while Open_File may retry for five seconds. A stream that comes
    // back after at least 250 ms shows the open waited through the sharing violations instead of
    // failing.
    std::thread releaser = HoldFor(f, 300);
    FilePtr stream = Open_File(f.c_str(), L"rb", 5);
    DWORD took = GetTickCount() - t0;
    // Joined before the ASSERT, so an early return never destroys a joinable thread.
    releaser.join();
    ASSERT_TRUE(stream);
    EXPECT_GE(took, 250u);
    char buf[4] = {};
    // Asking for four bytes and getting three shows the stream reads the whole three-byte file.
    EXPECT_EQ(3u, fread(buf, 1, 4, stream.get()));
}

TEST_F(FileAccessTest, ReadAndWriteWholeFiles) {
    const std::wstring f = m_dir / L"bytes.bin";
    // Zero, CR, LF and 0x1A are bytes a text-mode stream would alter or stop at, so getting them
    // back unchanged checks that both helpers work in binary.
    const std::vector<BYTE> data = {0, 1, 2, 0xFF, 0x0D, 0x0A, 0x1A, 0};
    EXPECT_TRUE(WriteFileBytes(f.c_str(), data));
    EXPECT_EQ(data, ScratchDir::Read(f));
    EXPECT_EQ(data, ReadFileBytes(f.c_str()));
    // No bytes: the file is emptied, and that is success.
    EXPECT_TRUE(WriteFileBytes(f.c_str(), {}));
    EXPECT_EQ(std::vector<BYTE>{}, ScratchDir::Read(f));
    EXPECT_EQ(std::vector<BYTE>{}, ReadFileBytes(f.c_str()));
    // A 1 ms pause keeps any retrying on the missing file short. A missing file reads as an empty
    // vector, the same as an empty file.
    SetFileRetryPauseMs(1);
    EXPECT_EQ(std::vector<BYTE>{}, ReadFileBytes((m_dir / L"missing.bin").c_str()));
    // A folder cannot be opened as a file.
    EXPECT_FALSE(WriteFileBytes(m_dir.path().c_str(), data));
}

// Another program keeps cutting the file short and filling it again while it is read: the
// status may promise more than the read then finds, and the reader must not pad with zeros.
TEST_F(FileAccessTest, ReadFileBytesReturnsOnlyWhatWasRead) {
    const std::wstring f = m_dir / L"shrinking.bin";
    const std::vector<BYTE> full(1024 * 1024, 'x');
    ScratchDir::Write(f, full);
    // Read and write sharing let ReadFileBytes open the file while this handle keeps changing it.
    HeldFile writer(f, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.ok());
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            // Truncates the file to 10 bytes, then rewinds and writes the full megabyte again. The
            // size keeps swinging between 10 bytes and 1 MiB while readers query it.
            LARGE_INTEGER at = {};
            at.QuadPart = 10;
            SetFilePointerEx(writer.get(), at, nullptr, FILE_BEGIN);
            SetEndOfFile(writer.get());
            at.QuadPart = 0;
            SetFilePointerEx(writer.get(), at, nullptr, FILE_BEGIN);
            DWORD put = 0;
            WriteFile(writer.get(), full.data(), static_cast<DWORD>(full.size()), &put, nullptr);
        }
    });
    // A read racing the rewrite can, rarely, see a page of the host file system that is not yet
    // filled; a padded short read shows zeros in most reads. So a few such reads are tolerated.
    int withZeros = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<BYTE> got = ReadFileBytes(f.c_str());
        // The file only ever holds 'x', so any zero in a result was added by the reader, not read
        // from the file.
        if (std::find(got.begin(), got.end(), 0) != got.end()) ++withZeros;
    }
    // Set before the join, because otherwise the churn loop never ends.
    stop = true;
    churn.join();
    EXPECT_LE(withZeros, 3) << "reads with zero bytes out of 200";
}

TEST_F(FileAccessTest, AFileTooLargeToHoldGivesNothing) {
    const std::wstring f = m_dir / L"huge.bin";
    // A sparse file of 15 TiB (15 << 40 bytes) takes almost no disk, so its size can exceed memory
    // without the data being stored.
    if (!MakeSparseFile(f, 15LL << 40)) GTEST_SKIP() << "no sparse files here";
    EXPECT_FALSE(FitsInMemory(15ULL << 40));
    EXPECT_TRUE(FitsInMemory(1 << 20));
    EXPECT_EQ(std::vector<BYTE>{}, ReadFileBytes(f.c_str()));
    CByteArray out;
    out.Add(7);
    // The array holds one element before the call, and a failed read must leave it empty rather
    // than keep the old content.
    EXPECT_FALSE(ReadFileToByteArray(f.c_str(), &out));
    EXPECT_EQ(0, out.GetSize());
    // The size query still reports the full 15 TiB, even though the file cannot be read.
    EXPECT_EQ(15LL << 40, FileSizeOf(f.c_str()));
}

// A pipe whose reader takes one block and hangs up: the rest of the write fails. That is a
// failed write, reported at once, not a file that merely came out empty and is written again.
TEST_F(FileAccessTest, WriteFileBytesReportsAnIncompleteWrite) {
    // The process id keeps the pipe name apart from other test processes running at the same time.
    const std::wstring pipe = L"\\\\.\\pipe\\vel_fileaccess_" + std::to_wstring(GetCurrentProcessId());
    auto makeInstance = [&] {
        // Each instance is inbound only, with 1024-byte buffers. Overlapped mode lets the server
        // wait on a connection and on the done event together.
        return CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 1024, 1024, 0, nullptr);
    };
    HANDLE first = makeInstance();
    ASSERT_NE(INVALID_HANDLE_VALUE, first);
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> connections{0};
    std::thread server([&, first] {
        // Instances are served one after another. Each connection is read once and dropped, then a
        // fresh instance waits for a possible second attempt.
        for (HANDLE p = first; p != INVALID_HANDLE_VALUE; p = makeInstance()) {
            const UniqueFile instance(p);
            const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
            OVERLAPPED ov = {};
            ov.hEvent = event.get();
            // ERROR_PIPE_CONNECTED means the writer connected between creation and this call, and
            // that also counts as connected.
            bool connected = ConnectNamedPipe(p, &ov) || GetLastError() == ERROR_PIPE_CONNECTED;
            if (!connected && GetLastError() == ERROR_IO_PENDING) {
                HANDLE waits[2] = {ov.hEvent, done.get()};
                // Only the connect event at index 0 counts as a connection. The done event at
                // index 1 means the writer has finished, so the server stops.
                connected = WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
            }
            if (connected) {
                ++connections;
                std::vector<BYTE> buf(1024);
                DWORD got = 0;
                // The same event is reused for the read, so its connect signal must be cleared
                // first.
                ResetEvent(ov.hEvent);
                // Reads a single block. An overlapped read may pend, and GetOverlappedResult then
                // waits for it.
                if (!ReadFile(p, buf.data(), 1024, &got, &ov)) GetOverlappedResult(p, &ov, &got, TRUE);
                // Dropping the client here makes the rest of the megabyte fail on the writer's
                // side.
                DisconnectNamedPipe(p);
            } else {
                // Cancels the pending connect before ov and its event go out of scope at the end
                // of the pass.
                CancelIo(p);
            }
            if (!connected) break;
        }
    });
    std::vector<BYTE> big(1 << 20, 'p');
    EXPECT_FALSE(WriteFileBytes(pipe.c_str(), big));
    SetEvent(done.get());
    server.join();
    // Closed only after the join, because the server thread waits on this event.
    done.reset();
    // A second connection would mean WriteFileBytes opened the pipe and wrote again after the
    // failure.
    EXPECT_EQ(1, connections.load());
}

TEST_F(FileAccessTest, FileWaitWaitsWhileBusyThenOpens) {
    const std::wstring f = m_dir / L"wait.txt";
    ScratchDir::Write(f, std::string("content"));
    for (bool write : {false, true}) {
        SCOPED_TRACE(write ? "OpenWrite" : "OpenRead");
        std::thread releaser = HoldFor(f, 250);
        CFile file;
        DWORD t0 = GetTickCount();
        // With the no-truncate bit, the write open keeps the seven bytes of "content", so both
        // branches check the same length.
        BOOL opened = write ? FileWait::OpenWrite(f.c_str(), file, kCreate | CFile::modeNoTruncate)
                            : FileWait::OpenRead(f.c_str(), file, kRead);
        DWORD took = GetTickCount() - t0;
        releaser.join();
        EXPECT_TRUE(opened);
        EXPECT_GE(took, 200u);
        EXPECT_EQ(7u, file.GetLength());
    }
}

TEST_F(FileAccessTest, RetryLoopCountsAndGivesUp) {
    const std::wstring f = m_dir / L"stuck.txt";
    ScratchDir::Write(f, std::string("x"));
    int busyCalls = 0, lastTotal = 0;
    // The callback receives the try number and the policy's total; only its last call is kept.
    FileOpenRetry opener(100, &FileOpenRetry::PlainExists, [&](int n, int total) {
        busyCalls = n;
        lastTotal = total;
    });
    SetFileRetryPauseMs(1);
    {
        HeldFile held(f, GENERIC_READ, 0);
        ASSERT_TRUE(held.ok());
        CFile file;
        // The file is held without sharing, so each of the hundred tries meets a sharing
        // violation, and the last callback reports 100 of 100.
        EXPECT_FALSE(opener.OpenRead(f.c_str(), file, kRead));
        EXPECT_EQ(100, opener.LastTryCount());
        EXPECT_EQ(100, busyCalls);
        EXPECT_EQ(100, lastTotal);
    }
    // A missing file gets one plain try; the read open gives up after it.
    CFile file;
    // Reset so that the final check shows none of the next three opens hit a busy file.
    busyCalls = 0;
    EXPECT_FALSE(opener.OpenRead((m_dir / L"missing.txt").c_str(), file, kRead));
    EXPECT_EQ(1, opener.LastTryCount());
    // A missing file in a missing folder: the write open's plain try fails and the loop
    // ends at its first failure, which is not a sharing violation.
    EXPECT_FALSE(opener.OpenWrite((m_dir / L"no\\such.txt").c_str(), file, kCreate));
    // Two tries: the plain try before the loop, and the loop's first try, which fails for another
    // reason and ends it.
    EXPECT_EQ(2, opener.LastTryCount());
    EXPECT_TRUE(opener.OpenWrite((m_dir / L"fresh.txt").c_str(), file, kCreate));
    EXPECT_EQ(1, opener.LastTryCount());
    EXPECT_EQ(0, busyCalls);
    // A policy without tries never opens an existing file.
    file.Close();
    FileOpenRetry none(0, &FileOpenRetry::PlainExists);
    EXPECT_FALSE(none.OpenRead(f.c_str(), file, kRead));
    // With zero tries the loop never runs, so even an existing, unlocked file stays closed.
    EXPECT_EQ(0, none.LastTryCount());
}

TEST_F(FileAccessTest, AccessDeniedFailsAtOnce) {
    // With a 200 ms pause, any retry at all would push the first two opens past the 150 ms limit.
    SetFileRetryPauseMs(200);
    CreateDirectoryW((m_dir / L"folder").c_str(), nullptr);
    const std::wstring f = m_dir / L"folder";
    {
        CFile probe;
        CFileException e;
        // Checks the premise: opening a folder as a file fails with access denied, not with a
        // sharing violation.
        ASSERT_FALSE(probe.Open(f.c_str(), kRead, &e));
        ASSERT_EQ(CFileException::accessDenied, e.m_cause);  // not worth waiting for
    }
    FileOpenRetry opener(100, &FileOpenRetry::PlainExists);
    CFile file;
    DWORD t0 = GetTickCount();
    EXPECT_FALSE(FileWait::OpenRead(f.c_str(), file, kRead));
    EXPECT_FALSE(opener.OpenRead(f.c_str(), file, kRead));
    EXPECT_LT(GetTickCount() - t0, 150u);
    EXPECT_EQ(1, opener.LastTryCount());
    EXPECT_FALSE(CanOpenRead(f.c_str(), kRead));
    EXPECT_FALSE(CanOpenWrite(f.c_str(), kCreate));
    // The two probes also give up at once, and all four calls together stay under 300 ms.
    EXPECT_LT(GetTickCount() - t0, 300u);
}

TEST_F(FileAccessTest, CanOpenWriteLeavesNothingBehind) {
    const std::wstring f = m_dir / L"probe.txt";
    // A probe on a missing file succeeds, but removes whatever it created.
    EXPECT_TRUE(CanOpenWrite(f.c_str(), kCreate));
    EXPECT_FALSE(ScratchDir::Exists(f));
    ScratchDir::Write(f, std::string("keep"));
    EXPECT_TRUE(CanOpenWrite(f.c_str(), kCreate));  // the no-truncate bit keeps the content
    EXPECT_EQ(B("keep"), ScratchDir::Read(f));
    EXPECT_FALSE(CanOpenRead((m_dir / L"missing.txt").c_str(), kRead));
}

TEST_F(FileAccessTest, ByteArraysThroughArchives) {
    const std::wstring f = m_dir / L"array.bin";
    CByteArray data;
    // i * 7 is cut to a byte, so the values wrap: i = 37 gives 259, which is stored as 3.
    for (int i = 0; i < 10000; ++i) data.Add(static_cast<BYTE>(i * 7));
    ScratchDir::Write(f, std::string(20000, 'z'));  // longer: it must be truncated
    EXPECT_TRUE(WriteByteArrayToFile(f.c_str(), data));
    EXPECT_EQ(data.vec(), ScratchDir::Read(f));
    CByteArray back;
    EXPECT_TRUE(ReadFileToByteArray(f.c_str(), &back));
    EXPECT_EQ(data.vec(), back.vec());
    EXPECT_FALSE(ReadFileToByteArray(f.c_str(), nullptr));
    ScratchDir::Write(f, std::string());
    // An empty file counts as a failure for this reader, and back is emptied.
    EXPECT_FALSE(ReadFileToByteArray(f.c_str(), &back));
    EXPECT_EQ(0, back.GetSize());
    back.Add(1);
    // back held one element; a missing file fails and empties it all the same.
    EXPECT_FALSE(ReadFileToByteArray((m_dir / L"missing.bin").c_str(), &back));
    EXPECT_EQ(0, back.GetSize());
}

TEST_F(FileAccessTest, CopyFileToCreatesTheTargetFolder) {
    const std::wstring src = m_dir / L"src.txt";
    ScratchDir::Write(src, std::string("one"));
    const std::wstring dst = m_dir / L"x\\y\\dst.txt";
    // The missing folders x and y are both created before the copy.
    EXPECT_TRUE(CopyFileTo(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(B("one"), ScratchDir::Read(dst));
    ScratchDir::Write(src, std::string("two"));
    // With TRUE an existing target is not overwritten, so the copy fails and dst keeps "one". With
    // FALSE the target is replaced.
    EXPECT_FALSE(CopyFileTo(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(B("one"), ScratchDir::Read(dst));
    EXPECT_TRUE(CopyFileTo(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(B("two"), ScratchDir::Read(dst));
    EXPECT_FALSE(CopyFileTo((m_dir / L"missing").c_str(), (m_dir / L"m2").c_str(), FALSE));
}

TEST_F(FileAccessTest, CopyIfNewerComparesModificationTimes) {
    const std::wstring src = m_dir / L"new.txt", dst = m_dir / L"out\\old.txt";
    ScratchDir::Write(src, std::string("source"));
    // The modification time is set in whole seconds since 1970, so GetFileModifiedTime must give
    // it back exactly. A missing file reads as 0.
    ASSERT_TRUE(SetModifiedAt(src, 1700000000));
    EXPECT_EQ(1700000000, GetFileModifiedTime(src.c_str()));
    EXPECT_EQ(0, GetFileModifiedTime((m_dir / L"missing").c_str()));
    EXPECT_TRUE(CopyIfNewer(src.c_str(), dst.c_str()));  // missing target, missing folder
    EXPECT_EQ(B("source"), ScratchDir::Read(dst));

    struct Case {
        __time64_t targetTime;
        BOOL copied;
    };
    // Only a target strictly older than the source is replaced; equal or newer times leave
    // "target" in place.
    for (const Case& c : {Case{1600000000, TRUE}, Case{1700000000, FALSE}, Case{1800000000, FALSE}}) {
        SCOPED_TRACE(c.targetTime);
        ScratchDir::Write(dst, std::string("target"));
        ASSERT_TRUE(SetModifiedAt(dst, c.targetTime));
        EXPECT_EQ(c.copied, CopyIfNewer(src.c_str(), dst.c_str()));
        EXPECT_EQ(B(c.copied ? "source" : "target"), ScratchDir::Read(dst));
    }
    // A file is never copied onto itself, and an empty source path fails.
    EXPECT_FALSE(CopyIfNewer(src.c_str(), src.c_str()));
    EXPECT_FALSE(CopyIfNewer(L"", dst.c_str()));
}

TEST_F(FileAccessTest, ListMatchingFilesKeepsExactQuestionMarkTitles) {
    for (const wchar_t* n : {L"abcdefgh.txt", L"abc.txt", L"abcdefghi.txt", L"abcdefgh.log"})
        ScratchDir::Write(m_dir / n, std::string("x"));
    CStringArray found;
    // Only the eight-character title matches: abc.txt and abcdefghi.txt are both left out. The
    // entry returned is the full path.
    EXPECT_EQ(1, ListMatchingFiles(m_dir.path().c_str(), &found, L"????????.txt", TRUE));
    ASSERT_EQ(1, found.GetSize());
    EXPECT_STREQ((m_dir / L"abcdefgh.txt").c_str(), found[0]);
    // A trailing separator on the folder is accepted, and a null array only counts the matches.
    EXPECT_EQ(3, ListMatchingFiles((m_dir.path() + L"\\").c_str(), nullptr, L"*.txt", TRUE));
    EXPECT_EQ(4, ListMatchingFiles(m_dir.path().c_str(), nullptr, L"*.*", TRUE));
    EXPECT_EQ(6, ListMatchingFiles(m_dir.path().c_str(), nullptr, L"*.*", FALSE));  // with . and ..
}

TEST_F(FileAccessTest, CopyFilesByPatternCopiesAndMoves) {
    CreateDirectoryW((m_dir / L"from").c_str(), nullptr);
    for (const wchar_t* n : {L"a.txt", L"b.txt", L"c.log"})
        ScratchDir::Write(m_dir / (std::wstring(L"from\\") + n), std::string("x"));
    const std::wstring from = m_dir / L"from";
    // A target that is the source folder itself, written with a trailing separator, is refused.
    EXPECT_FALSE(CopyFilesByPattern(from.c_str(), (from + L"\\").c_str(), FALSE, FALSE));
    // A source folder that does not exist fails.
    EXPECT_FALSE(
        CopyFilesByPattern((m_dir / L"nowhere\\*.txt").c_str(), (m_dir / L"to").c_str(), FALSE, FALSE));

    // The trailing separator makes "to\" a folder, which is created. Only the .txt files are
    // copied into it.
    EXPECT_TRUE(CopyFilesByPattern((from + L"\\*.txt").c_str(), (m_dir / L"to\\").c_str(), FALSE, FALSE));
    EXPECT_TRUE(ScratchDir::Exists(m_dir / L"to\\a.txt"));
    EXPECT_TRUE(ScratchDir::Exists(m_dir / L"to\\b.txt"));
    EXPECT_FALSE(ScratchDir::Exists(m_dir / L"to\\c.log"));

    // A plain folder as the source takes all its files. The third argument, TRUE, moves them, so
    // none remain in from.
    EXPECT_TRUE(CopyFilesByPattern(from.c_str(), (m_dir / L"moved").c_str(), TRUE, FALSE));
    for (const wchar_t* n : {L"a.txt", L"b.txt", L"c.log"}) {
        EXPECT_TRUE(ScratchDir::Exists(m_dir / (std::wstring(L"moved\\") + n)));
        EXPECT_FALSE(ScratchDir::Exists(m_dir / (std::wstring(L"from\\") + n)));
    }
}

TEST_F(FileAccessTest, FileSizeOfMissingIsZero) {
    ScratchDir::Write(m_dir / L"five.bin", std::string("12345"));
    EXPECT_EQ(5, FileSizeOf((m_dir / L"five.bin").c_str()));
    EXPECT_EQ(0, FileSizeOf((m_dir / L"missing.bin").c_str()));
}

}  // namespace
