#include "services/journal/ExtLists.h"

#include <exception>
#include <string>

#include "foundation/Escape.h"
#include "services/settings/ProfileINI.h"
#include "services/settings/SettingsFolder.h"

namespace {

const wchar_t kSection[] = L"DocIB";
// The lists are read on the shell's threads for every thumbnail; no real list of extensions
// comes near this many characters, and a damaged settings file costs no more.
const DWORD kListReadLimit = 64 * 1024;
const wchar_t kThumbnailHandler[] = L"{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";
const wchar_t kInfoTipHandler[] = L"{00021500-0000-0000-C000-000000000046}";

// The lists of the text and CSV kinds have always been stored with the CString escaper, the
// other kinds with the std::wstring one; readers and writers of a key keep to its pair.
enum class Pair { CStringPair, WStringPair };

CString Escaped(LPCWSTR text, Pair pair) {
    return pair == Pair::CStringPair ? EscapeText(text) : CString(EscapeTextWS(text));
}

CString Unescaped(LPCWSTR text, Pair pair) {
    return pair == Pair::CStringPair ? UnescapeText(text) : CString(UnescapeTextWS(text));
}

CString ReadList(LPCWSTR key, LPCWSTR def, Pair pair) {
    try {
        const CString escapedDefault = Escaped(def, pair);
        CString stored;
        {
            ProfileINI store(GetProductName());
            stored = store.ReadStrUpTo(kSection, key, escapedDefault, kListReadLimit);
        }
        return Unescaped(stored, pair);
    } catch (const std::exception&) {
        return CString(def);
    }
}

CString HandlerKey(LPCWSTR e, const wchar_t* handler) {
    return CString(L"Software\\Classes\\.") + e + L"\\ShellEx\\" + handler;
}

// A name that stays one key below Software\Classes and names an extension.
bool IsPlainExtension(LPCWSTR e) {
    if (!e || !*e) return false;
    const std::wstring s(e);
    // Dots alone name no extension: "." would make the key "..".
    return s.find_first_of(L"\\/:") == std::wstring::npos && s.find(L"..") == std::wstring::npos &&
           s.find_first_not_of(L'.') != std::wstring::npos;
}

}  // namespace

CString GetShellExtList() { return ReadList(L"File_ShellExt", L"tga\r\nstl\r\n", Pair::WStringPair); }

CString GetTextExtList() { return ReadList(L"File_Text_Ext", L"txt\r\nini\r\n", Pair::CStringPair); }

CString GetCsvExtList() { return ReadList(L"File_C_SV_Ext", L"csv\r\ntsv\r\nssv\r\n", Pair::CStringPair); }

void PutExtLists(const CString& shell, const CString& text, const CString& csv) {
    ProfileINI store(GetProductName());
    store.WriteStr(kSection, L"File_ShellExt", Escaped(shell, Pair::WStringPair));
    store.WriteStr(kSection, L"File_Text_Ext", Escaped(text, Pair::CStringPair));
    store.WriteStr(kSection, L"File_C_SV_Ext", Escaped(csv, Pair::CStringPair));
}

void PutShellExtList(const CString& shell) {
    ProfileINI store(GetProductName());
    store.WriteStr(kSection, L"File_ShellExt", Escaped(shell, Pair::WStringPair));
}

int ProbeExtensionHandlers(RollBackP& journal, LPCWSTR e) {
    try {
        RegAccess& reg = journal;
        const CString thumbnail = reg.GetStr(HKEY_CURRENT_USER, HandlerKey(e, kThumbnailHandler), L"", L"");
        const CString infoTip = reg.GetStr(HKEY_CURRENT_USER, HandlerKey(e, kInfoTipHandler), L"", L"");
        if (thumbnail == kParvelleClassId || infoTip == kParvelleClassId) return kHandlerOurs;
        if (!thumbnail.IsEmpty() || !infoTip.IsEmpty()) return kHandlerOther;
    } catch (const std::exception&) {
    }
    return kHandlerNone;
}

BOOL SetExtensionHandlers(RollBackP& journal, BOOL on, LPCWSTR e, CString* failure) {
    if (!IsPlainExtension(e)) return FALSE;
    try {
        RegAccess& reg = journal;
        const CString thumbnailKey = HandlerKey(e, kThumbnailHandler);
        const CString infoTipKey = HandlerKey(e, kInfoTipHandler);
        const CString thumbnail = reg.GetStr(HKEY_CURRENT_USER, thumbnailKey, L"", L"");
        // Only our own registration is ever cleared; the info-tip key alone never decides.
        if (!on && thumbnail != kParvelleClassId) return FALSE;
        const wchar_t* value = on ? kParvelleClassId : L"";
        const BOOL wroteThumbnail = reg.PutStr(HKEY_CURRENT_USER, thumbnailKey, L"", value);
        if (!wroteThumbnail && failure) *failure = reg.GetErrorText();
        const BOOL wroteInfoTip = reg.PutStr(HKEY_CURRENT_USER, infoTipKey, L"", value);
        if (!wroteInfoTip && failure && wroteThumbnail) *failure = reg.GetErrorText();
        return wroteThumbnail && wroteInfoTip;
    } catch (const std::exception&) {
        return FALSE;
    }
}
