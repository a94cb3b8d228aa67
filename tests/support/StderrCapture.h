// What a piece of code writes to the C run time's standard error stream, as text with CR LF
// turned into LF.
#pragma once

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <functional>
#include <string>

#include "classlib/Handles.h"

inline std::string CaptureStderr(const std::function<void()>& run) {
    wchar_t dir[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, dir);
    wchar_t file[MAX_PATH + 1] = {};
    ::GetTempFileNameW(dir, L"err", 0, file);
    fflush(stderr);
    const int saved = _dup(_fileno(stderr));
    FilePtr sink(_wfopen(file, L"w+b"));
    if (!sink || saved < 0) {
        sink.reset();
        ::DeleteFileW(file);
        run();
        return "<stderr not captured>";
    }
    _dup2(_fileno(sink.get()), _fileno(stderr));
    run();
    fflush(stderr);
    _dup2(saved, _fileno(stderr));
    _close(saved);
    std::string text;
    fseek(sink.get(), 0, SEEK_SET);
    int c;
    while ((c = fgetc(sink.get())) != EOF)
        if (c != '\r') text.push_back(static_cast<char>(c));
    sink.reset();
    ::DeleteFileW(file);
    return text;
}
