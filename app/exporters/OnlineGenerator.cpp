/*
 * Writes the HTML for links, images, sounds and videos of published entries, and decides which
 * entries are published. Each write method builds its tag as UTF-8, escapes the values placed in
 * attributes and hands the result to Write. The export options choose media folders and the form
 * of the sound tag, while tIncludeEntryOnline stands apart and needs no generator.
 */
#include "exporters/OnlineGenerator.h"

#include "model/vkFilter.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkMIME.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkValueHelpers.h"

COnlineGenerator::COnlineGenerator(const tsOnlinePublishingOptions& options) : m_Options(options)
{
    m_nStyleSheetMode = 0;
    // Taken over once, so a later change of the option does not reach the HTML options.
    m_HTMLOptions.bAlwaysOutputClassNames = options.m_bAlwaysOutputClassNames;
}

COnlineGenerator::~COnlineGenerator() = default;

void COnlineGenerator::BeginHyperlinkAttr(tcNode*, tcAttribute*, bool, const wchar_t*) {}

void COnlineGenerator::EndHyperlinkAttr(tcNode*, tcAttribute*) {}

void COnlineGenerator::BeginHyperlink(tcEntry* pTarget, bool, tcReferences*)
{
    const uint32_t nNodeID = pTarget ? pTarget->GetID() : 0;
    int nSiteID = static_cast<int>(nNodeID);
    // emplace keeps a number already there and otherwise adds the node with 0. A node mapped to
    // 1203 links to 1203; one not yet in the map links to 0 and is in the map from then on.
    // Without a map the node's own ID is used.
    if (m_pEntryIDMap)
        nSiteID = m_pEntryIDMap->emplace(nNodeID, 0).first->second;
    const std::string sURL = tToUTF8(tStrFormat(m_sEntryLinkFormat.c_str(), nSiteID));
    Write("<a href=\"" + tEscapeHTMLAttr8(sURL) + "\">");
}

void COnlineGenerator::EndHyperlink()
{
    Write("</a>");
}

void COnlineGenerator::WriteImageFile(const wchar_t* sFile)
{
    if (!sFile)
        return;
    std::wstring sFolder = m_Options.m_sOverridePathImages;
    if (sFolder.empty() && m_pDoc && m_pDoc->GetDictionary())
    {
        const wchar_t* s = m_pDoc->GetDictionary()->GetSoundPath();
        sFolder = s ? s : L"";
    }
    const std::string sPath = tToUTF8(tPathCombineW(sFolder, sFile));
    Write("<img class=\"vantor\" src=\"" + tEscapeHTMLAttr8(sPath) + "\" border=\"0\">");
}

void COnlineGenerator::WriteSoundFile(const wchar_t* sFile, const wchar_t*)
{
    if (!sFile)
        return;
    // Without an override the file name is written as it came; no dictionary folder is put in
    // front, as is done for images.
    const std::wstring sSource =
        m_Options.m_sOverridePathSounds.empty() ? std::wstring(sFile) : tPathCombineW(m_Options.m_sOverridePathSounds, sFile);
    const std::string s8 = tToUTF8(sSource);
    if (m_Options.m_bAudioTag)
    {
        std::string s = "<audio";
        if (m_Options.m_bAudioTagControls)
            s += " controls";
        if (m_Options.m_bAudioTagNoDownload)
            s += " controlsList=\"nodownload\"";
        s += ">";
        s += "<source src=\"" + tEscapeHTMLAttr8(s8) + "\" type=\"audio/mpeg\">";
        s += "</audio>";
        Write(s);
        return;
    }
    // The path sits inside a script string inside an attribute: escaped for
    // the script first, then for the attribute.
    std::string sScript;
    // The name it's.mp3 becomes it\'s.mp3. Going byte by byte is sound in UTF-8, where no byte of
    // a multi-byte character equals a backslash or an apostrophe.
    for (char c : s8)
    {
        if (c == '\\' || c == '\'')
            sScript += '\\';
        sScript += c;
    }
    Write("<img onclick=\"" + tEscapeHTMLAttr8("tPlaySound(this,'tSndElem','sound.php?file=" + sScript + "');") +
          "\" class=\"snd_normal\" border=0 src=\"/shared/speaker.gif\" width=16 height=14>");
}

void COnlineGenerator::WriteVideoFile(const wchar_t* sFile)
{
    if (!sFile)
        return;
    Write("<video controls><source src=\"" + tEscapeHTMLAttr8(tToUTF8(sFile)) + "\" type=\"" +
          tEscapeHTMLAttr8(tToUTF8(tGetMIMEType(sFile))) + "\"></video>");
}

bool tIncludeEntryOnline(tcDocument* pDoc, int nSection, tcNode* pEntry, const SExportOptions& options)
{
    if (!pEntry)
        return false;
    tcStyles* pStyles = nullptr;
    if (pDoc)
    {
        // An index outside the document's style sets skips the mask test and does not exclude the
        // entry.
        const int n = pDoc->GetCurrentStyleSet();
        if (n >= 0 && n < pDoc->GetNumStyleSets())
            pStyles = pDoc->GetStyleSet(n);
    }
    if (pStyles && tIsMasked(pEntry, pStyles))
        return false;
    if (options.IsMaskedByCondition(pEntry))
        return false;
    if (!options.bIncludeIncomplete && pEntry->GetAttributeIByID(8) != 0)
        return false;
    // The last test, so the filter's answer is final. A section without a current filter lets the
    // entry through.
    if (options.bUseFilter && pDoc)
        if (tcFilter* pFilter = pDoc->GetCurrentFilter(nSection))
            return pFilter->Pass(pEntry, nullptr);
    return true;
}
