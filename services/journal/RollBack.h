// RollBackP: a settings store and a registry accessor in one object that remembers, for every
// value it writes, what the value was before its first write. The owner writes freely and then
// either commits (the changes stay) or lets the object die uncommitted, which puts back every old
// value and deletes every value that did not exist before.
//
// Integers (store integers, REG_DWORD values) and texts (store texts, REG_SZ values) are kept in
// two journals. Besides the values as the store and the registry read them, every record holds
// the value exactly as it was (registry: type and bytes; INI file: its text, or that the key was
// missing), and that is what an undo puts back: an empty text, a REG_EXPAND_SZ or a value written
// under another type comes back as it was instead of being deleted or rewritten as the type the
// journal happened to write.
#pragma once

#include <windows.h>

#include <vector>

#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "services/settings/Profile.h"
#include "services/registry/RegAccess.h"

// A value as it was before the journal first wrote it.
struct RollBackPrior {
    bool captured = false;   // the fields below describe the value
    bool existed = false;    // false: the value (or INI key) was missing
    bool inIniFile = false;  // a store value kept in an INI file: `bytes` holds its UTF-16 text
    DWORD type = REG_NONE;   // registry type of a registry value
    std::vector<BYTE> bytes;
};

// One journal record. An empty record (a search that found nothing) has empty texts, root 0,
// both existed flags 0 and both integers -1.
class RollBack1 {
public:
    RollBack1() = default;
    // root: the registry root of a registry record, null for a record of the settings store.
    RollBack1(HKEY root, LPCWSTR section, LPCWSTR key, int oldInt, LPCWSTR oldStr);
    virtual ~RollBack1() = default;
    RollBack1(const RollBack1&) = default;
    RollBack1& operator=(const RollBack1&) = default;

    virtual BOOL SetNewInt(int value);
    virtual BOOL SetNewStr(LPCWSTR text);
    virtual BOOL SetIntExisted(int existed);
    virtual BOOL SetStrExisted(int existed);
    virtual HKEY GetRoot();
    virtual CString GetSection();
    virtual CString GetKey();
    virtual int GetOldInt();
    virtual CString GetOldStr();
    virtual int GetNewInt();
    virtual CString GetNewStr();
    virtual int GetIntExisted();
    virtual int GetStrExisted();

    void SetPrior(const RollBackPrior& prior) { m_prior = prior; }
    const RollBackPrior& GetPrior() const { return m_prior; }

private:
    HKEY m_root = nullptr;
    CString m_section;  // store section, or registry subkey path
    CString m_key;      // store key, or registry value name
    int m_intExisted = 0;
    int m_oldInt = -1;
    int m_textExisted = 0;
    CString m_oldText;
    int m_newInt = -1;
    CString m_newText;
    RollBackPrior m_prior;
};

using RollBackJournal = CArray<RollBack1, const RollBack1&>;

class RollBackP : public Profile, public RegAccess {
public:
    // name: the store part's name (Profile); the empty text is the program's own store.
    explicit RollBackP(LPCWSTR name = nullptr);
    // Undoes whatever was not committed.
    ~RollBackP() override;
    RollBackP(const RollBackP&) = delete;
    RollBackP& operator=(const RollBackP&) = delete;

    // Both bases read and write texts under the same names; each keeps its own meaning.
    using Profile::GetStr;
    using Profile::PutStr;
    using RegAccess::GetStr;

    // ---- journalled writes (the typed writes of both bases reach these) ----
    BOOL WriteInt(LPCWSTR section, LPCWSTR key, int value) override;
    BOOL WriteStr(LPCWSTR section, LPCWSTR key, LPCWSTR text) override;
    BOOL PutDword(HKEY root, LPCWSTR subkey, LPCWSTR name, DWORD value) override;
    // A null text deletes the value.
    BOOL PutStr(HKEY root, LPCWSTR subkey, LPCWSTR name, LPCWSTR text) override;

    // Puts every journalled value back as it was before its first write (integers first, then
    // texts, each in the order of their first writes) and empties both journals. TRUE.
    virtual BOOL Undo();
    // Empties both journals; the written values stay. TRUE.
    virtual BOOL Commit();
    // One block per record: section TAB key TAB [old integer] TAB "→" TAB current value CR LF,
    // and one more CR LF after the last.
    virtual CString DumpIntJournal();
    // section TAB key CR LF, [TAB old text CR LF,] TAB "→" TAB current text CR LF CR LF.
    virtual CString DumpStrJournal();
    // A copy of the first record of (root, subkey, name), compared exactly; else the empty record.
    virtual RollBack1 FindRecord(RollBackJournal& journal, HKEY root, LPCWSTR subkey, LPCWSTR name);
    // The same for the settings store's own records (root null): a registry record never stands
    // for a store value, whatever its names.
    virtual RollBack1 FindProfileRecord(RollBackJournal& journal, LPCWSTR section, LPCWSTR key);

protected:
    RollBackJournal m_intJournal;   // store integers and REG_DWORD values
    RollBackJournal m_textJournal;  // store texts and REG_SZ values

private:
    // The exact earlier state of a value: copied from an earlier record of the same value in
    // either journal (so that every record of one value restores the same state), else read now.
    RollBackPrior PriorOf(HKEY root, LPCWSTR section, LPCWSTR key);
    RollBackPrior CaptureStoreValue(LPCWSTR section, LPCWSTR key);
    void Restore(RollBack1& record, bool integer);
    void RestoreStoreValue(RollBack1& record);
};
