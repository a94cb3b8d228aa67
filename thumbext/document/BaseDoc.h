// The documents that the extension draws into EMF pictures, one layer per class:
//   BaseDoc      the root;
//   BDoc_Serial  loading and saving a file through an archive;
//   BDocText     a document held as an array of text lines;
//   BDoc_Draw    drawing the document into a device context, a window or an EMF file.
// The table document (BDocCSV, BDocCSV_D) derives from them. Documents live on the stack of
// the thread that draws one thumbnail; nothing in them is shared.
//
// Everything here runs inside the shell for every thumbnail: reading stops at kThumbReadLimit,
// and no exception leaves these classes (an allocation that fails makes the operation fail).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "classlib/CArray.h"
#include "classlib/CDC.h"
#include "classlib/Handles.h"
#include "classlib/CString.h"
#include "classlib/CWnd.h"
#include "classlib/Geometry.h"
#include "thumbext/picture/ReadLimit.h"

class CArchive;

// The face that documents are drawn in.
inline constexpr wchar_t kDocFontFace[] = L"MS UI Gothic";

// A point font of kDocFontFace, pointTenths tenths of a point high for the device that dc
// measures on: its attribute context, or the screen when it has none (a recording without a
// reference window). FALSE when the font could not be made.
BOOL CreateDocFont(CFont& font, int pointTenths, CDC* dc);

// The text of a loading archive, decoded as ReadTextFromArchive does with code 0 (byte-order
// mark, then an XML declaration's encoding, then the byte heuristic), from at most limit bytes;
// a longer document is cut on a character edge. FALSE, with out empty, when the archive or the
// file reports a read error or the memory runs out.
BOOL ReadDocumentText(CArchive& ar, CString& out, std::size_t limit = kThumbReadLimit);
BOOL ReadDocumentText(CArchive& ar, std::wstring& out, std::size_t limit = kThumbReadLimit);
// The text of a document's first bytes, decoded as ReadDocumentText decodes what it read; `cut`
// tells that the document goes on past them (they are then cut back to a character edge). FALSE,
// with out empty, when the memory runs out.
BOOL DecodeDocumentBytes(std::vector<BYTE> bytes, bool cut, std::wstring& out);
// The same for a reader that needs only a start of the text: a document decoded by the byte
// heuristic gives the first start of it for which `settled` holds (see DecodeTextStart), or the
// whole text when none does.
BOOL ReadDocumentTextStart(CArchive& ar, std::wstring& out, bool (*settled)(const std::wstring& start),
                           std::size_t limit = kThumbReadLimit);

class BaseDoc {
public:
    BaseDoc() = default;
    virtual ~BaseDoc() = default;
    BaseDoc(const BaseDoc&) = delete;
    BaseDoc& operator=(const BaseDoc&) = delete;

    virtual BOOL Clear() { return TRUE; }
};

class BDoc_Serial : public BaseDoc {
public:
    // TRUE when the file was read. A missing or empty file is not opened; a read that fails
    // (file or archive error, memory) is FALSE and leaves the document empty.
    virtual BOOL LoadFile(const CString& path);
    // TRUE when the file was written completely.
    virtual BOOL SaveFile(const CString& path);
    // ReadContents for a loading archive, WriteContents for a storing one; their result.
    virtual BOOL Serialize(CArchive& ar);
    // Nothing to read or write at this layer: FALSE.
    virtual BOOL ReadContents(CArchive& ar);
    virtual BOOL WriteContents(CArchive& ar);
};

class BDocText : public BDoc_Serial {
public:
    BDocText() = default;
    ~BDocText() override;

    BOOL Clear() override { return DeleteContents(); }
    // The archive's text (at most kThumbReadLimit bytes of it), split at every CR LF, appended
    // to the lines: empty pieces kept, a non-empty tail after the last CR LF is the last line.
    // FALSE when the text could not be read.
    BOOL ReadContents(CArchive& ar) override;
    // The lines, each followed by CR LF unless the text so far already ends with one, in code
    // page 932 or as UTF-16LE with mark (as WideToAnsiFile decides). FALSE when a write failed.
    BOOL WriteContents(CArchive& ar) override;

    // Clear, then a copy of the other's lines; this document.
    virtual BDocText& Assign(const BDocText& other);
    // Empties the lines; TRUE.
    virtual BOOL DeleteContents();
    virtual CStringArray& GetLines() { return m_lines; }
    virtual BOOL SetLines(const CStringArray& lines);
    virtual int GetLineCount() { return static_cast<int>(m_lines.GetSize()); }
    // "" for an index below 0 or not below the count.
    virtual CString GetLine(int index);
    // FALSE for a negative index; else the line is set, the array growing with empty lines.
    virtual BOOL SetLine(int index, const CString& text);
    virtual BOOL AddLine(const CString& text);

protected:
    CStringArray m_lines;
};

class MetaFile;

class BDoc_Draw : public BDocText {
public:
    // The text in a 12-point "MS UI Gothic" from rect's top-left corner: line breaks honoured,
    // no wrapping, no tab expansion, no clipping, '&' drawn as it is. TRUE when DrawText gave a
    // height above 0.
    virtual BOOL DrawTextBlock(CDC* dc, const RECT& rect, const CString& text);
    // Records the document as an EMF picture of size (width, height) (0 x 0: 500 x 500; a side
    // below 10 takes the other side's length, both below 10 give 10 x 10); ".EMF" is appended
    // to a path whose extension is not "emf" in any case. TRUE when the picture was written;
    // when drawing ran out of memory the unfinished file is removed and the result is FALSE.
    virtual BOOL SaveAsEmf(const CString& path, CSize size);
    // The same recording kept in this process's memory, the picture SaveAsEmf would write to
    // path (WriteEmfFile writes it there); null when it could not be made or drawn whole.
    virtual UniqueEmf RecordEmf(const CString& path, CSize size);
    // Draw into the window's client area, clipped to it; the result of Draw.
    virtual BOOL DrawToWindow(CWnd* window);
    // The lines joined (each followed by CR LF unless the text so far already ends with one),
    // drawn by DrawTextBlock; its result.
    virtual BOOL Draw(CDC* dc, const RECT& rect);

    // The picture size SaveAsEmf records for a requested size.
    static CSize EmfPictureSize(CSize requested);

protected:
    // Set by a Draw that ran out of memory, so that SaveAsEmf can drop the unfinished picture.
    BOOL m_drawFailed = FALSE;

private:
    // Starts the recording SaveAsEmf makes for path and size and draws the document into it;
    // false when it could not be started. drawn: the drawing went through whole.
    bool StartAndDraw(MetaFile& emf, const CString& path, CSize size, bool& drawn);
};
