// MetaFile: one metafile on disk, an enhanced (EMF) or a Windows metafile (WMF). It records
// drawing into the file through a metafile device context, and plays the file into any device
// context, fitted into a rectangle with its aspect ratio kept, centred, with a small margin.
// MetaFileSE adds unique names in the extension's picture folder and deletion at unload.
//
// The extension and the viewer carry different forms of the class: the extension lets two
// product settings decide how a recording is framed and how a picture is measured, the viewer
// always frames to the drawing and measures by the frame. A deliverable picks its form by
// linking exactly one of variant_metafile_ext and variant_metafile_viewer (after velthumb);
// a test may construct either form explicitly.
//
// Recording: construct, Create (or CreateForWindow, CreateRecording), draw into GetRefDC(),
// Close, destroy. Playing: construct, SetFileName, Draw or DrawInWindow, destroy. One object
// serves one thread for one job.
#pragma once

#include <windows.h>

#include "classlib/CDC.h"
#include "classlib/CString.h"
#include "classlib/CWnd.h"
#include "classlib/Geometry.h"
#include "classlib/Handles.h"

// The 22-byte head that precedes a placeable Windows metafile, as it lies in the file.
#pragma pack(push, 2)
struct PlaceableHeader {
    DWORD key;  // kPlaceableKey
    WORD handle;
    SHORT left, top, right, bottom;  // bounding box in metafile units
    WORD unitsPerInch;
    DWORD reserved;
    WORD checksum;
};
#pragma pack(pop)
static_assert(sizeof(PlaceableHeader) == 22, "the placeable head is 22 bytes on disk");
inline constexpr DWORD kPlaceableKey = 0x9AC6CDD7;

// The file's first 22 bytes when they begin with kPlaceableKey, else all zeros. FALSE (and a
// debug dump line) only when the file could not be opened within 10 seconds.
BOOL ReadPlaceableHeader(const CString& path, PlaceableHeader& out);

enum class MetaFileForm {
    // Frame and measure as "Draw"/"MetaFile_Create_UseSmallest" and "MetaFile_Draw_UseBounds"
    // say (both default 1).
    Extension,
    // Never a frame when recording; always measured by the frame when playing.
    Viewer,
};

// The form of the deliverable, defined by the linked variant library.
MetaFileForm DeliverableMetaFileForm();

// The product settings behind the extension's form.
BOOL MetaFileCreateUseSmallest();  // "Draw"/"MetaFile_Create_UseSmallest", default 1
BOOL MetaFileDrawUseBounds();      // "Draw"/"MetaFile_Draw_UseBounds", default 1

// Where a picture of c x d units lands in rect: the largest centred rectangle of that aspect
// ratio, less a margin of (width + height) / 100 + 1 pixels on every side. An empty result
// (all zero) when c or d is 0.
CRect FitPictureRect(const RECT& rect, double c, double d);

// The file's modification time (the present time when it cannot be read) as local time
// "%Y%m%d.%H%M%S"; empty when the time cannot be converted.
CString FileTimeStamp(const CString& path);

class MetaFile {
public:
    enum Kind { kEmf = 0, kWmf = 1 };

    explicit MetaFile(int kind = kEmf);
    MetaFile(int kind, MetaFileForm form);
    // An EMF object, then SetFileName(name).
    explicit MetaFile(const CString& name);
    // Deletes the temporary copy of a placeable WMF; ends an unfinished recording.
    virtual ~MetaFile();
    MetaFile(const MetaFile&) = delete;
    MetaFile& operator=(const MetaFile&) = delete;

    virtual BOOL IsWmf() { return m_kind == kWmf; }
    virtual BOOL IsEmf() { return m_kind == kEmf; }
    // An extension "wmf" or "emf" (any case) sets the kind; any other name gets ".wmf" or
    // ".emf" appended by the present kind. FALSE (nothing changed) for an empty name.
    virtual BOOL SetFileName(const CString& name);
    // The stored name, or the temporary folder + "Error.Wmf" / "Error.Emf" when none is set.
    virtual CString GetFileName();
    // Create over the window's client rectangle, (0, 0, 700, 700) without a window.
    virtual BOOL CreateForWindow(CWnd* window, const CString& name);
    // Starts recording into the file (the name, when not empty, is set first). rect: the
    // picture in pixels of the window's device (empty: the client rectangle, or 700 x 700).
    // Retries with the quoted name, then with the short name of a file made empty for it. A
    // recording that cannot be started leaves no file behind that it made itself.
    virtual BOOL Create(CWnd* window, const RECT& rect, const CString& name);
    // The recording context, measuring on the reference window's context; null when nothing
    // was created.
    virtual CDC* GetRefDC();
    // Ends the recording; the picture then exists only as the file. FALSE when nothing was
    // created.
    virtual BOOL Close();
    // Set before Create: the recording stays in this process's memory, with the frame and
    // description a recording into the file would have, and nothing is written; it ends with
    // CloseKeeping, and WriteEmfFile puts it where the file belongs.
    void RecordInMemory(bool inMemory) { m_inMemory = inMemory; }
    // Ends a recording and hands over its picture (null when nothing was created).
    virtual HENHMETAFILE CloseKeeping();
    // Plays the file over the window's whole client area. FALSE when the file is missing.
    virtual BOOL DrawInWindow(CWnd* window, const CString& name);
    // Plays the file fitted into rect. FALSE without a context or a file; TRUE otherwise, also
    // when nothing could be drawn.
    virtual BOOL Draw(CDC* dc, const RECT& rect);
    // Plays a picture this process recorded in memory as Draw plays the file holding the same
    // bytes; it is not checked, as the platform's own recording is sound. FALSE without a
    // context or a picture.
    virtual BOOL DrawRecorded(CDC* dc, const RECT& rect, HENHMETAFILE emf);
    // A placeable WMF, played from a copy without its 22-byte head; null when it cannot be had.
    // The caller deletes the handle.
    virtual HMETAFILE LoadWmf(const CString& name);
    virtual CString GetTempName() { return m_tempPath; }
    virtual BOOL SetTempName(const CString& name) {
        m_tempPath = name;
        return TRUE;
    }

