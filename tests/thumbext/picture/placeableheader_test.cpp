// The 22-byte head of a placeable Windows metafile, read from the file's first bytes.
// test-link: velpicture variant_metafile_ext velcore variant_locks_kernel
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ScratchDir.h"
#include "tests/support/RetryPause.h"
#include "thumbext/picture/MetaFile.h"

namespace {

using Bytes = std::vector<BYTE>;

// Fixture that gives each test its own scratch folder; Put writes the bytes under the given name
// there and returns the full path, which the test hands to ReadPlaceableHeader.
class ExtFiles : public ::testing::Test {
protected:
    ScratchDir m_dir{L"placeable"};
    std::wstring Put(const std::wstring& name, const Bytes& bytes) {
        std::wstring path = m_dir / name;
        ScratchDir::Write(path, bytes);
        return path;
    }
};

// A complete head followed by four more bytes, so the file is longer than the head; the negative
// left edge checks that the two-byte coordinates are read as signed.
Bytes PlaceableBytes() {
    return Bytes{0xD7, 0xCD, 0xC6, 0x9A,   // key
                 0x00, 0x00,               // handle
                 0xF6, 0xFF, 0x14, 0x00,   // left -10, top 20
                 0xE8, 0x03, 0xF4, 0x01,   // right 1000, bottom 500
                 0xA0, 0x05,               // 1440 units per inch
                 0x00, 0x00, 0x00, 0x00,   // reserved
                 0x34, 0x12,               // checksum
                 0x01, 0x00, 0x09, 0x00};  // the metafile proper begins
}

TEST_F(ExtFiles, ReadPlaceableHeader) {
    PlaceableHeader h;
    ASSERT_TRUE(ReadPlaceableHeader(Put(L"placeable.wmf", PlaceableBytes()).c_str(), h));
    EXPECT_EQ(kPlaceableKey, h.key);
    EXPECT_EQ(-10, h.left);
    EXPECT_EQ(20, h.top);
    EXPECT_EQ(1000, h.right);
    EXPECT_EQ(500, h.bottom);
    EXPECT_EQ(1440, h.unitsPerInch);
    EXPECT_EQ(0x1234, h.checksum);

    // Value-initialised, so every byte is zero; it is the expected result for each file below that
    // does not carry a full head.
    const PlaceableHeader zero = {};
    struct {
        const wchar_t* name;
        Bytes bytes;
        bool keyOnly;
    } cases[] = {
        {L"plain.wmf",
         {0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x20, 0x00, 0x00, 0x00, 0x05, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00},
         false},
        {L"keyonly.wmf", {0xD7, 0xCD, 0xC6, 0x9A}, true},
        {L"short.wmf", {0xD7, 0xCD, 0xC6}, false},
        {L"empty.wmf", {}, false},
    };
    for (const auto& c : cases) {
        // Filling h with 0xAB first proves the reader writes every byte of the struct, padding
        // included, because the memcmp below compares all of it.
        std::memset(&h, 0xAB, sizeof(h));
        EXPECT_TRUE(ReadPlaceableHeader(Put(c.name, c.bytes).c_str(), h));
        PlaceableHeader want = zero;
        // A file holding just the key still answers true, with the key read and every other field
        // zero.
        if (c.keyOnly) want.key = kPlaceableKey;
        EXPECT_EQ(0, std::memcmp(&want, &h, sizeof(h))) << testing::PrintToString(std::wstring(c.name));
    }

    const ShortRetryPause pause(1);
    std::memset(&h, 0xAB, sizeof(h));
    // A file that cannot be opened answers false, yet h is still cleared to all zero.
    EXPECT_FALSE(ReadPlaceableHeader((m_dir / L"missing.wmf").c_str(), h));
    EXPECT_EQ(0, std::memcmp(&zero, &h, sizeof(h)));
}

}  // namespace
