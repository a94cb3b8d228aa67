// Starting programs, documents and URLs through the shell, and the command processor's help:
// S_Exec starts one thing and tells the user in an English box when the shell refuses;
// FindProgramPath finds a bare program name in the usual program folders; GetWhich asks the
// System folder's where.exe for a command's path; RunCommandLine runs a command line hidden from
// a batch file of the work folder.
#pragma once

#include <windows.h>

#include <string>

class S_Exec {
public:
    // The owner is the calling thread's main window (none without one); shown normally; no verb,
    // file or parameters.
    S_Exec();
    ~S_Exec() = default;
    S_Exec(const S_Exec&) = delete;
    S_Exec& operator=(const S_Exec&) = delete;

    virtual BOOL SetShow(int show);
    // Null or empty is the shell's default verb.
    virtual BOOL SetVerb(const wchar_t* verb);
    // An existing file or folder is kept as it is, anything else goes through FindProgramPath.
    virtual BOOL SetFile(const wchar_t* file);
    virtual BOOL SetParams(const wchar_t* params);
    // TRUE when the shell started the operation; else the error box (logged; answered without a
    // user when the thread has no main window) and FALSE. Without a file the parameters are
    // what the shell opens. The shell is called through CallShellExecute, which tests replace.
    virtual BOOL Execute();
    // explorer.exe with the parameters.
    virtual BOOL Explore(const wchar_t* params);

    // The box text for a shell result of 32 or less.
    static std::wstring ErrorText(INT_PTR result, const std::wstring& verb, const std::wstring& file,
                                  const std::wstring& params);

private:
    HWND m_owner = nullptr;
    int m_show = SW_SHOWNORMAL;
    bool m_hasVerb = false;
    bool m_hasFile = false;
    bool m_hasParams = false;
    std::wstring m_verb;
    std::wstring m_file;
    std::wstring m_params;
};

// A bare program name (no folder part, no scheme, no drive) found as it is in the current
// folder, in the Program Files folders, or, for an ".exe", in the Windows and System folders.
// Anything else, and a name found nowhere, comes back unchanged.
std::wstring FindProgramPath(const std::wstring& name);

// The full path of a command as the System folder's where.exe reports it; the empty text when
// it finds none, when it has not ended within 10 seconds, or when the name holds a double quote
// or a line break (logged; where.exe is not started). A name with a folder part that exists is
// its own answer. where.exe is started directly, its output going to an answer file of the dated
// work folder that is read once it has ended.
std::wstring GetWhich(const std::wstring& name);

// Writes the line into its batch file (every '%' doubled, in the OEM code page, in which the
// command processor reads it; a character that code page lacks becomes '_') and starts the file
// hidden; nothing waits for it. FALSE, with no file written and one line logged, for a line
// holding CR, LF or an argument that QuoteArgument refused; FALSE too when the file cannot be
// written or started.
BOOL RunCommandLine(const std::wstring& line);
// The batch file of a command line: the dated "cmd_bat" work folder, then the line's first 50
// characters (49 where the 50th would split a surrogate pair) with every character a file name
// cannot hold (and '%') made '_', then ".bat".
std::wstring BatchFilePath(const std::wstring& line);
// The text between double quotes when it holds a blank, TAB, ',' or one of the command
// processor's characters & | < > ^ ( ) % and is not quoted already. A text that no quoting keeps
// one argument (a double quote inside it, CR or LF) comes back with a NUL in front, which no
// command line may hold: RunCommandLine refuses a line built with it.
std::wstring QuoteArgument(const std::wstring& text);
// At least two characters, the first and the last a double quote (the command processor does not
// take single quotes for quoting).
BOOL IsQuoted(const std::wstring& text);
