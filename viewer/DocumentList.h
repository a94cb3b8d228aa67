// Filling the viewer's document list from its paths: a text for every path and, as far as a
// budget of pictures and time allows, a picture (the document's cache picture, else one recorded
// on the spot from the shell's thumbnail or icon), else the shell icon.
#pragma once

#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "viewer/DImageS.h"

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
BOOL FillDocumentList(const CStringArray& paths, ListBoxDocMF& list, CArray<DImageS>& pictures,
                      bool keepFullPaths, bool indentFolders);
// Sets the list's horizontal extent from its widest item text (trailing blanks not counted),
// plus the edges and the vertical scroll bar. FALSE without a window.
BOOL MeasureTextExtent(CListBox& list);
