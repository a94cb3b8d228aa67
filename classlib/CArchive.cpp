/*
 * Implements the buffered archive with one byte vector for both directions. When loading, m_pos is
 * the reader's place and m_fill is what the last file read brought in; when storing, m_pos counts
 * the bytes waiting to be written. Reads refill the buffer through FillBuffer and copy out of it.
 * Writes pack the buffer and hand it to the file through WriteOut when it is full. Transfers at
 * least as large as the buffer skip it. Every file failure goes through Fail, which keeps the
 * first. Close flushes once and then marks the archive done.
 */
#include "classlib/CArchive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

CArchive::CArchive(CFile* pFile, UINT mode, int bufferSize) : m_pFile(pFile), m_loading((mode & load) != 0) {
    // A size of 0 or below falls back to 4096, so the buffer is never empty.
    if (bufferSize < 1) bufferSize = kDefaultBufferSize;
    try {
        m_buf.resize(static_cast<size_t>(bufferSize));
    } catch (const std::bad_alloc&) {
        // Without a buffer the archive starts closed, so Read and Write do nothing and the
        // destructor's Close skips Flush; the failure is still recorded for HasError.
        m_closed = true;
        Fail(CFileException::genericException);
        return;
    }
    // A missing or unopened file likewise leaves the archive closed from the start.
    if (!m_pFile || !m_pFile->IsOpen()) {
        m_closed = true;
        Fail(CFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE));
    }
}

CArchive::~CArchive() { Close(); }

void CArchive::Fail(const CFileException& e) {
    // The first failure is the one worth telling.
    if (!HasError()) m_error = e;
}

void CArchive::Fail(int cause) { Fail(CFileException(cause)); }

BOOL CArchive::FillBuffer() {
    // The buffer is emptied first, so after a failure or at the end of the data the next Read
    // finds nothing stale. The result is FALSE both for 0 bytes and on failure; only a failure
    // records an error.
    m_pos = 0;
    m_fill = 0;
    CFileException e;
    const UINT got = m_pFile->Read(m_buf.data(), static_cast<UINT>(m_buf.size()), &e);
    if (e.m_cause != CFileException::none) {
        Fail(e);
        return FALSE;
    }
    m_fill = got;
    return got > 0;
}

UINT CArchive::Read(void* buf, UINT count) {
    if (m_closed || !m_loading || !buf || count == 0) return 0;
    BYTE* out = static_cast<BYTE*>(buf);
    UINT done = 0;
    while (done < count) {
        // Buffered bytes go first. For example, with 10 bytes buffered and 25 asked, 10 are copied
        // and the loop looks for more.
        if (m_pos < m_fill) {
            const size_t n = std::min<size_t>(count - done, m_fill - m_pos);
            std::memcpy(out + done, m_buf.data() + m_pos, n);
            m_pos += n;
            done += static_cast<UINT>(n);
            continue;
        }
        // Once a failure is recorded, the reader stops when the buffer is drained instead of
        // asking the file again.
        if (HasError()) break;
        const UINT remaining = count - done;
        if (remaining >= m_buf.size()) {
            // Large reads go straight to the caller's memory instead of through the buffer.
            CFileException e;
            const UINT got = m_pFile->Read(out + done, remaining, &e);
            if (e.m_cause != CFileException::none) {
                Fail(e);
                break;
            }
            // A zero-byte read is the end of the data, so Read answers fewer than count.
            if (got == 0) break;
            done += got;
            continue;
        }
        if (!FillBuffer()) break;
    }
    return done;
}

BOOL CArchive::WriteOut() {
    if (m_pos == 0) return TRUE;
    CFileException e;
    const UINT n = static_cast<UINT>(m_pos);
    // m_pos is cleared before the write, so a failed write drops those bytes instead of sending
    // them again at Close.
    m_pos = 0;
    if (!m_pFile->Write(m_buf.data(), n, &e)) {
        Fail(e);
        return FALSE;
    }
    return TRUE;
}

BOOL CArchive::Write(const void* buf, UINT count) {
    if (m_closed || m_loading || HasError()) return FALSE;
    if (count == 0) return TRUE;
    if (!buf) return FALSE;
    const BYTE* in = static_cast<const BYTE*>(buf);
    UINT done = 0;
    while (done < count) {
        const UINT remaining = count - done;
        // Example with a 4096-byte buffer, 100 bytes buffered and 5000 to write: 3996 bytes top up
        // the buffer, which is written out, then the remaining 1004 bytes are buffered. Byte order
        // is kept because the direct write only happens with an empty buffer.
        if (m_pos == 0 && remaining >= m_buf.size()) {
            CFileException e;
            if (!m_pFile->Write(in + done, remaining, &e)) {
                Fail(e);
                return FALSE;
            }
            return TRUE;
        }
        const size_t n = std::min<size_t>(remaining, m_buf.size() - m_pos);
        std::memcpy(m_buf.data() + m_pos, in + done, n);
        m_pos += n;
        done += static_cast<UINT>(n);
        if (m_pos == m_buf.size() && !WriteOut()) return FALSE;
    }
    return TRUE;
}

BOOL CArchive::ReadString(CString& line) {
    line.Empty();
    std::wstring text;
    bool any = false;
    wchar_t ch = 0;
    // The text is read one 16-bit unit at a time; an odd trailing byte ends the text. A last line
    // without a line feed still answers TRUE.
    while (Read(&ch, sizeof(ch)) == sizeof(ch)) {
        any = true;
        if (ch == L'\n') {
            // Only a carriage return directly before the line feed is dropped.
            if (!text.empty() && text.back() == L'\r') text.pop_back();
            break;
        }
        text += ch;
    }
    line = text;
    return any;
}

BOOL CArchive::WriteString(LPCWSTR text) {
    // A null text writes nothing and answers whether a write would have been accepted.
    if (!text) return !m_closed && !m_loading && !HasError();
    const size_t bytes = std::wcslen(text) * sizeof(wchar_t);
    // The byte count must fit Write's UINT count.
    if (bytes > 0xFFFFFFFFu) {
        Fail(CFileException::genericException);
        return FALSE;
    }
    return Write(text, static_cast<UINT>(bytes));
}

BOOL CArchive::Flush() {
    if (m_closed) return !HasError();
    if (!m_loading) return WriteOut();
    // Give back what was read ahead, so the file stands where the reader does.
    const size_t ahead = m_fill - m_pos;
    m_pos = 0;
    m_fill = 0;
    if (ahead > 0) {
        CFileException e;
        if (m_pFile->Seek(-static_cast<LONGLONG>(ahead), CFile::current, &e) == CFile::kSeekFailed) {
            Fail(e);
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CArchive::Close() {
    if (!m_closed) {
        // A Flush failure is kept by Fail and reported below; the archive is marked closed either
        // way.
        Flush();
        m_closed = true;
    }
    return !HasError();
}
