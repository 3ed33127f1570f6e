// The user's own XSLT post-processing of an exported XML file.
#pragma once

#include <string>

class tcDocument;

// After an XML export: when the stylesheet folder (sFolder, or the exported
// file's folder when empty) holds "<current style set>.xslt", runs it over
// the exported file into "<file>_transformed.xml", then "<name>(2).xslt",
// "<name>(3).xslt" ... while they exist, each over the previous output into
// that output's name plus "_transformed.xml". The exported file is never
// changed; the chain stops at the first failed step.
void tOptionallyDoXSLTTransforms(tcDocument* pDoc, const std::wstring& sPath, const std::wstring& sFolder);