    // The placeable head read by the last LoadWmf (all zero when the file had none).
    const PlaceableHeader& GetPlaceableHeader() const { return m_header; }
    MetaFileForm GetForm() const { return m_form; }

protected:
    // The platform's call that starts a recording: CreateMetaFileW (WMF) or CreateEnhMetaFileW
    // (EMF, with the reference context, the frame in 0.01 mm or null, the description or null).
    using StartRecordingCall = HDC (*)(int kind, HDC reference, LPCWSTR name, const RECT* frame,
                                       LPCWSTR description);
    static HDC StartRecording(int kind, HDC reference, LPCWSTR name, const RECT* frame, LPCWSTR description);
    // A stand-in for the platform's call, so that a test can refuse names.
    void SetStartRecordingCall(StartRecordingCall call) { m_startRecording = call ? call : &StartRecording; }

    int m_kind = kEmf;
    CString m_path;
    CWnd* m_refWindow = nullptr;  // not owned
    int m_created = 0;
    // The reference window's context while it is lent to the recording as its attribute context.
    UniqueWindowDC m_refDC;
    CMetaFileDC m_dc;
    PlaceableHeader m_header{};
    CString m_tempPath;
    bool m_inMemory = false;

private:
    // Releases the window context lent to the recording as its attribute context.
    void ReleaseRefDC();
    // The size a picture without one of its own is given: the attribute context's screen, or
    // 1024 x 768.
    void MeasureScreen(CDC* dc, double& c, double& d);
    // The picture's size, c x d, by the form's measure (left as it is without a header).
    void MeasureEmf(CDC* dc, HENHMETAFILE emf, double& c, double& d);
    // Plays the WMF in the present mapping, or else the EMF, fitted into rect for c x d.
    void PlayFitted(CDC* dc, const RECT& rect, double c, double d, HMETAFILE wmf, HENHMETAFILE emf);

    MetaFileForm m_form;
    StartRecordingCall m_startRecording = &StartRecording;
};

// A MetaFile (EMF) with unique names in the extension's picture folder,
// temporary folder + "MFSE.tmp\_MetaFSE.tmp\".
class MetaFileSE : public MetaFile {
public:
    MetaFileSE() : MetaFile(kEmf) {}
    explicit MetaFileSE(MetaFileForm form) : MetaFile(kEmf, form) {}

    // Picture folder + prefix ("_" when empty) + "\" + "%H%M%S" + "_" + a process-wide count
    // ("%03d") + ".emf" as the file name. TRUE.
    virtual BOOL UniqueName(const CString& prefix);
    // Names the file when it has no name yet (prefix "mfse"), records for the window (the main
    // window when null) and, with deleteAtUnload, puts the file on the list deleted when the
    // module unloads. The recording context, or null.
    virtual CDC* CreateRecording(CWnd* window, const RECT& rect, BOOL deleteAtUnload);

    // temporary folder + "MFSE.tmp\" + "_MetaFSE.tmp\": where UniqueName puts its files.
    static CString PictureFolder();
    // Beside it, unused so far: "MFSE.tmp\" + "Cache\", + "RecentFM\", and "MFSE.tmp\" alone.
    static CString CacheFolder();
    static CString RecentFolder();
    static CString BaseFolder();
};

// Ends the recording (Close) and keeps its file only when the drawing went through and the file
// holds something: an empty or unfinished picture would pass for a finished one (a cached
// picture, for ever). TRUE when the picture was kept; otherwise the file is deleted.
BOOL CloseOrDropPicture(MetaFile& picture, bool drawn);
// Writes a picture held in memory to path, byte for byte. FALSE, and no file left behind, when
// it could not be written whole.
BOOL WriteEmfFile(HENHMETAFILE emf, const CString& path);

// Copies the body of a placeable WMF (everything after its 22-byte head) into a file of its
// own in the folder "WMF.tmp" of the temporary folder, named uniquely for the process and the
// call; the copy and the folder are deleted at unload. The copy's path, or empty on failure.
CString LoadWmfViaTemp(const CString& source);
// The same copy made from the body already read (size bytes at body), in one try without waits.
CString CopyWmfBodyViaTemp(const CString& source, const BYTE* body, size_t size);
