/*
 * Keeps a journal of writes to the settings store and the registry so that they can be taken back.
 * WriteInt, WriteStr, PutDword and PutStr each look for a record of the value in their journal. If
 * none is found, they add one holding the old value from the base getter and the exact earlier
 * state from PriorOf, and then hand the write to the base class. Undo walks the integer journal
 * and then the text journal through Restore or RestoreStoreValue, and then empties both. The
 * destructor calls Undo, so an owner must call Commit before destruction to keep its changes.
 */
#include "services/journal/RollBack.h"

#include <exception>
#include <initializer_list>
#include <string>

#include "classlib/Handles.h"
#include "services/settings/ProfileCache.h"
#include "services/settings/ProfileINI.h"

namespace {

// The TRUE argument makes this an ordinal comparison that ignores case, so "Name" and "NAME"
// match. The CString == used in FindRecord does not treat them as equal.
bool SameText(const CString& a, const CString& b) {
    return CompareStringOrdinal(a, a.GetLength(), b, b.GetLength(), TRUE) == CSTR_EQUAL;
}

// The value as the registry holds it. A value that cannot be read at all counts as missing.
RollBackPrior ReadRegistryValue(HKEY root, LPCWSTR subkey, LPCWSTR name) {
    // The state counts as captured even when the key cannot be opened; existed then stays false,
    // so an undo deletes the value.
    RollBackPrior prior;
    prior.captured = true;
    UniqueRegKey key;
    // A null subkey becomes the empty path, which opens the root itself.
    if (RegOpenKeyExW(root, subkey ? subkey : L"", 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return prior;
    prior.existed = ReadRegValue(key.get(), name, 0, prior.type, prior.bytes);
    return prior;
}

BOOL WriteRegistryValue(HKEY root, LPCWSTR subkey, LPCWSTR name, const RollBackPrior& prior) {
    UniqueRegKey key;
    if (RegCreateKeyExW(root, subkey ? subkey : L"", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return FALSE;
    // The exact type and bytes are written back, so a REG_EXPAND_SZ or any other type returns
    // unchanged; no bytes are written as zero-length data.
    return RegSetValueExW(key.get(), name, 0, prior.type, prior.bytes.empty() ? nullptr : prior.bytes.data(),
                          static_cast<DWORD>(prior.bytes.size())) == ERROR_SUCCESS;
}

// The key as the INI file holds it; a value too long to read whole is not captured.
RollBackPrior ReadIniFileKey(LPCWSTR file, LPCWSTR section, LPCWSTR key) {
    RollBackPrior prior;
    prior.inIniFile = true;
    std::wstring text;
    const IniKeyRead read = ReadIniKey(file, section, key, text);
    // A TooLong read leaves the state uncaptured, so RestoreStoreValue falls back on the record's
    // old integer or text. A missing key counts as captured with existed false, which makes the
    // undo delete it.
    prior.captured = read != IniKeyRead::TooLong;
    if (read != IniKeyRead::Present) return prior;
    prior.existed = true;
    prior.type = REG_SZ;
    const BYTE* p = reinterpret_cast<const BYTE*>(text.data());
    // The text is stored without a terminator, two bytes per character: "ab" becomes 4 bytes, and
    // PriorText divides by sizeof(wchar_t) to get 2 characters back.
    prior.bytes.assign(p, p + text.size() * sizeof(wchar_t));
    return prior;
}

std::wstring PriorText(const RollBackPrior& prior) {
    return std::wstring(reinterpret_cast<const wchar_t*>(prior.bytes.data()),
                        prior.bytes.size() / sizeof(wchar_t));
}

// Shows a value read as DWORD without a sign: -1 prints as 4294967295.
CString UnsignedText(int value) { return CString(std::to_wstring(static_cast<unsigned int>(value))); }

const wchar_t kArrow[] = L"\t\u2192\t";

}  // namespace

// ---- RollBack1 -----------------------------------------------------------------------------

RollBack1::RollBack1(HKEY root, LPCWSTR section, LPCWSTR key, int oldInt, LPCWSTR oldStr)
    : m_root(root), m_section(section), m_key(key), m_oldInt(oldInt), m_oldText(oldStr) {}

BOOL RollBack1::SetNewInt(int value) {
    m_newInt = value;
    return TRUE;
}

BOOL RollBack1::SetNewStr(LPCWSTR text) {
    m_newText = text;
    return TRUE;
}

BOOL RollBack1::SetIntExisted(int existed) {
    m_intExisted = existed;
    return TRUE;
}

BOOL RollBack1::SetStrExisted(int existed) {
    m_textExisted = existed;
    return TRUE;
}

HKEY RollBack1::GetRoot() { return m_root; }
CString RollBack1::GetSection() { return m_section; }
CString RollBack1::GetKey() { return m_key; }
int RollBack1::GetOldInt() { return m_oldInt; }
CString RollBack1::GetOldStr() { return m_oldText; }
int RollBack1::GetNewInt() { return m_newInt; }
CString RollBack1::GetNewStr() { return m_newText; }
int RollBack1::GetIntExisted() { return m_intExisted; }
int RollBack1::GetStrExisted() { return m_textExisted; }

// ---- RollBackP -----------------------------------------------------------------------------

RollBackP::RollBackP(LPCWSTR name) : Profile(name) {}

// Nothing committed by this point is put back here.
RollBackP::~RollBackP() { Undo(); }

// Returns a copy, so changing it leaves the journal untouched. Callers test GetSection().IsEmpty()
// to tell that nothing was found.
RollBack1 RollBackP::FindRecord(RollBackJournal& journal, HKEY root, LPCWSTR subkey, LPCWSTR name) {
    const CString s(subkey), k(name);
    for (RollBack1& r : journal)
        if (r.GetRoot() == root && r.GetSection() == s && r.GetKey() == k) return r;
    return RollBack1();
}

RollBack1 RollBackP::FindProfileRecord(RollBackJournal& journal, LPCWSTR section, LPCWSTR key) {
    return FindRecord(journal, nullptr, section, key);
}

RollBackPrior RollBackP::PriorOf(HKEY root, LPCWSTR section, LPCWSTR key) {
    // The registry and INI files ignore case, so "Name" and "NAME" are one value: whichever record
    // of it comes first knows what it held before the journal touched it.
    const CString s(section), k(key);
    // The integer journal is searched first. A record whose state was never captured is skipped,
    // so the search goes on to a later record or to a fresh read.
    for (RollBackJournal* journal : {&m_intJournal, &m_textJournal})
        for (RollBack1& r : *journal)
            if (r.GetRoot() == root && r.GetPrior().captured && SameText(r.GetSection(), s) &&
                SameText(r.GetKey(), k))
                return r.GetPrior();
    return root ? ReadRegistryValue(root, section, key) : CaptureStoreValue(section, key);
}

RollBackPrior RollBackP::CaptureStoreValue(LPCWSTR section, LPCWSTR key) {
    // Past the value cache: only the file or the registry knows whether the key is there.
    if (UsesRegistry()) return ReadRegistryValue(HKEY_CURRENT_USER, RegistryPath(section), key);
    return ReadIniFileKey(m_storeName, section, key);
}

BOOL RollBackP::WriteInt(LPCWSTR section, LPCWSTR key, int value) {
    // Refused before it is journalled: an undo must not touch what was never written.
    if (!IsStorableSetting(section, key, nullptr)) return FALSE;
    // Only the first write of a value is recorded: writing 1 and then 2 leaves one record, whose
    // old value is the one before 1. A write with a null section or key goes through without a
    // record.
    if (section && key && FindProfileRecord(m_intJournal, section, key).GetSection().IsEmpty()) {
        try {
            // The new value serves as the default, so a missing key reads as the value being
            // written. Whether it existed is taken from the captured state instead.
            const int old = Profile::GetInt(section, key, value);
            RollBack1 record(nullptr, section, key, old, L"");
            record.SetNewInt(value);
            record.SetPrior(PriorOf(nullptr, section, key));
            record.SetIntExisted(record.GetPrior().existed ? 1 : 0);
            m_intJournal.Add(record);
        } catch (const std::exception&) {
            // A write that could not be recorded could not be taken back either.
            return FALSE;
        }
    }
    return Profile::WriteInt(section, key, value);
}

BOOL RollBackP::WriteStr(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
    if (!IsStorableSetting(section, key, text)) return FALSE;
    if (section && key && FindProfileRecord(m_textJournal, section, key).GetSection().IsEmpty()) {
        try {
            RollBack1 record(nullptr, section, key, 0, Profile::GetStr(section, key, L""));
            record.SetNewInt(0);
            record.SetNewStr(text);
            record.SetPrior(PriorOf(nullptr, section, key));
            record.SetStrExisted(record.GetPrior().existed ? 1 : 0);
            m_textJournal.Add(record);
        } catch (const std::exception&) {
            return FALSE;
        }
    }
    return Profile::WriteStr(section, key, text);
}

BOOL RollBackP::PutDword(HKEY root, LPCWSTR subkey, LPCWSTR name, DWORD value) {
    // Registry writes skip the store's check and are journalled whatever their path.
    if (FindRecord(m_intJournal, root, subkey, name).GetSection().IsEmpty()) {
        try {
            // The DWORD is kept as an int, so 0xFFFFFFFF is stored as -1 and returns as the same
            // bits when it is cast back.
            const DWORD old = RegAccess::GetDword(root, subkey, name, value);
            RollBack1 record(root, subkey, name, static_cast<int>(old), L"");
            record.SetNewInt(static_cast<int>(value));
            record.SetPrior(PriorOf(root, subkey, name));
            record.SetIntExisted(record.GetPrior().existed ? 1 : 0);
            m_intJournal.Add(record);
        } catch (const std::exception&) {
            return FALSE;
        }
    }
    return RegAccess::PutDword(root, subkey, name, value);
}

BOOL RollBackP::PutStr(HKEY root, LPCWSTR subkey, LPCWSTR name, LPCWSTR text) {
    if (FindRecord(m_textJournal, root, subkey, name).GetSection().IsEmpty()) {
        try {
            RollBack1 record(root, subkey, name, 0, RegAccess::GetStr(root, subkey, name, L""));
            record.SetNewInt(0);
            record.SetNewStr(text);
            record.SetPrior(PriorOf(root, subkey, name));
            record.SetStrExisted(record.GetPrior().existed ? 1 : 0);
            m_textJournal.Add(record);
        } catch (const std::exception&) {
            return FALSE;
        }
    }
    return RegAccess::PutStr(root, subkey, name, text);
}

void RollBackP::Restore(RollBack1& record, bool integer) {
    const HKEY root = record.GetRoot();
    const CString section = record.GetSection();
    const CString key = record.GetKey();
    const RollBackPrior& prior = record.GetPrior();
    // A null root marks a record of the settings store, whose state may lie in an INI file or
    // under HKCU.
    if (!root) {
        RestoreStoreValue(record);
        return;
    }
    if (prior.captured) {
        if (prior.existed)
            WriteRegistryValue(root, section, key, prior);
        else
            RegAccess::PutStr(root, section, key, nullptr);
        return;
    }
    // A record made elsewhere, without the exact earlier state.
    if (integer && record.GetIntExisted())
        RegAccess::PutDword(root, section, key, static_cast<DWORD>(record.GetOldInt()));
    else if (!integer && record.GetStrExisted())
        RegAccess::PutStr(root, section, key, record.GetOldStr());
    else
        RegAccess::PutStr(root, section, key, nullptr);
}

void RollBackP::RestoreStoreValue(RollBack1& record) {
    const CString section = record.GetSection();
    const CString key = record.GetKey();
    const RollBackPrior& prior = record.GetPrior();
    // An uncaptured store record tries the old integer first and then the old text; if neither
    // existed, the key is deleted.
    if (!prior.captured) {
        if (record.GetIntExisted())
            Profile::WriteInt(section, key, record.GetOldInt());
        else if (record.GetStrExisted())
            Profile::WriteStr(section, key, record.GetOldStr());
        else
            Profile::WriteStr(section, key, nullptr);
        return;
    }
    if (!prior.existed)
        Profile::WriteStr(section, key, nullptr);
    else if (prior.inIniFile)
        Profile::WriteStr(section, key, PriorText(prior).c_str());
    else
        WriteRegistryValue(HKEY_CURRENT_USER, RegistryPath(section), key, prior);
    // The cache may still hold what the journal wrote, as an integer or as a text.
    ProfileCache::Forget(GetFileName(), section, key);
}

BOOL RollBackP::Undo() {
    try {
        // Integers are restored before texts. A value that has records in both journals carries
        // the same captured state in each, because PriorOf copies it, so both restores agree.
        for (RollBack1& record : m_intJournal) Restore(record, true);
        for (RollBack1& record : m_textJournal) Restore(record, false);
    } catch (const std::exception&) {
    }
    // The journals are emptied even after an exception. Otherwise the destructor's Undo would
    // replay records that were already restored.
    m_intJournal.RemoveAll();
    m_textJournal.RemoveAll();
    return TRUE;
}

BOOL RollBackP::Commit() {
    m_intJournal.RemoveAll();
    m_textJournal.RemoveAll();
    return TRUE;
}

CString RollBackP::DumpIntJournal() {
    CString out;
    try {
        RegAccess reg;
        for (RollBack1& r : m_intJournal) {
            int now;
            // The current value is read with the written value as default, so a value deleted
            // since then shows what the journal wrote.
            if (r.GetRoot())
                now = static_cast<int>(
                    reg.GetDword(r.GetRoot(), r.GetSection(), r.GetKey(), static_cast<DWORD>(r.GetNewInt())));
            else
                now = ReadInt(r.GetSection(), r.GetKey(), r.GetNewInt());
            out += r.GetSection() + L"\t" + r.GetKey() + L"\t";
            // The old integer appears only when the value existed; otherwise the field between the
            // tabs stays empty.
            if (r.GetIntExisted()) out += CString(std::to_wstring(r.GetOldInt()));
            out += kArrow + UnsignedText(now) + L"\r\n";
        }
        out += L"\r\n";
    } catch (const std::exception&) {
    }
    return out;
}

CString RollBackP::DumpStrJournal() {
    CString out;
    try {
        RegAccess reg;
        for (RollBack1& r : m_textJournal) {
            const CString now = r.GetRoot()
                                    ? reg.GetStr(r.GetRoot(), r.GetSection(), r.GetKey(), r.GetNewStr())
                                    : ReadStr(r.GetSection(), r.GetKey(), r.GetNewStr());
            out += r.GetSection() + L"\t" + r.GetKey() + L"\r\n";
            // The old-text line appears only when the text existed before the first write.
            if (r.GetStrExisted()) out += L"\t" + r.GetOldStr() + L"\r\n";
            out += kArrow + now + L"\r\n\r\n";
        }
    } catch (const std::exception&) {
    }
    return out;
}
