// DocIB: the extension's worker for one document. The COM object builds one on the stack for
// each request; it finds or makes the EMF that pictures the document and paints the thumbnail
// bitmap: a background tinted by the kind of document, a raised frame, a frame coloured by the
// text encoding, the picture fitted in, and optionally the shell's icon in the corner.
#pragma once
#include <windows.h>
#include "classlib/CDC.h"
#include "classlib/CString.h"
#include "classlib/Handles.h"

// Colour of the encoding frame for an encoding code; CLR_INVALID for a code that draws none.
COLORREF EncodingFrameColor(int code);
// Hue turn of the background, in degrees, for the document's kind (0: the window colour as is).
int KindHueTurn(const CString& path);
// The background colour of a thumbnail: the window colour, its hue turned by KindHueTurn.
COLORREF KindBackgroundColor(const CString& path, COLORREF window);
// Side of the corner icon for a thumbnail whose smaller dimension is m pixels.
int IconSideFor(int m);
// The size a thumbnail is drawn at: (0, 0) stands for 600 x 600; a size beyond
// kMaxThumbnailSide on a side is scaled down in proportion to that on its longer side; anything
// else as given.
inline constexpr int kMaxThumbnailSide = 4096;
SIZE ThumbnailSize(const SIZE& requested);
// How long a thumbnail waits for the lock that serialises drawings across threads and processes
// (3 s); without it the thumbnail has no picture. Process-wide so tests can shorten it.
DWORD BitmapLockWaitMs();
void SetBitmapLockWaitMs(DWORD ms);

// Paints the background of a thumbnail into memory (a context with a width x height bitmap
// selected): the fill, the raised frame and, unless frame is CLR_INVALID, the encoding frame.
// Backgrounds drawn before are copied from memory, pixel for pixel, instead of drawn again.
void PaintThumbnailBackground(CDC& memory, int width, int height, COLORREF background, COLORREF frame,
                              int frameWidth);
// For tests: forgets the backgrounds kept; how many are kept.
void ForgetThumbnailBackgrounds();
size_t RememberedBackgroundCount();

// The info tip of a file that does not exist.
inline constexpr wchar_t kMissingFileTip[] = L"ファイルが存在しません";
// Text files above this size get the general lines instead of the text report.
inline constexpr long long kTipTextReportLimit = 0xA00000;

class DocIB {
public:
    explicit DocIB(const CString& path) : m_path(path) {}
    virtual ~DocIB() = default;
    DocIB(const DocIB&) = delete;
    DocIB& operator=(const DocIB&) = delete;

    // The full path of an existing EMF that pictures the document, or empty. On the way it may
    // write the document's cache EMF (CSV and text kinds) or a title picture. A CSV or text
    // document that cannot be read gets no cache picture, so that it is drawn once it can be.
    virtual CString BuildDocumentEmf();
    // The shell's icon of the document (small for a side of 16 or less), or null when the
    // document does not exist; the caller destroys it.
    virtual HICON GetFileIcon(int side);
    // The thumbnail, a screen-compatible bitmap owned by the caller; null when the document is
    // missing or has no picture. Whole drawings are serialised across threads and processes.
    virtual HBITMAP GetBitmap(const SIZE* size);
    // The info tip of the document: the content report of a text file (up to 10 MiB), a TGA
    // image or an STL model, else the general lines (name, type, times, size, folder). Never
    // empty: a missing file, or one that vanishes while the text is made, gives kMissingFileTip.
    virtual CString GetInfoTipText();
    virtual CString GetPath() { return m_path; }

private:
    // Draws the CSV document into cache; FALSE (and no file) when it cannot be read.
    BOOL MakeCsvCache(const CString& cache);

    CString m_path;
    // The cache picture this object just recorded, still in memory, and where it was written:
    // the thumbnail plays it without reading the file back.
    UniqueEmf m_recorded;
    CString m_recordedPath;
};
