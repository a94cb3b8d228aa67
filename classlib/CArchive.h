// CArchive: a buffered byte stream over an open CFile, either loading (reading) or storing
// (writing). Failures never leave as exceptions: Read/Write/Flush/Close say so in their result,
// and the first failure stays recorded (HasError, GetError) so that a caller may also write a
// whole run of data and look once at the end.
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/CFile.h"
#include "classlib/CString.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };
    static constexpr int kDefaultBufferSize = 4096;

    // The archive does not own the file: closing the archive leaves the file open.
    // A buffer size below 1 gives the default size.
    CArchive(CFile* pFile, UINT mode, int bufferSize = kDefaultBufferSize);
    // A storing archive that was not closed writes out what it still buffers; a failure then
    // can no longer be reported, so callers that care call Close.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_loading; }
    BOOL IsStoring() const { return !m_loading; }
    CFile* GetFile() const { return m_pFile; }

    // Loading: the number of bytes copied to buf, fewer than count at the end of the data or on
    // a read failure (HasError tells the two apart). 0 on a storing or closed archive.
    UINT Read(void* buf, UINT count);
    // Storing: TRUE when the bytes were taken (buffered or written). FALSE on a loading or
    // closed archive or once a write has failed.
    BOOL Write(const void* buf, UINT count);

    // Text lines in 16-bit units, as the wide build of the class library reads and writes them.
    // ReadString: one line up to the next line feed, without it and without a carriage return
    // just before it; FALSE when no character was left to read.
    BOOL ReadString(CString& line);
    // The text's units without terminator; nothing is added (no line end).
    BOOL WriteString(LPCWSTR text);

    // Storing: writes the buffer to the file. Loading: puts the file's position back to where
    // the reader stands, dropping what was read ahead.
    BOOL Flush();
    // Flush, then the archive is done (further reads and writes fail). TRUE when nothing failed
    // during the archive's life.
    BOOL Close();

    BOOL HasError() const { return m_error.m_cause != CFileException::none; }
    const CFileException& GetError() const { return m_error; }

private:
    BOOL FillBuffer();
    BOOL WriteOut();
    void Fail(const CFileException& e);
    void Fail(int cause);

    CFile* m_pFile;
    bool m_loading;
    bool m_closed = false;
    std::vector<BYTE> m_buf;
    size_t m_pos = 0;   // loading: next byte to hand out; storing: bytes waiting in the buffer
    size_t m_fill = 0;  // loading: bytes held in the buffer
    CFileException m_error;
};
