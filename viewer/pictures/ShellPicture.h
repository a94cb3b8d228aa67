// Pictures of documents as the shell gives them: a thumbnail from the extractor registered for
// the document's kind (the desktop folder's IExtractImage), or the document's icon.
#pragma once

#include <windows.h>

#include "classlib/CString.h"

// The sizes asked for after the caller's own, in order, until an extractor delivers.
inline constexpr int kShellThumbnailSteps[] = {512, 384, 256, 192, 128, 96, 64, 48, 32};

// The shell's thumbnail of the document, asked at width x height first and then at each of
// kShellThumbnailSteps (square); the caller owns the bitmap. Null when the document has no
// extractor, none of the sizes gave a bitmap, or any step of the shell's way fails (also for a
// folder part longer than the shell's 260-character limit). Initialises COM on the calling
// thread when the shell says it is not.
HBITMAP GetShellThumbnail(const CString& path, int width, int height);

// The document's icon from the shell (SHGetFileInfoW, SHGFI_ICON); the caller destroys it. Null
// when the shell has none.
HICON GetShellIcon(const CString& path);
