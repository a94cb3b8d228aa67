// test-link: velcore variant_locks_flag
// test-page-server
// One GET into a file against the local HTTP server: what is kept, that every kind of failure
// leaves no file behind and returns at once, and that a misbehaving server ends at the deadline.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "classlib/Handles.h"
#include "foundation/TextFile.h"
#include "services/update/HttpRequest.h"
#include "tests/support/ScratchDir.h"
#include "tests/services/update/PageServer.h"

namespace {

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (pageserver::Host().empty()) GTEST_SKIP() << "run through scripts/with-page-server";
    }
    ScratchDir m_dir{L"http"};
    std::wstring m_local = m_dir / L"page.htm";
};

TEST_F(HttpDownloadTest, PageIsStoredWithTheAgentText) {
    ASSERT_TRUE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/same/Velmora/download", m_local,
                             L"agent 1.0 u"));
    EXPECT_EQ(ReadTextFile(m_local.c_str()), L"<html><body><div>the same page</div></body></html>\r\n");
    EXPECT_EQ(pageserver::Requests().back(), L"/same/Velmora/download\tagent 1.0 u");

    // An error status still brings the page that is compared.
    ASSERT_TRUE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/missing", m_local, L"a"));
    EXPECT_EQ(ReadTextFile(m_local.c_str()), L"<html>not found</html>\r\n");
}

TEST_F(HttpDownloadTest, FailuresLeaveNoFileAndDoNotWait) {
    struct Case {
        const wchar_t* scheme;
        std::wstring address;
    } const cases[] = {
        {L"https:", L"//" + pageserver::Host() + L"/same/x"},  // no TLS on the other side
        {L"http:", L"//" + pageserver::ClosedHost() + L"/same/x"},
        {L"http:", L"//" + pageserver::Host() + L"/empty/x"},
        {L"http:", L"//" + pageserver::Host() + L"/endless/x"},  // cut at the 8 MiB cap
        {L"ftp:", L"//" + pageserver::Host() + L"/same/x"},
        {L"http:", L"//"},
    };
    for (const auto& c : cases) {
        ScratchDir::Write(m_local, "stale");
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(HttpDownload(c.scheme, c.address, m_local, L"a")) << c.scheme << c.address;
        EXPECT_LT(GetTickCount64() - start, 15000u) << c.scheme << c.address;
        EXPECT_FALSE(ScratchDir::Exists(m_local)) << c.scheme << c.address;
    }
}

TEST_F(HttpDownloadTest, BodyIsBoundedInSizeAndTime) {
    HttpLimits small;
    small.maxBodyBytes = 100000;
    EXPECT_FALSE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/endless/x", m_local, L"a", small));
    EXPECT_FALSE(ScratchDir::Exists(m_local));
    small.maxBodyBytes = 1000;
    EXPECT_TRUE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/same/x", m_local, L"a", small));

    HttpLimits quick;
    quick.maxBodyBytes = 1ull << 40;  // only the time can end this one
    quick.totalMs = 200;
    EXPECT_FALSE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/endless/x", m_local, L"a", quick));
    EXPECT_FALSE(ScratchDir::Exists(m_local));
}

// The server holds out for minutes in each of these (or sends headers beyond their cap); a
// download ends at its deadline (3 s here) or sooner, with no file. The update check's test reads
// the reasons on the error stream.
TEST_F(HttpDownloadTest, MisbehavingServersEndByTheDeadline) {
    HttpLimits limits;
    limits.totalMs = 3000;
    for (const wchar_t* path : {L"/stall/x", L"/trickle/x", L"/endless-headers/x", L"/redirect-loop/x",
                                L"/short-body/x", L"/bad-chunk/x", L"/cut-chunks/x", L"/big-headers/x"}) {
        ScratchDir::Write(m_local, "stale");
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(HttpDownload(L"http:", L"//" + pageserver::Host() + path, m_local, L"a", limits))
            << path;
        const ULONGLONG took = GetTickCount64() - start;
        printf("%ls: %llu ms\n", path, took);
        // A slow moment of a busy machine may add a few seconds, never the server's minutes.
        EXPECT_LT(took, 3000u + 7000u) << path;
        EXPECT_FALSE(ScratchDir::Exists(m_local)) << path;
    }
    // The loop was left after the first request and five redirects.
    const auto requests = pageserver::Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::wstring& r) { return r.rfind(L"/redirect-loop/", 0) == 0; }),
              6);
}

TEST_F(HttpDownloadTest, RedirectsUpToFiveAndChunkedPagesArrive) {
    const std::wstring host = L"//" + pageserver::Host();
    const std::wstring page = L"<html><body><div>the same page</div></body></html>\r\n";
    ASSERT_TRUE(HttpDownload(L"http:", host + L"/redirect/5/x", m_local, L"a"));
    EXPECT_EQ(ReadTextFile(m_local.c_str()), page);
    ASSERT_TRUE(HttpDownload(L"http:", host + L"/chunked/x", m_local, L"a"));
    EXPECT_EQ(ReadTextFile(m_local.c_str()), page);

    // One redirect too many, and a redirect to another scheme, bring nothing.
    for (const std::wstring& path :
         {std::wstring(L"/redirect/6/x"), L"/redirect-to/https:" + host + L"/same/x"}) {
        EXPECT_FALSE(HttpDownload(L"http:", host + path, m_local, L"a")) << path;
        EXPECT_FALSE(ScratchDir::Exists(m_local)) << path;
    }
}

// The stop event ends a download that waits for a silent server, long before its deadline (30 s).
TEST_F(HttpDownloadTest, StopEndsADownloadAtOnce) {
    UniqueHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HttpLimits limits;
    limits.stop = stop.get();
    std::thread setter([&] {
        Sleep(500);
        SetEvent(stop.get());
    });
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/stall/x", m_local, L"a", limits));
    setter.join();
    EXPECT_LT(GetTickCount64() - start, 8000u);
    EXPECT_FALSE(ScratchDir::Exists(m_local));
}

}  // namespace
