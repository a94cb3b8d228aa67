/*
 * Fills one Reporting table with four forwarders and installs it, so that the foundation's log
 * lines, notes, progress and messages reach the services' debug dump, program log, progress window
 * and logged message box. Each forwarder only adapts the arguments and passes them on.
 */
#include "services/start/ServiceReporting.h"

#include <memory>
#include <new>

#include "foundation/Report.h"
#include "services/report/DbgDump.h"
#include "services/progress/Message.h"
#include "services/report/MessageBoxLog.h"

namespace {

class WindowProgress final : public ProgressSink {
public:
    WindowProgress(const wchar_t* text, uint64_t total) : m_progress(text, total) {}
    void Step() override { m_progress.Step(); }

private:
    MessageMFC m_progress;
};

void LogLine(const std::wstring& text) { DbgDumpText(text); }

void LogNote(const std::wstring& text) { LogMessage(text.c_str()); }

std::unique_ptr<ProgressSink> StartProgress(const wchar_t* text, uint64_t total, bool fresh) {
    // A fresh operation's own reporter starts the overall totals afresh.
    if (fresh) MessageBase::SetLivingCount(0);
    // With nothrow new a failed allocation gives an empty pointer, so the caller gets no progress
    // sink instead of an exception.
    return std::unique_ptr<ProgressSink>(new (std::nothrow) WindowProgress(text, total));
}

int ShowMessage(const wchar_t* text, UINT style) { return MessageBoxLog(text, style, 0); }

}  // namespace

void InstallServiceReporting() {
    Reporting r;
    r.logLine = &LogLine;
    r.logNote = &LogNote;
    r.startProgress = &StartProgress;
    r.showMessage = &ShowMessage;
    InstallReporting(r);
}
