/*
 * Routes every shell launch through one replaceable function, held atomically so that a swap and a
 * concurrent call each see a whole pointer, either the old one or the new one.
 */
#include "services/runner/ShellCall.h"

#include <shellapi.h>

#include <atomic>

namespace {
std::atomic<ShellExecuteFunction> g_function{nullptr};
}

HINSTANCE CallShellExecute(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                           INT showCommand) {
    ShellExecuteFunction fn = g_function.load();
    if (!fn) fn = &::ShellExecuteW;
    return fn(hwnd, verb, file, parameters, directory, showCommand);
}

// Returning the previous function lets a test put it back.
ShellExecuteFunction SetShellExecuteFunction(ShellExecuteFunction fn) { return g_function.exchange(fn); }
