// Media types of files, by file-name extension, from a built-in table.
#pragma once

#include <string>

// The media type of an extension given without its dot, in any case;
// "application/unknown" for an empty or unknown one.
std::wstring tGetMIMETypeFromExtension(const std::wstring& sExtension);
// The media type of a file name or path by its extension (the text after
// the last dot of the last component; a name whose only dot comes first has
// none).
std::wstring tGetMIMEType(const std::wstring& sPath);
// Rebuilds the table; lookups build it on first use.
void tInitMIMETypeDatabase();
