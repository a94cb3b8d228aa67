// CArray and the class library's typed arrays (CStringArray, CByteArray, ...), on std::vector.
#pragma once

#include <windows.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "classlib/CString.h"

template <class T, class ARG = const T&>
class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_v.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_v.empty(); }
    void SetSize(INT_PTR n, INT_PTR /*growBy*/ = -1) { m_v.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    void RemoveAll() { m_v.clear(); }
    void FreeExtra() { m_v.shrink_to_fit(); }

    const T& GetAt(INT_PTR i) const { return m_v.at(static_cast<size_t>(i)); }
    T& ElementAt(INT_PTR i) { return m_v.at(static_cast<size_t>(i)); }
    void SetAt(INT_PTR i, ARG x) { m_v.at(static_cast<size_t>(i)) = x; }
    // Grows the array when i lies past its end, as the class library does.
    void SetAtGrow(INT_PTR i, ARG x) {
        if (i < 0) return;
        if (static_cast<size_t>(i) >= m_v.size()) m_v.resize(static_cast<size_t>(i) + 1);
        m_v[static_cast<size_t>(i)] = x;
    }
    const T& operator[](INT_PTR i) const { return GetAt(i); }
    T& operator[](INT_PTR i) { return ElementAt(i); }
    T* GetData() { return m_v.data(); }
    const T* GetData() const { return m_v.data(); }

    INT_PTR Add(ARG x) {
        m_v.push_back(x);
        return GetSize() - 1;
    }
    // Moves x in; for element types that own something and so cannot be copied.
    INT_PTR Add(T&& x) requires(!std::is_same_v<ARG, T>) {
        m_v.push_back(std::move(x));
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& other) {
        INT_PTR at = GetSize();
        m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end());
        return at;
    }
    void Copy(const CArray& other) {
        if (this != &other) m_v = other.m_v;
    }
    void InsertAt(INT_PTR i, ARG x, INT_PTR count = 1) {
        if (i < 0 || count <= 0) return;
        if (static_cast<size_t>(i) > m_v.size()) m_v.resize(static_cast<size_t>(i));
        m_v.insert(m_v.begin() + i, static_cast<size_t>(count), x);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (i < 0 || count <= 0 || static_cast<size_t>(i) >= m_v.size()) return;
        size_t end = std::min(m_v.size(), static_cast<size_t>(i + count));
        m_v.erase(m_v.begin() + i, m_v.begin() + end);
    }

    std::vector<T>& vec() { return m_v; }
    const std::vector<T>& vec() const { return m_v; }
    typename std::vector<T>::iterator begin() { return m_v.begin(); }
    typename std::vector<T>::iterator end() { return m_v.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_v.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_v.end(); }

private:
    std::vector<T> m_v;
};

using CStringArray = CArray<CString, const CString&>;
using CByteArray = CArray<BYTE, BYTE>;
using CWordArray = CArray<WORD, WORD>;
using CDWordArray = CArray<DWORD, DWORD>;
using CUIntArray = CArray<UINT, UINT>;
using CPtrArray = CArray<void*, void*>;
