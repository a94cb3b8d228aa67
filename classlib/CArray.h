// CArray and the class library's typed arrays (CStringArray, CByteArray, ...), on std::vector.
#pragma once

#include <windows.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "classlib/CString.h"

// Wraps a std::vector<T> with the class library's array calls. ARG is the parameter type for
// adding and setting: const T& by default, and the plain value for the small typed arrays. GetAt,
// ElementAt, SetAt and operator[] go through vector::at, so an index out of range throws
// std::out_of_range. SetAtGrow and InsertAt past the end instead grow the array and fill the gap
// with value-initialised elements. Negative sizes, indexes and counts are ignored, and SetSize
// treats them as 0. RemoveAt clips a count that runs past the end, and SetSize ignores growBy. Add
// answers the new element's index; its moving overload exists only when ARG differs from T.
template <class T, class ARG = const T&>
class CArray {
public:
    INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return v_.empty(); }
    void SetSize(INT_PTR n, INT_PTR /*growBy*/ = -1) { v_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
    void RemoveAll() { v_.clear(); }
    void FreeExtra() { v_.shrink_to_fit(); }

    const T& GetAt(INT_PTR i) const { return v_.at(static_cast<size_t>(i)); }
    T& ElementAt(INT_PTR i) { return v_.at(static_cast<size_t>(i)); }
    void SetAt(INT_PTR i, ARG x) { v_.at(static_cast<size_t>(i)) = x; }
    // Grows the array when i lies past its end, as the class library does.
    void SetAtGrow(INT_PTR i, ARG x) {
        if (i < 0) return;
        if (static_cast<size_t>(i) >= v_.size()) v_.resize(static_cast<size_t>(i) + 1);
        v_[static_cast<size_t>(i)] = x;
    }
    const T& operator[](INT_PTR i) const { return GetAt(i); }
    T& operator[](INT_PTR i) { return ElementAt(i); }
    T* GetData() { return v_.data(); }
    const T* GetData() const { return v_.data(); }

    INT_PTR Add(ARG x) {
        v_.push_back(x);
        return GetSize() - 1;
    }
    // Moves x in; for element types that own something and so cannot be copied.
    INT_PTR Add(T&& x) requires(!std::is_same_v<ARG, T>) {
        v_.push_back(std::move(x));
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& other) {
        INT_PTR at = GetSize();
        v_.insert(v_.end(), other.v_.begin(), other.v_.end());
        return at;
    }
    void Copy(const CArray& other) {
        if (this != &other) v_ = other.v_;
    }
    void InsertAt(INT_PTR i, ARG x, INT_PTR count = 1) {
        if (i < 0 || count <= 0) return;
        if (static_cast<size_t>(i) > v_.size()) v_.resize(static_cast<size_t>(i));
        v_.insert(v_.begin() + i, static_cast<size_t>(count), x);
    }
    void RemoveAt(INT_PTR i, INT_PTR count = 1) {
        if (i < 0 || count <= 0 || static_cast<size_t>(i) >= v_.size()) return;
        size_t end = std::min(v_.size(), static_cast<size_t>(i + count));
        v_.erase(v_.begin() + i, v_.begin() + end);
    }

    std::vector<T>& vec() { return v_; }
    const std::vector<T>& vec() const { return v_; }
    typename std::vector<T>::iterator begin() { return v_.begin(); }
    typename std::vector<T>::iterator end() { return v_.end(); }
    typename std::vector<T>::const_iterator begin() const { return v_.begin(); }
    typename std::vector<T>::const_iterator end() const { return v_.end(); }

private:
    std::vector<T> v_;
};

using CStringArray = CArray<CString, const CString&>;
using CByteArray = CArray<BYTE, BYTE>;
using CWordArray = CArray<WORD, WORD>;
using CDWordArray = CArray<DWORD, DWORD>;
using CUIntArray = CArray<UINT, UINT>;
using CPtrArray = CArray<void*, void*>;
