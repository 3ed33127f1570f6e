// The preview's XML view of one entry: its raw XML and the output of every
// XSLT pass the document's stylesheets apply to it, shown as source text.
#include "exporters/RawXMLExporter.h"

#include "exporters/ExportTarget.h"

#include "export/vkExportInfo.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "io/vkXSLTTransforms.h"
#include "foundation/vkLocalisation.h"
#include "model/vkNode.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <memory>

namespace
{
// UTF-8 source text as HTML that shows it literally.
std::string tEscapeForXMLView(const std::string& s)
{
    // Working byte by byte is enough for UTF-8, because the bytes of a multi-byte character are
    // all above the ASCII range and cannot match a case. Spaces become non-breaking ones so that
    // HTML does not collapse indentation: "a < b" becomes "a&nbsp;&lt;&nbsp;b".
    std::string sOut;
    sOut.reserve(s.size() + s.size() / 4);
    for (char c : s)
    {
        switch (c)
        {
        case '&': sOut += "&amp;"; break;
        case '<': sOut += "&lt;"; break;
        case '>': sOut += "&gt;"; break;
        case ' ': sOut += "&nbsp;"; break;
        case '\t': sOut += "&nbsp;&nbsp;&nbsp;&nbsp;"; break;
        case '\n': sOut += "<br/>"; break;
        default: sOut += c; break;
        }
    }
    return sOut;
}

void tXMLViewFailed(tcDocument* pDoc, const wchar_t* sText)
{
    // Both properties are emptied before the box opens, so they are already reset while it waits
    // for the user.
    tcExportInfo& info = tGetExportInfo(pDoc);
    info.SetProperty(L"type", L"");
    info.SetProperty(L"AllowXMLTransforms", L"");
    tPromptMessageBox(sText, tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
}

// One pass file's lines as a display block; false when it cannot be read.
bool tReadPassBlock(const std::wstring& sPath, std::string& sBlock)
{
    return tForEachTextFileLine(wxString(sPath), static_cast<teEncoding>(29), [&](const std::wstring& sLine) {
        std::wstring s = sLine;
        tStrReplaceW(s, L"<?xml version=\"1.0\"?>", L"", true);
        tStrReplaceW(s, L"  ", L" ", true);
        tStrReplaceW(s, L"\t", L"", true);
        // The entity is escaped again below, its ampersand becoming "&amp;", so the view shows the
        // letters "&copy;" and not the sign itself.
        tStrReplaceW(s, L"\u00A9", L"&copy;", true);
        // Lines left empty by the replacements, such as one holding only the XML declaration, add
        // nothing to the block.
        if (!s.empty())
            sBlock += tEscapeForXMLView(tToUTF8(s)) + "<br/>";
        return true;
    });
}
}

void tGenerateEntryXMLViewTree(tcDocument* pDoc, tcNode* pNode, std::string& sHTML)
{
    // A null node, or one that is not an entry, leaves sHTML as it was.
    auto* pEntry = dynamic_cast<tcEntry*>(pNode);
    if (!pEntry)
        return;
    auto pTarget = std::make_unique<CExportTargetDiskTemp>();
    if (!pTarget->Choose())
    {
        tXMLViewFailed(pDoc, L"Error setting options for export target.");
        return;
    }
    if (!pTarget->IsOK())
    {
        tXMLViewFailed(pDoc, L"Error initializing export target.");
        return;
    }
    tExport_RawXMLEntries(pDoc, std::vector<tcEntry*>{pEntry}, pTarget.get(), true);
    const std::wstring sFile = pTarget->m_sLastFile;
    if (sFile.empty())
        return;
    tOptionallyDoXSLTTransforms(pDoc, sFile, std::wstring());
    sHTML += tEscapeForXMLView(pTarget->m_sContent);
    std::wstring sPass = sFile + L"_transformed.xml";
    // Each pass is looked for under the previous name plus the suffix: x.xml_transformed.xml, then
    // x.xml_transformed.xml_transformed.xml. The first missing name ends the search.
    for (int n = 1; wxFileName::FileExists(sPass); ++n, sPass += L"_transformed.xml")
    {
        std::string sBlock = "<b>XSLT(" + std::to_string(n) + "):</b><br/>";
        // The loop still steps the number and the name after an unreadable file, so later blocks
        // keep their true pass number.
        if (!tReadPassBlock(sPass, sBlock))
            continue;
        wxRemoveFile(sPass);
        // Blocks go in front, so after two passes the order is XSLT(2), XSLT(1), then the raw XML.
        sHTML = sBlock + "<br/>" + sHTML;
    }
}

void tGenerateEntryXMLViewTreeForPreview(std::string& sHTML, tcDocument* pDoc, tcNode* pEntry)
{
    tGenerateEntryXMLViewTree(pDoc, pEntry, sHTML);
}
