// The search addresses of the document server: the JSON search ("/search/"
// and "/?j=") and the welcome and search page that answers every other
// address.
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "server/vkServerTransport.h"

#include "foundation/vkJSONRead.h"
#include "foundation/vkLog.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSearch.h"
#include "model/vkUser.h"
#include "model/vkValueHelpers.h"
#include "preview/vkEntry2HTML.h"
#include "services/vkLoadGuards.h"
#include "services/vkAssertReports.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <unordered_set>

namespace
{
// Starting rfind at position 0 lets it match only at index 0, so the rest of the text is not
// searched. A text shorter than the prefix gives false.
bool StartsWith(const std::string& s, const char* sPrefix) { return s.rfind(sPrefix, 0) == 0; }

// A document with active user management is not open to guests.
bool NeedsLogOn(tcDocument* pDoc)
{
    // Reads the document's users, so both handlers call it after taking the document's read lock.
    // A document without a user manager, with a disabled one or with no active user counts as
    // open.
    tcUserManager* p = pDoc->GetUserManager();
    return p && p->IsEnabled() && p->GetNumActiveUsers() > 0;
}

// False for a bad "%" escape.
bool DecodeWord(const std::string& sEncoded, std::wstring& sWord)
{
    // The escapes stand for bytes, not characters, so they are undone first and the result is then
    // read as UTF-8. On failure sWord keeps what it held.
    std::string sBytes;
    if (!tURLDecode(sEncoded, sBytes))
        return false;
    sWord = tFromUTF8(sBytes);
    return true;
}

// The UTF-8 of the word with every byte but the unreserved ones escaped,
// for a "?q=" address.
std::string EncodeWord(const std::wstring& sWord)
{
    // Works on bytes: a space becomes "%20", and "ä", which is C3 A4 in UTF-8, becomes "%C3%A4".
    // The loop variable has to be unsigned: a negative char is not a valid argument for isalnum,
    // and its shift would not give an index of 0 to 15.
    static const char aHex[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : tToUTF8(sWord))
    {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            s += static_cast<char>(c);
        else
        {
            s += '%';
            s += aHex[c >> 4];
            s += aHex[c & 15];
        }
    }
    return s;
}

// The entry list the welcome page links to: each section's headwords, each
// a link to its search; a long section is cut with a count of the rest.
constexpr int kEntryListMax = 5000;
void ShowEntryList(std::ostream& out, tcDocument* pDoc)
{
    tcDictionary* pDict = pDoc->GetDictionary();
    // Without a dictionary the condition fails at once and nothing is listed.
    for (int s = 0; pDict && s < pDict->GetNumSections(); ++s)
    {
        tcLanguage* pLang = pDict->GetLanguage(s);
        if (!pLang)
            continue;
        const wchar_t* sTitle = pLang->GetAttributeSByID(1);
        const int nEntries = pLang->GetNumEntries();
        out << "<h3>" << tToUTF8(tEscapeHTMLChars(sTitle ? sTitle : L"")) << " (" << nEntries << (nEntries == 1 ? " entry" : " entries") << ")</h3><p>";
        // The cap counts positions, including those skipped for want of a headword, so it agrees
        // with the count of the rest below: of 5003 entries, 5000 are looked at and "3 more" is
        // reported.
        for (int i = 0; i < nEntries && i < kEntryListMax; ++i)
        {
            tcEntry* pEntry = pLang->GetEntry(i);
            const wchar_t* sWord = pEntry ? pEntry->GetLemmaSign() : nullptr;
            if (!sWord || !*sWord)
                continue;
            // The word is escaped twice over, for two places: percent escapes in the address,
            // which leave nothing that HTML would need escaped, and HTML escapes in the visible
            // text.
            out << "<a href=\"/?q=" << EncodeWord(sWord) << "\">" << tToUTF8(tEscapeHTMLChars(sWord)) << "</a><br>\n";
        }
        if (nEntries > kEntryListMax)
            out << "... and " << (nEntries - kEntryListMax) << " more<br>\n";
        out << "</p>";
    }
}

// Both handlers call this before Send(), since header fields have to be settled before the body
// begins.
void StartReply(tcServerResponse* pResponse, const char* sType)
{
    pResponse->SetChunkedTransferEncoding(false);
    pResponse->SetContentType(sType);
}
}

