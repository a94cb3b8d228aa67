// Pictures of plain text documents: the text itself, drawn top-left into a 500 x 500 EMF in one
// font whose size follows the number of lines and the longest line. The thumbnail road calls
// it for a text document without a cache picture; the viewer for dropped documents.
//
// Explorer asks for every file it lists, so the renderer reads at most kThumbReadLimit bytes
// of a document and hands the platform only the lines and columns that can show in the
// picture; an ordinary document is drawn whole.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "classlib/CString.h"

// The picture's side in pixels of the recording device.
inline constexpr int kTextPictureSide = 500;
// Characters handed to the platform per line. No character that a font of 12 points or more
// draws is narrower than a pixel, so a line of 500 pixels shows fewer; the rest leaves room for
// zero-width marks.
inline constexpr int kTextPictureMaxColumns = 1000;

// Draws the document into emfPath (callers pass a cache name ending in ".emf"). An EMF whose
// modification time is more than 3 seconds away from the document's is drawn again; a current
// one is kept. With copyTime the new EMF gets the document's modification time. TRUE when an
// EMF is there at the end; FALSE for a document without text or a recording that fails, and
// then no file is left behind.
BOOL RenderTextDocumentEmf(const CString& document, const CString& emfPath, BOOL copyTime);

// The lines that choose the font: only CR ends a line, at most 100 are counted, and a line
// after the first starts right after the previous CR (so the LF of CR LF counts to the next
// line). longest is the most characters between two such starts.
struct TextLineStats {
    int lines = 0;
    long long longest = 0;
};
TextLineStats CountTextLines(const std::wstring& text);

// The font size in tenths of a point for the counted lines and the text's length.
int TextFontSizeTenths(const TextLineStats& stats, size_t textLength);

// The first maxLines lines of text (a CR LF or LF CR pair is one break, a lone CR or LF one
// each), each cut after maxColumns characters (never inside a surrogate pair). Line breaks
// are kept as written.
std::wstring CropTextLines(const std::wstring& text, int maxLines, int maxColumns);

// At most limit bytes of the file decoded like a whole text file (byte-order mark or detected
// encoding, up to the first NUL). Empty for a missing, empty or unreadable file, and when the
// memory cannot be had.
std::wstring ReadTextHead(const wchar_t* path, size_t limit);
