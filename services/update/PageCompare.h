// Comparing the downloaded page with the copy of the previous start: the quick test on the
// texts, then, when they differ, both split into lines and saved as texts in the dated work
// folder with the file comparison's answer beside them.
#pragma once

#include <windows.h>

#include <string>

// Both texts split at CR LF, empty lines dropped, each line ended by CR LF and every "https:"
// (in any case) read as "http:"; TRUE when the results are equal.
bool PagesEqual(const std::wstring& a, const std::wstring& b);

// The text with a line break after closing tags and between adjacent tags, so that a comparison
// of lines shows where pages differ.
std::wstring HtmlToLines(const std::wstring& text);

// Split at CR LF, empty lines dropped, each line followed by CR LF.
std::wstring NonEmptyLines(const std::wstring& text);

// Writes text beside path as UTF-8 (extension "utf_8." + ext) and UTF-16 (extension
// "utf16." + ext), then the UTF-16 copy read back as non-empty lines into path (UTF-16LE with
// mark). The result of that last write.
BOOL SavePageText(const std::wstring& path, const std::wstring& text);

// The n-th comparison of the process in the folder: saves both pages as lines ("HHMM_nn" +
// "o.txt" and "n.txt") and answers TRUE when the saved texts are equal. Else the System folder's
// fc.exe compares the two files; its answer goes to "HHMM_nn_.txt" and to the standard error
// stream; FALSE. stop: an event that ends a running fc.exe when it is set (null for none).
BOOL ComparePagesIn(const std::wstring& folder, const std::wstring& oldText, const std::wstring& newText,
                    HANDLE stop = nullptr);

// Runs the System folder's fc.exe with "/U" and the two paths (no command processor, no window),
// its output into answer; waits at most timeoutMs, and ends it when stop is set. fc.exe inherits
// the answer file's handle and no other handle of the program, so no file the program holds
// stays held by it. TRUE when it ran to its end.
BOOL RunFileCompare(const std::wstring& first, const std::wstring& second, const std::wstring& answer,
                    DWORD timeoutMs = 30000, HANDLE stop = nullptr);
