// XSLT steps through the outside program xsltproc, whose path is the
// external-tools table's entry "xsltproc": file to file, and text to text
// through private temporary files. The system does not transform XML
// itself.
#pragma once

#include <string>

// Runs the stylesheet from sInput to sOutput; true when xsltproc exited
// with code 0 (lines it wrote to its error output are shown as warnings).
bool tXSLTProcFile(const std::wstring& sInput, const std::wstring& sOutput, const std::wstring& sStylesheet);
// Runs the stylesheet over the text (handed over as UTF-8 with a byte-order
// mark) and replaces sOutput by the result, decoded as UTF-8. True only
// when xsltproc exited with code 0, wrote nothing to its error output and
// the result could be read; sOutput is untouched otherwise. The temporary
// files are always removed.
bool tXSLTProc(const std::wstring& sInput, std::wstring& sOutput, const std::wstring& sStylesheet);

// The address of the extensions download page named when a stylesheet is
// found but xsltproc is missing; the program sets it, empty by default.
void tSetExtensionsPageAddress(const std::wstring& sAddress);
std::wstring tGetExtensionsPageAddress();
