// Text encodings: telling an encoding from a byte-order mark or from the bytes themselves,
// reading the encoding an XML head declares, and decoding bytes into UTF-16 text.
// The converters between narrow texts and the two string families are in EncodingConvert.h.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/EncodingConvert.h"

// The one integer that names a text encoding throughout the system.
enum TextEncodingCode : int {
    kEncUndecided = 0,  // high bytes that neither Shift-JIS nor UTF-8 explains; read as 932
    kEncUtf8 = 8,
    kEncUtf16LE = 16,
    kEncUtf16BE = 17,
    kEncUtf32LE = 32,
    kEncUtf32BE = 33,
    kEncAscii = 65,  // also any text shorter than two bytes; read as 932
    kEncSjis = 74,   // code page 932
};

// The code of buffer's byte-order mark (FF FE 00 00, FF FE, 00 00 FE FF, FE FF, EF BB BF, in
// that order), else GuessEncoding. The mark is removed from buffer and zero bytes are appended
// as the code's terminator: four for UTF-32, two for UTF-16, one otherwise.
int DetectEncoding(std::vector<unsigned char>& buffer);
// The same code, the buffer left as it is; markLength: the mark's length in bytes.
int DetectEncodingOf(const std::vector<unsigned char>& buffer, size_t* markLength);
// For bytes without a mark: 65 (no high lead byte, or fewer than 2 bytes), 74 (a Shift-JIS
// pair anywhere), 8 (well-formed UTF-8 sequences and no stray byte) or 0.
int GuessEncoding(const std::vector<unsigned char>& buffer);
// The bytes decoded by the encoding DetectEncoding finds, up to the first NUL character (UTF-32
// texts keep the parts after a NUL).
std::wstring DecodeText(std::vector<unsigned char> bytes);
// The same, telling the code DetectEncoding found (0 when the text could not be had).
std::wstring DecodeText(std::vector<unsigned char> bytes, int* code);

// DecodeText's text without decoding more of it than a reader needs. Texts decoded from single
// or double bytes (every code but UTF-16 and UTF-32) are decoded from the start in growing pieces,
// each cut after a byte below 80, which ends its character in UTF-8 and in a double-byte code
// page, so that a piece decodes to exactly the start of the text. Once `settled` holds for such
// a start, that start is what is given. Other texts, a null `settled`, and a start that never
// settles give the whole text.
class TextStart {
public:
    int code = 0;       // the code DecodeText finds
    std::wstring text;  // the whole text when `whole`, else a start of it that settled
    bool whole = true;

    // The whole text's length, counted (not decoded) when only a start was decoded.
    size_t Length() const;
    // A length the whole text has at least, without counting: a decoded character takes at
    // most four bytes of UTF-8 and at most two of a double-byte code page.
    size_t LengthAtLeast() const;

private:
    friend TextStart DecodeTextStart(const std::vector<unsigned char>&, bool (*)(const std::wstring&));
    const unsigned char* m_raw = nullptr;  // the undecoded text (after the mark, up to its first zero)
    size_t m_rawLength = 0;
    UINT m_codePage = 0;
};
TextStart DecodeTextStart(const std::vector<unsigned char>& bytes,
                          bool (*settled)(const std::wstring& start));
// DecodeTextStart's text for every text that begins with `head`, when the head alone decides
// it: no mark, a Shift-JIS pair in the head (which decides the encoding however the text goes
// on), no zero byte, and a piece within it that settles. False when more of the text is needed.
bool DecodeStartOfHead(const std::vector<unsigned char>& head, bool (*settled)(const std::wstring& start),
                       std::wstring& start);

// The encoding an "xml ... encoding=" line among the first 10 CR LF lines names: 8, 16, 74,
// or 0 when no line declares one the system knows.
int DetectXmlEncoding(const wchar_t* text);
