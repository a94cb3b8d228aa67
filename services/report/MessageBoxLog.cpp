/*
 * Decides a message box's answer, shows the box when the thread can, and logs a fixed-width record
 * of style and answer. MessageBoxLog takes the default answer from MessageBoxDefaultAnswer first,
 * replaces it with the user's choice when a box was shown, and passes MessageBoxRecord's text to
 * LogMessage.
 */
#include "services/report/MessageBoxLog.h"

#include "classlib/AppCore.h"
#include "services/report/DbgDump.h"

int MessageBoxDefaultAnswer(UINT style) {
    UINT buttons = style & 0x0F;
    UINT def = style & 0xF00;
    // Only the second and third default buttons pick columns 1 and 2; no default-button bits, or
    // any other value, pick column 0. For example, MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x103, which
    // gives row 3, column 1 and IDNO.
    int column = def == 0x100 ? 1 : def == 0x200 ? 2 : 0;
    // Rows with only two buttons repeat the first answer in the third column, so a third default
    // button that does not exist answers as the first.
    static const int kAnswers[6][3] = {
        {IDOK, IDOK, IDOK},            // MB_OK
        {IDOK, IDCANCEL, IDOK},        // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},  // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},       // MB_YESNOCANCEL
        {IDYES, IDNO, IDYES},          // MB_YESNO
        {IDRETRY, IDCANCEL, IDRETRY},  // MB_RETRYCANCEL
    };
    // Button sets beyond the six rows answer IDOK.
    if (buttons > 5) return IDOK;
    return kAnswers[buttons][column];
}

std::wstring MessageBoxRecord(UINT style, int answer, const wchar_t* text) {
    std::wstring r;
    switch (style & 0xF0) {
        case 0x10:
            r += L"Stop ";
            break;
        case 0x20:
            r += L"(?)  ";
            break;
        case 0x30:
            r += L"(!)  ";
            break;
        case 0x40:
            r += L"(i)  ";
            break;
        default:
            r += L"---- ";
            break;
    }
    switch (style & 0x0F) {
        case 0:
            r += L"OK              ";
            break;
        case 1:
            r += L"OK Cancel       ";
            break;
        case 2:
            r += L"AbortRetryInore ";
            break;
        case 3:
            r += L"Yes No Cancel   ";
            break;
        case 4:
            r += L"Yes No          ";
            break;
        case 5:
            r += L"Retry Cancel    ";
            break;
        default:
            r += std::wstring(16, L' ');
            break;
    }
    switch (style & 0xF00) {
        case 0x000:
            r += L"Button1  ";
            break;
        case 0x100:
            r += L"Button2  ";
            break;
        case 0x200:
            r += L"Button3  ";
            break;
        default:
            // Default-button bits other than the first three, such as 0x300, land here.
            r += L"Non  (1) ";
            break;
    }
    switch (answer) {
        case IDOK:
            r += L"[OK]    ";
            break;
        case IDCANCEL:
            r += L"[CANCEL]";
            break;
        case IDABORT:
            r += L"[Abort] ";
            break;
        case IDRETRY:
            r += L"[Retry] ";
            break;
        case IDIGNORE:
            r += L"[Innore]";
            break;
        case IDYES:
            r += L"[Yes]   ";
            break;
        case IDNO:
            r += L"[No]    ";
            break;
        default:
            r += L"Bug...  ";
            break;
    }
    // The TAB ends the answer field; the log turns the line breaks into TABs as well, so the
    // record stays on one line.
    r += L"\t\r\n";
    r += text ? text : L"";
    r += L"\r\n";
    return r;
}

int MessageBoxLog(const wchar_t* text, UINT style, UINT helpContextId) {
    int answer = MessageBoxDefaultAnswer(style);
    CWinThread* thread = AfxGetThread();
    if (thread && thread->GetMainWnd()) {
        // A box that could not be shown gives no answer of the user's; the default stands.
        int chosen = AfxMessageBox(text ? text : L"", style, helpContextId);
        // AfxMessageBox gives 0 when the box could not be created.
        if (chosen != 0) answer = chosen;
    }
    // LogMessage writes nothing when this code runs inside a DLL, and its result is not checked.
    LogMessage(MessageBoxRecord(style, answer, text).c_str());
    return answer;
}
