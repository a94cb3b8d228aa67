// test-link: velcore variant_locks_flag
// test-page-server
// One GET into a file against the local HTTP server: what is kept, and that every kind of
// failure leaves no file behind and returns at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/TextFile.h"
#include "services/HttpRequest.h"
#include "tests/foundation/ScratchDir.h"
#include "tests/services/PageServer.h"

namespace {

class HttpDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (pageserver::Host().empty()) GTEST_SKIP() << "run through scripts/with-page-server";
    }
    ScratchDir dir_{L"http"};
    std::wstring local_ = dir_ / L"page.htm";
};

TEST_F(HttpDownloadTest, PageIsStoredWithTheAgentText) {
    ASSERT_TRUE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/same/Velmora/download", local_,
                             L"agent 1.0 u"));
    EXPECT_EQ(ReadTextFile(local_.c_str()), L"<html><body><div>the same page</div></body></html>\r\n");
    EXPECT_EQ(pageserver::Requests().back(), L"/same/Velmora/download\tagent 1.0 u");

    // An error status still brings the page that is compared.
    ASSERT_TRUE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/missing", local_, L"a"));
    EXPECT_EQ(ReadTextFile(local_.c_str()), L"<html>not found</html>\r\n");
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
        ScratchDir::Write(local_, "stale");
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(HttpDownload(c.scheme, c.address, local_, L"a")) << c.scheme << c.address;
        EXPECT_LT(GetTickCount64() - start, 15000u) << c.scheme << c.address;
        EXPECT_FALSE(ScratchDir::Exists(local_)) << c.scheme << c.address;
    }
}

TEST_F(HttpDownloadTest, BodyIsBoundedInSizeAndTime) {
    HttpLimits small;
    small.maxBodyBytes = 100000;
    EXPECT_FALSE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/endless/x", local_, L"a", small));
    EXPECT_FALSE(ScratchDir::Exists(local_));
    small.maxBodyBytes = 1000;
    EXPECT_TRUE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/same/x", local_, L"a", small));

    HttpLimits quick;
    quick.maxBodyBytes = 1ull << 40;  // only the time can end this one
    quick.totalMs = 200;
    EXPECT_FALSE(HttpDownload(L"http:", L"//" + pageserver::Host() + L"/endless/x", local_, L"a", quick));
    EXPECT_FALSE(ScratchDir::Exists(local_));
}

}  // namespace
