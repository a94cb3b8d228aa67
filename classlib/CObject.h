// The class library's root object and its run-time class record. The record carries the class
// name that window-rectangle keys are built from and lets IsKindOf walk a class's bases.
#pragma once

#include <windows.h>

struct CRuntimeClass {
    LPCSTR m_lpszClassName;  // the class's own name, as written in its declaration
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;  // null for the root

    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class CObject;

// RUNTIME_CLASS(name) is the record of a class; DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC give a class
// derived from CObject its own record (its GetRuntimeClass then answers with its own name).
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
#define DECLARE_DYNAMIC(class_name)               \
public:                                           \
    static const CRuntimeClass class##class_name; \
    const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                    \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), \
                                                         RUNTIME_CLASS(base_class_name)}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};
