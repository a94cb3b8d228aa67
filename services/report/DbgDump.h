// The shared debug dump log: UTF-16LE text files, one per hour ("%m%d_%H.txt"), in the folder
// Temp\Temp\DbgDump\WC of the common documents folder. A new file starts with the mark FF FE
// and a header line (time, user, temporary folder, current folder, program path). Records are
// "time TAB program-file-name TAB text CR LF", with every CR and LF of the text made a TAB.
// The log never reports its own failures: a record that cannot be written is dropped, and a
// failure met while writing a record starts no further record.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A note of the running module. Silent (FALSE, nothing written) when the code runs inside a
// DLL; writers take turns through the lock "::LogMessage". TRUE when the line was written.
BOOL LogMessage(const wchar_t* text);
// LogMessage on behalf of `module` (the module whose code runs); what LogMessage does with the
// module it finds itself in.
BOOL LogMessageFor(HMODULE module, const wchar_t* text);

// One record line, from any module; TRUE when it was written.
BOOL DbgDumpText(const std::wstring& text);
// DbgDumpText of a C text (null reads as empty); TRUE always.
BOOL DbgDumpTextSz(const wchar_t* text);
// Appends raw bytes to this hour's log file (writing the mark and header into an empty file);
// TRUE when the file was opened. The first call of a process also puts old ".txt" files of the
// log folders on the exit-time deletion list.
BOOL DbgDump(std::vector<BYTE> bytes);
