// Helpers shared by the IO tests: paths and texts across the UTF-8 edge,
// text nodes, and a native save of a whole document.
#pragma once

#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"
#include "model/vkTextNode.h"

#include <wx/string.h>

#include <string>

namespace qio
{
inline std::wstring W(const std::string& s) { return wxString::FromUTF8(s).ToStdWstring(); }
inline std::string Narrow(const std::wstring& s) { return wxString(s).utf8_str().data(); }

// Appends a text node to the parent.
inline tcText* AddText(tcDocument& doc, tcNode* pParent, const std::wstring& s)
{
    tcText* t = static_cast<tcText*>(doc.AllocateTextNode());
    t->SetText(s.c_str());
    pParent->AddChildLast(t);
    return t;
}

// Saves the document to the path through the native file IO; what SaveAs
// answered.
inline int SaveDoc(tcDocument& doc, const std::string& sPath)
{
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    int n = file.SaveAs(W(sPath).c_str(), nullptr);
    file.DetachDoc();
    return n;
}
}
