// Filling the viewer's document list from its paths: a text for every path and, as far as a
// budget of pictures and time allows, a picture (the document's cache picture, else one recorded
// on the spot from the shell's thumbnail or icon), else the shell icon.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "viewer/pictures/DImageS.h"

class ListBoxDocMF;
class CListBox;

// Pictures recorded per fill at most, and the time each pass may spend on pictures.
inline constexpr int kIconPictureBudget = 50;
inline constexpr DWORD kPicturePassMs = 1000;
// What a recorded icon picture's name adds to the document's cache picture name (size 1000).
inline constexpr wchar_t kIconPictureSuffix[] = L".ODrawD_H_hxx.emf";

// The text of a path in the list: the part after the last '\' (else the last '/'); the whole
// path when that part is empty or the path has no separator; the whole path with keepFullPath.
// With indent, an existing folder gets a blank per '\' inside it (not the first two characters
// or the last one), at most 50.
CString DocumentListText(const CString& path, bool keepFullPath, bool indent);

// Fills the list and the pictures (one record per path). The icon pictures recorded are deleted
// when the program ends. TRUE.
//
// Each pass works on pictures only inside kPicturePassMs from its start: only then are cache
// names made, looked for and recorded, so a list of many documents costs per document no more
// than its record, its text and its list item. The second pass adds every item before it gives
// the first items their pictures. A cache folder is made only for a picture recorded into it.
BOOL FillDocumentList(const CStringArray& paths, ListBoxDocMF& list, CArray<DImageS>& pictures,
                      bool keepFullPaths, bool indentFolders);

// What one pass of the last fill did (for the program's own checks and its tests).
struct FillPassWork {
    size_t entries = 0;     // records made (first pass) or items added to the list (second)
    size_t cacheNames = 0;  // cache picture names made and looked for
    size_t recorded = 0;    // icon pictures recorded (first pass)
    size_t pictures = 0;    // items given a picture file (second pass)
    size_t icons = 0;       // items given the shell icon (second pass)
    DWORD milliseconds = 0;
};
struct FillWork {
    FillPassWork first, second;
};
const FillWork& LastFillWork();

// The clock of the fill's passes (GetTickCount unless a test gives its own); null restores it.
using FillClock = DWORD (*)();
void SetFillClock(FillClock clock);
// Sets the list's horizontal extent from its widest item text (trailing blanks not counted),
// plus the edges and the vertical scroll bar. FALSE without a window.
BOOL MeasureTextExtent(CListBox& list);
