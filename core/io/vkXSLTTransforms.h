// The user's own XSLT post-processing of an exported XML file.
#pragma once

#include <string>

class tcDocument;

// Runs the user's XSLT stylesheets found beside the written file on it and
// writes their results.
void tOptionallyDoXSLTTransforms(tcDocument* pDoc, const std::wstring& sPath, const std::wstring& sUnused);
