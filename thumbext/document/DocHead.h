// The text encoding of a document on disk, as the thumbnail frame and the info tip name it:
// its byte-order mark, the encoding its head declares (XML declaration, HTML charset, VRML or
// X3D header), and last the byte heuristic over the file's bytes. Results are the encoding
// codes of foundation/Encoding.h (TextEncodingCode). Every file is opened once, without waiting
// for a busy one: the shell holds its thumbnail lock while these run.
//
// Which reader to call:
//   - the thumbnail's frame colour: DetectTextEncoding(path), one open of the file;
//   - a report that needs the bytes as well: ReadBoundedFile once, then
//     DetectTextEncodingOfBytes on those bytes (no second read);
//   - only the mark, or only what the head declares: DetectBomCode, DetectTextEncodingHead;
//   - a text already in memory: DetectDeclaredEncoding / DetectDeclaredEncodingInLines;
//   - the raw first bytes (a zip or image head): ReadHead(path, n).
// DetectTextEncodingFile is the whole-file fallback inside DetectTextEncoding; call it alone
// only when the head is known not to decide.
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"

// The first min(size, n) bytes of the file followed by zeros, 2n + 2 bytes in all, so that the
// head reads both as a NUL-terminated narrow text and as a NUL-terminated UTF-16 text. Empty
// (and a line in the debug dump log) when the file does not open. n is taken within
// 0..kThumbReadLimit.
std::vector<BYTE> ReadHead(const wchar_t* path, int n);

// 16 for FF FE (a UTF-32LE mark too), 17 for FE FF, 8 for EF BB BF; 0 otherwise and for a
// missing, empty or unreadable file.
int DetectBomCode(const wchar_t* path);
// The mark's code, else the encoding that the first 1024 bytes declare, read once as code page
// 932 text and once as UTF-16LE text (a UTF-16LE document without mark): 8, 16, 17, 74 or 0.
int DetectTextEncodingHead(const wchar_t* path);
// The code that DetectEncoding gives for the file's bytes, over at most the first
// kThumbReadLimit bytes; 65 for an empty or unreadable file.
int DetectTextEncodingFile(const wchar_t* path);
// DetectTextEncodingHead, and when that gives 0 DetectTextEncodingFile, from one open of the
// file: the encoding that frames a thumbnail and that the text report names. The file is read
// past its head only when the head does not decide. `fromMark` tells that the code is
// DetectBomCode's.
int DetectTextEncoding(const wchar_t* path, BOOL* fromMark = nullptr);
// DetectTextEncoding keeps what it found for a file that it read, by path, size and
// modification time, and gives it again without reading while those stay the same.
// Forgetting is for tests; the count is of the files kept.
void ForgetRememberedEncodings();
size_t RememberedEncodingCount();
// The same code for a file whose bytes ReadBoundedFile gave, without reading it again. The
// whole-file test runs on the bytes in place, so they are used up.
int DetectTextEncodingOfBytes(const wchar_t* path, std::vector<BYTE>& bytes, BOOL* fromMark = nullptr);

// The file's first min(size, kThumbReadLimit) bytes from one open, with room for the terminator
// that DecodeText adds. FALSE, and no bytes, when the file does not open or the memory is not there.
BOOL ReadBoundedFile(const wchar_t* path, std::vector<BYTE>& bytes);

// DetectDeclaredEncodingInLines of a list holding the whole text as its one line.
int DetectDeclaredEncoding(const CString& text);
// The first of these rules that decides, each over the first 10 lines: an "xml" ... "encoding"
// line, an "html" ... "charset" line (keywords exact; the value after the next "=" is matched
// against UTF-8, UTF-16 and Shift_JIS in any case), a "VRML" or "X3D" line (8 when it holds
// "utf8"). 8, 16, 74 or 0.
int DetectDeclaredEncodingInLines(const CStringArray& lines);
// TRUE when the text holds "<?xml" anywhere.
BOOL HasXmlDeclaration(const CString& text);
