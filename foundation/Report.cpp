/*
 * Keeps the four reporting callbacks in process-wide atomic function pointers that start at
 * do-nothing defaults. InstallReporting swaps in the non-null ones, and each Report call loads the
 * current pointer and calls it.
 */
#include "foundation/Report.h"

#include <atomic>

namespace {

void NoLine(const std::wstring&) {}
std::unique_ptr<ProgressSink> NoProgress(const wchar_t*, uint64_t, bool) { return nullptr; }

// A box nobody sees is answered as if its first button were pressed; the foundation asks only
// with MB_OK.
int FirstButton(const wchar_t*, UINT) { return IDOK; }

std::atomic<void (*)(const std::wstring&)> g_logLine{&NoLine};
std::atomic<void (*)(const std::wstring&)> g_logNote{&NoLine};
std::atomic<std::unique_ptr<ProgressSink> (*)(const wchar_t*, uint64_t, bool)> g_startProgress{&NoProgress};
std::atomic<int (*)(const wchar_t*, UINT)> g_showMessage{&FirstButton};

}  // namespace

// Each field is stored on its own, so a partly filled Reporting replaces only what it sets and
// leaves the rest as they were.
void InstallReporting(const Reporting& r) {
    if (r.logLine) g_logLine = r.logLine;
    if (r.logNote) g_logNote = r.logNote;
    if (r.startProgress) g_startProgress = r.startProgress;
    if (r.showMessage) g_showMessage = r.showMessage;
}

void ReportLogLine(const std::wstring& text) { g_logLine.load()(text); }

void ReportNote(const std::wstring& text) { g_logNote.load()(text); }

int ReportMessage(const wchar_t* text, UINT style) { return g_showMessage.load()(text, style); }

// With the default starter the sink is null and Step does nothing, so a report made before
// InstallReporting shows nothing.
ProgressReport::ProgressReport(const wchar_t* text, uint64_t total, bool fresh)
    : sink_(g_startProgress.load()(text, total, fresh)) {}

ProgressReport::~ProgressReport() = default;

void ProgressReport::Step() {
    if (sink_) sink_->Step();
}
