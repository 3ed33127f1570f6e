// A small document with a schema of several levels, references and
// entries, read from the XML file the tests use, for the targets that work
// on an open document.
#pragma once

#include "vkFuzzSupport.h"

#include "importers/ImportXML.h"

namespace qfuzz
{
inline void LoadBaseDoc(tcDocument& doc)
{
    CXMLImporter imp;
    const std::wstring sPath = wxString::FromUTF8(QUARN_FUZZ_DATA_DIR "/xmlexport_ids.xml").ToStdWstring();
    if (Load(imp, doc, sPath) != 0 || !doc.GetDictionary() || doc.GetDictionary()->GetNumSections() < 1)
    {
        std::fprintf(stderr, "cannot load %s\n", QUARN_FUZZ_DATA_DIR "/xmlexport_ids.xml");
        std::abort();
    }
}
}
