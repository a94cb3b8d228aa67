/*
 * Connects the foundation layer's reporting hooks to this layer's outlets: log lines to
 * DbgDumpText, notes to LogMessage, progress to a MessageMFC reporter, and questions to
 * MessageBoxLog. InstallServiceReporting installs all four together.
 */
#include "services/ServiceReporting.h"

#include <memory>
#include <new>

#include "foundation/Report.h"
#include "services/DbgDump.h"
#include "services/Message.h"
#include "services/MessageBoxLog.h"

namespace {

class WindowProgress final : public ProgressSink {
public:
    WindowProgress(const wchar_t* text, uint64_t total) : progress_(text, total) {}
    void Step() override { progress_.Step(); }

private:
    MessageMFC progress_;
};

void LogLine(const std::wstring& text) { DbgDumpText(text); }

void LogNote(const std::wstring& text) { LogMessage(text.c_str()); }

std::unique_ptr<ProgressSink> StartProgress(const wchar_t* text, uint64_t total, bool fresh) {
    // A fresh operation's own reporter starts the overall totals afresh.
    if (fresh) MessageBase::SetLivingCount(0);
    // If allocation fails, nothrow gives a null pointer instead of throwing, so the caller
    // receives an empty reporter.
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
