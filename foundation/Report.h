// How the foundation's code tells what happens, without knowing who listens: a line for the
// debug log, a note of the running program, the progress of a long wait or scan, and a message
// box that is logged as well. The services fill these in at start-up (InstallServiceReporting
// in services/start/ServiceReporting.h); until then lines and notes go nowhere, progress shows
// nothing and a message box answers IDOK.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// One long operation's progress, shown while it lives.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void Step() = 0;
};

struct Reporting {
    // A line for the shared debug log.
    void (*logLine)(const std::wstring& text) = nullptr;
    // A note of the running program (silent inside a DLL).
    void (*logNote)(const std::wstring& text) = nullptr;
    // A progress display for `total` steps; `fresh` starts the overall totals afresh.
    std::unique_ptr<ProgressSink> (*startProgress)(const wchar_t* text, uint64_t total, bool fresh) = nullptr;
    // The logged message box; its answer.
    int (*showMessage)(const wchar_t* text, UINT style) = nullptr;
};

// Puts the given functions in place for the whole process (any left null keep the default).
void InstallReporting(const Reporting& reporting);

void ReportLogLine(const std::wstring& text);
void ReportNote(const std::wstring& text);
int ReportMessage(const wchar_t* text, UINT style = MB_OK);

// A progress report on the caller's stack for one operation.
class ProgressReport {
public:
    ProgressReport(const wchar_t* text, uint64_t total, bool fresh = false);
    ~ProgressReport();
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;
    void Step();

private:
    std::unique_ptr<ProgressSink> m_sink;
};