// Reads the query, collects matching entries in two passes and writes each as an HTML block. A
// request that cannot be answered (no document, another address, a bad escape, bad JSON, no word,
// a log-on needed) gets "{}"; a word without matches gets an empty body. The result is true in
// each case.
bool tcServerRequestHandlerJSONSearch::handleRequest(const std::string& sPath, tcServerResponse* pResponse)
{
    StartReply(pResponse, "application/json");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    std::ostream& out = pResponse->Send();
    if (!pDoc)
    {
        out << "{}";
        return true;
    }
    std::string sQueryText;
    bool bDecoded = true;
    // For example "/?j=%7B%22query%22%3A%22cat%22%7D" decodes to {"query":"cat"}, and the word is
    // "cat".
    if (StartsWith(sPath, "/?j="))
        bDecoded = tURLDecode(sPath.substr(4), sQueryText);
    else if (StartsWith(sPath, "/search/?q="))
        bDecoded = tURLDecode(sPath.substr(11), sQueryText);
    else if (StartsWith(sPath, "/search/"))
        sQueryText = sPath.substr(8);
    else
    {
        out << "{}";
        return true;
    }
    // The word: the string member "query" of one JSON object.
    std::wstring sWord;
    {
        size_t nStart = 0;
        // A UTF-8 byte order mark before the JSON is skipped, as it is not part of the JSON text.
        if (sQueryText.size() >= 3 && sQueryText.compare(0, 3, "\xEF\xBB\xBF") == 0)
            nStart = 3;
        tdJSON json;
        if (!bDecoded ||
            tParseJSONCapped(json, sQueryText.data() + nStart, sQueryText.size() - nStart, 64).IsError())
        {
            out << "{}";
            return true;
        }
        // Anything but an object with a string "query" leaves sWord empty, which is answered
        // below.
        if (json.IsObject())
        {
            auto it = json.FindMember("query");
            if (it != json.MemberEnd() && it->value.IsString())
                sWord = tFromUTF8(std::string(it->value.GetString(), it->value.GetStringLength()));
        }
    }
    if (sWord.empty())
    {
        out << "{}";
        return true;
    }
    // Taken only once the query has proved usable, so a malformed one does not wait for a writer.
    // Being declared after served, the lock is released before the document is let go.
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    if (NeedsLogOn(pDoc))
    {
        out << "{}";
        return true;
    }
    vkLog(L"Search");
    // aFound keeps the order of the answer and setFound drops repeats: if the first pass finds A
    // and B and the second B and C, the answer is A, B, C.
    std::vector<tcEntry*> aFound;
    std::unordered_set<tcEntry*> setFound;
    tcDictionary* pDict = pDoc->GetDictionary();
    // With no dictionary this is 0, so neither loop below touches pDict.
    const int nSections = pDict ? pDict->GetNumSections() : 0;
    for (int s = 0; s < nSections; ++s)
        if (tcLanguage* pLang = pDict->GetLanguage(s))
            for (tcEntry* p : pLang->FindEntries(sWord.c_str()))
                if (setFound.insert(p).second)
                    aFound.push_back(p);
    tsSearchContext context;
    context.m_bCaseSensitive = false;
    context.m_bSearchListValues = true;
    context.m_bFindAll = false;
    std::vector<tsSearchResult> aHits;
    for (int s = 0; s < nSections; ++s)
    {
        tcLanguage* pLang = pDict->GetLanguage(s);
        if (!pLang)
            continue;
        vkLog(L"Search:Searching entries:%d", pLang->GetNumEntries());
        for (int i = 0; i < pLang->GetNumEntries(); ++i)
        {
            tcEntry* pEntry = pLang->GetEntry(i);
            if (!pEntry)
                continue;
            // The vector is reused for each entry; hits left from the previous one must not carry
            // over.
            aHits.clear();
            if (tSearch(sWord.c_str(), pEntry, aHits, context) && setFound.insert(pEntry).second)
                aFound.push_back(pEntry);
        }
    }
    for (tcEntry* pEntry : aFound)
    {
        // An entry that cannot be loaded is left out without a word, unlike on the HTML page,
        // which shows a notice in its place.
        if (!tRequestLoadSafe(pEntry))
            continue;
        std::string sHTML;
        Entry2HTML(sHTML, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
        out << "<div class=\"result\">" << sHTML << "</div>";
    }
    return true;
}

// Submitting the form asks for "/?q=" plus the typed word, the address the handler below answers
// with a search.
void ShowSearchForm(std::ostream& out)
{
    out << "<form action=\"/\" method=\"GET\" name=\"search\">"
        << "Search:<br>\n"
        << "<input maxLength=40 size=20 name=\"q\" type=\"text\" value=\"\" id=\"search\">"
        << "</form>";
}

// The page is written piece by piece, with the parts that need no document first. Each return
// therefore has to close the body and html elements itself.
bool tcServerRequestHandlerSearch::handleRequest(const std::string& sPath, tcServerResponse* pResponse)
{
    StartReply(pResponse, "text/html");
    tcServedDocument served;
    tcDocument* pDoc = served.Get();
    std::ostream& out = pResponse->Send();
    out << "<!DOCTYPE html>\n<html>\n<head>\n"
        << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" >\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>Vantor/wqTerm/wqDatabase Web Server</title></head><body style=\"font-family:Arial;\">";
    // The maker's site is a build setting; without one the name stands alone.
    const std::wstring sMaker = tGetMakerPage(L"/");
    out << "<p><b>Welcome to ";
    if (sMaker.empty())
        out << "Vantor/wqTerm/wqDatabase Server";
    else
        out << "<a href=\"" << tEscapeHTMLAttr8(tToUTF8(sMaker)) << "\">Vantor/wqTerm/wqDatabase Server</a>";
    out << "</b></p>";
    out << "<p><a href=\"/?c=entrylist\">entry list</a></p>";
    ShowSearchForm(out);
    out << "<p>";
    if (!pDoc)
    {
        out << "No document open" << "</p></body></html>";
        return true;
    }
    tcReadersWriterReadLock lock(pDoc->GetReadersWriter());
    std::wstring sName;
    // A missing root or name attribute leaves the name empty; the line is still shown.
    if (tcNode* pRoot = pDoc->GetDocumentRoot())
        if (const wchar_t* s = pRoot->GetAttributeSByID(1))
            sName = s;
    out << "<br>Document name: " << tToUTF8(tEscapeHTMLChars(sName.c_str()));
    out << "<br>URI: " << tEscapeHTMLChars8(sPath.c_str()) << "</p>";
    // The entry list and the search both come after this return, so neither is reached for such a
    // document.
    if (NeedsLogOn(pDoc))
    {
        out << "<p>This document requires a log-on; it cannot be searched here.</p></body></html>";
        return true;
    }
    // substr(1) throws on an empty string, hence the test. For "/" the rest is empty and the page
    // ends after the welcome part.
    const std::string sRest = sPath.empty() ? std::string() : sPath.substr(1);
    std::wstring sWord;
    // The exact text or a following "&" is required, so "?c=entrylistx" does not bring up the
    // list.
    if (sRest == "?c=entrylist" || StartsWith(sRest, "?c=entrylist&"))
        ShowEntryList(out, pDoc);
    else if (StartsWith(sRest, "?q=") && DecodeWord(sRest.substr(3), sWord))
    {
        out << "<p>Search:" << tToUTF8(tEscapeHTMLChars(sWord.c_str())) << "</p>";
        tcDictionary* pDict = pDoc->GetDictionary();
        for (int s = 0; pDict && s < pDict->GetNumSections(); ++s)
        {
            tcLanguage* pLang = pDict->GetLanguage(s);
            if (!pLang)
                continue;
            // Only the index lookup is used here, without the JSON search's second pass through
            // the entries. The number shown includes entries that then fail to load.
            const std::vector<tcEntry*> aFound = pLang->FindEntries(sWord.c_str());
            out << "<p>Results in section: " << aFound.size() << "</p>";
            for (tcEntry* pEntry : aFound)
            {
                if (tRequestLoadSafe(pEntry))
                {
                    std::string sHTML;
                    Entry2HTML(sHTML, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
                    out << sHTML;
                }
                else
                    out << "<p><i>Sorry, there was a problem loading the entry. Please try again later.</i></p>";
            }
        }
    }
    out << "</body></html>";
    return true;
}
