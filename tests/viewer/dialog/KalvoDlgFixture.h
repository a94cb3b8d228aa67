// The viewer's main dialog, opened for real (modeless, so that its own OnInitDialog runs) with a
// scratch settings folder, a scratch folder of documents and its own list file, the update check
// pointed at a port where nothing answers, and the shell replaced by a recorder.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/Handles.h"
#include "foundation/Paths.h"
#include "services/runner/ShellCall.h"
#include "services/settings/ProfileINI.h"
#include "tests/support/DialogKit.h"
#include "tests/support/IniTestSupport.h"
#include "tests/support/ScratchDir.h"
#include "viewer/dialog/KalvoDlg.h"
#include "viewer/list/ListFile.h"

namespace kalvotest {

struct ShellCall {
    std::wstring file;
    std::wstring params;
};

inline std::vector<ShellCall>& ShellCalls() {
    static std::vector<ShellCall> calls;
    return calls;
}

inline HINSTANCE WINAPI RecordShell(HWND, LPCWSTR, LPCWSTR file, LPCWSTR params, LPCWSTR, INT) {
    ShellCalls().push_back({file ? file : L"", params ? params : L""});
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}

inline std::vector<std::wstring> Lines(const CStringArray& a) {
    std::vector<std::wstring> v;
    for (const CString& s : a) v.push_back(s.str());
    return v;
}

// The list file's entries as the viewer reads them.
inline std::vector<std::wstring> ListFileLines() {
    CStringArray lines;
    ReadDocumentList(CString(GetSideFilePath()), lines);
    return Lines(lines);
}

inline void WriteListFile(const std::vector<std::wstring>& paths) {
    CStringArray a;
    for (const auto& p : paths) a.Add(CString(p));
    WriteDocumentList(CString(GetSideFilePath()), a);
}

class KalvoDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!dialogkit::CanShowWindows()) GTEST_SKIP() << "no display for windows";
        m_savedList = ScratchDir::Read(GetSideFilePath());
        UseIniProfileName();
        m_previousShell = SetShellExecuteFunction(&RecordShell);
        ShellCalls().clear();
    }
    void TearDown() override {
        Close();
        SetShellExecuteFunction(m_previousShell);
        if (!m_savedList.empty() && !(m_savedList.size() == 2 && m_savedList[0] == 0xDE))
            ScratchDir::Write(GetSideFilePath(), m_savedList);
        else
            ScratchDir::Write(GetSideFilePath(), std::vector<BYTE>());
    }

    // Writes the list file and opens the dialog on it.
    void Open(const std::vector<std::wstring>& paths) {
        Close();
        WriteListFile(paths);
        m_dlg = std::make_unique<CKalvoDlg>();
        m_app.m_pMainWnd = m_dlg.get();
        ASSERT_TRUE(m_dlg->Create(CKalvoDlg::IDD));
        dialogkit::PumpUntilIdle();
    }
    void Close() {
        m_app.m_pMainWnd = nullptr;
        m_dlg.reset();
        dialogkit::PumpUntilIdle(500);
    }
    HWND Dlg() const { return m_dlg ? m_dlg->m_hWnd : nullptr; }
    bool RegisterEnabled() const {
        return ::IsWindowEnabled(::GetDlgItem(Dlg(), IDC_KALVO_REGISTER)) != FALSE;
    }
    void Select(int index) { ASSERT_TRUE(dialogkit::SelectListItem(Dlg(), IDC_KALVO_LIST, index)); }
    // A command as the button sends it, whether the button is enabled or not.
    void Command(int id) {
        ::SendMessageW(Dlg(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(Dlg(), id)));
        dialogkit::PumpUntilIdle();
    }
    std::wstring Doc(const std::wstring& name, const std::string& content = "text\r\n") {
        const std::wstring p = m_docs / name;
        ScratchDir::Write(p, content);
        return p;
    }

    // One settings folder for the whole test program (put back when it ends): the stores keep
    // what they found in it.
    static initest::SettingsFolderOverride& Settings() {
        static initest::SettingsFolderOverride settings(L"kalvo_settings");
        static const bool pointed = [] {
            // Nothing listens on port 1 of this machine: the start-up check ends at once.
            return WritePrivateProfileStringW(L"Quom_update", L"server_name", L"127.0.0.1:1",
                                              (settings / L"Velmora.ini").c_str()) != FALSE;
        }();
        (void)pointed;
        return settings;
    }

    CWinApp m_app{L"KalvoDlgTest"};
    initest::SettingsFolderOverride& m_settings = Settings();
    ScratchDir m_docs{L"kalvo docs"};
    std::unique_ptr<CKalvoDlg> m_dlg;
    std::vector<BYTE> m_savedList;
    ShellExecuteFunction m_previousShell = nullptr;
};

}  // namespace kalvotest
