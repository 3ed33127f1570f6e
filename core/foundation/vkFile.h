// Files, folders and memory-mapped files.
#pragma once

#include <cstdio>
#include <string>

// Opens a file as fopen does, with the path converted to UTF-8.
FILE* tOpenFile(const wchar_t* sPath, const wchar_t* sMode, bool bUnused = false);
