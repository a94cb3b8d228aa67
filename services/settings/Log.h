// Log: a store named "Log" (Log.ini in the settings folder) for notes of the running program,
// kept as key and value pairs in a section named after the program (its profile name; "ErrorLog"
// without an application object).
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "services/settings/Profile.h"

class Log : public Profile {
public:
    Log();

    using Profile::WriteDouble;
    using Profile::WriteInt;
    using Profile::WriteStr;
    // The same writes in this program's section.
    BOOL WriteStr(LPCWSTR key, LPCWSTR text);
    BOOL WriteInt(LPCWSTR key, int value);
    // The typed form and the "%g" form.
    BOOL WriteDouble(LPCWSTR key, double value);
    // Writes the text when flag is non-zero, else deletes the key.
    BOOL WriteStrIf(LPCWSTR key, LPCWSTR text, int flag);

    CString GetSection() const { return m_section; }

protected:
    CString m_section;
};

// The same writes through one process-wide Log each.
BOOL LogStr(LPCWSTR key, LPCWSTR text);
BOOL LogInt(LPCWSTR key, int value);
BOOL LogDouble(LPCWSTR key, double value);
BOOL LogStrIf(LPCWSTR key, LPCWSTR text, int flag);
