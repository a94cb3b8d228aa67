// The address of the update server's download page and the local names derived from it. Host and
// path come from the product store, a file every local user can write, so the address is checked
// before anything is downloaded or opened.
#pragma once

#include <string>

// The scheme-less address "//host/path" from the settings' host and path: one trailing separator
// of the host and one leading separator of the path are dropped, separators are written as '/',
// runs of them collapse (the leading "//" stays) and a trailing one goes.
std::wstring MakeUpdateUrl(const std::wstring& server, const std::wstring& path);

// TRUE for "//" + host + optional ":" port (1 to 65535) + optional "/" path, where the host is
// letters, digits, '.' and '-' and the path holds no blank, quote, backslash or control character.
bool IsUpdateUrlSafe(const std::wstring& url);

// Every "https:" and "http:" removed; then "/" in front of a text that begins with a single '/',
// "//" in front of one that begins with no '/'.
std::wstring MakeSchemeRelative(const std::wstring& url);

// The relative path of an address's page copy below the page folder: the host and the path's
// elements as folders (dots in folder names written as '_'), the page file named by the last
// element when it has a known page extension, else "_.htm" (no extension) or "_.html". No
// element of the result is "..": a copy never lies outside the page folder.
std::wstring UrlToLocalPath(const std::wstring& url);

// pageFolder + "\" + UrlToLocalPath(url), separators normalised; the empty text when the result
// would not lie inside pageFolder, or when it holds a character that no file name can hold
// (< > : " | ? * or a control character).
std::wstring PageCopyPath(const std::wstring& pageFolder, const std::wstring& url);
