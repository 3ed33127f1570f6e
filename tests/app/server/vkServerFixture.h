// A small served termbase (two sections, English and French term fields,
// entry and term statuses, a Subject multi-list, two users) and an HTTP
// client for talking to the real document server on a free loopback port.
#pragma once

#include "server/vkDocumentServer.h"
#include "server/vkServerLog.h"

#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkUser.h"
#include "settings/vkOptions.h"
#include "../../support/vkTestSchema.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qserver
{
// Attribute IDs count within their element type: 1 is LemmaSign on an entry but also Name on the
// dictionary and the language, so an ID means something only together with its element. The list
// and item IDs are not here, because the DTD assigns them while the lists are built.
enum : unsigned
{
    ID_DICT = 1,
    ID_LANG = 2,
    ID_ENTRY = 4,
    ID_EN = 11,
    ID_FR = 12,
    A_LEMMA = 1,
    A_STATUS = 20,
    A_SUBJECT = 21,
    A_TERM = 30,
    A_TSTATUS = 31,
};

// The result of one exchange. bOK tells only that the transfer finished, so an error status such
// as 404 still has bOK true and the status must be checked as well. nStatus stays 0 when no
// response arrived, and Post leaves sContentType empty.
struct tsHTTPReply
{
    long nStatus = 0;
    std::string sBody;
    std::string sContentType;
    bool bOK = false; // the transfer completed
};

// Write callback for libcurl, which may deliver one body in several pieces, hence the append.
// pUser must be the std::string set as CURLOPT_WRITEDATA. Returning anything but n * k would make
// libcurl abort the transfer.
inline size_t CollectBody(char* p, size_t n, size_t k, void* pUser)
{
    static_cast<std::string*>(pUser)->append(p, n * k);
    return n * k;
}

// One GET of the URI as given (no re-encoding).
inline tsHTTPReply Get(unsigned nPort, const std::string& sURI, CURL* pReuse = nullptr)
{
    // A handle passed as pReuse stays the caller's to clean up and can keep its connection open
    // between calls. The URL and the body target are set anew on each call, because the last
    // call's values remain in the handle.
    tsHTTPReply reply;
    CURL* c = pReuse ? pReuse : curl_easy_init();
    const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + sURI;
    curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.sBody);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    // Keeps a proxy from the environment, such as http_proxy, from taking the loopback request.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // Without this libcurl would resolve "/../" and "/./" itself and the server would never see
    // such a path.
    curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
    reply.bOK = curl_easy_perform(c) == CURLE_OK;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.nStatus);
    char* sType = nullptr;
    // The string belongs to the handle and is null when the reply had no such header, so it is
    // copied before the handle is cleaned up.
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &sType);
    reply.sContentType = sType ? sType : "";
    if (!pReuse)
        curl_easy_cleanup(c);
    return reply;
}

// One POST of the body to the URI, naming the session in its header when
// one is given, as the program's client sends its calls.
inline tsHTTPReply Post(unsigned nPort, const std::string& sURI, const std::string& sBody,
                        const std::string& sSession = std::string())
{
    tsHTTPReply reply;
    CURL* c = curl_easy_init();
    const std::string sURL = "http://127.0.0.1:" + std::to_string(nPort) + sURI;
    curl_easy_setopt(c, CURLOPT_URL, sURL.c_str());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer here, so sBody has to live until the transfer is over. The
    // explicit size lets a body with zero bytes in it go out whole.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, sBody.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sBody.size()));
    // A field name with nothing after the colon removes that header. Otherwise libcurl may
    // announce a larger body with "Expect: 100-continue" and wait for an answer before sending it.
    curl_slist* pFields = curl_slist_append(nullptr, "Expect:");
    pFields = curl_slist_append(pFields, "Content-Type: application/json");
    if (!sSession.empty())
        pFields = curl_slist_append(pFields, ("X-Session: " + sSession).c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, pFields);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CollectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.sBody);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    reply.bOK = curl_easy_perform(c) == CURLE_OK;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.nStatus);
    curl_easy_cleanup(c);
    // The handle refers to this list without copying it, so it is freed only after the transfer
    // and the cleanup.
    curl_slist_free_all(pFields);
    return reply;
}

// Percent-escapes every byte that a URI path does not allow.
inline std::string Escape(const std::string& s)
{
    std::string out;
    const char* HEX = "0123456789ABCDEF";
    // The bytes are taken as unsigned, so that the shift gives an index from 0 to 15 and isalnum
    // gets a valid argument. The two UTF-8 bytes C3 A9 of an accented e become "%C3%A9". A slash
    // is escaped too, which keeps the JSON in one path segment.
    for (unsigned char c : s)
    {
        if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += char(c);
        else
        {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

// "/jsonrpc/<method>/<escaped JSON>".
inline std::string RPC(const std::string& sMethod, const std::string& sJSON = "{}")
{
    // RPC("Auth") gives "/jsonrpc/Auth/%7B%7D". The method name goes in unescaped, so a test can
    // also put odd characters there.
    return "/jsonrpc/" + sMethod + "/" + Escape(sJSON);
}

// The termbase: Entry (LemmaSign, Status list, Subject multi-list),
// English and French term elements (Term, Status list).
class tcServedTermbase
{
public:
    // Builds from the schema outwards: element types, attributes and lists first, then styles and
    // sorting, then the dictionary with its sections, and the users last. The order matters
    // because AllocateElementByID needs the element type to be in the DTD already.
    tcServedTermbase()
    {
        pDoc.reset(new tcDocument);
        tcDocument& doc = *pDoc;
        doc.CreateDoc(L"Terminology");
        doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology");
        tcDTD& dtd = *doc.GetDTD();
        using qtest::AddAttr;
        using qtest::AddType;
        tcElement* pRoot = AddType(dtd, L"Dictionary", ID_DICT, NODE_DICTIONARY);
        AddAttr(pRoot, 1, ATTR_CDATA, L"Name");
        tcElement* pLang = AddType(dtd, L"Language", ID_LANG, NODE_SECTION);
        AddAttr(pLang, 1, ATTR_CDATA, L"Name");
        pEntryType = AddType(dtd, L"Entry", ID_ENTRY, NODE_ENTRY);
        AddAttr(pEntryType, A_LEMMA, ATTR_CDATA, L"LemmaSign");
        // This one list serves the Status of entries and of both term types, so a status item has
        // the same ID wherever it is used.
        pStatusList = MakeList(dtd, L"Status", {L"Approved", L"Unapproved", L"NewSuggestedEntry", L"NewSuggestedTerm"});
        AddAttr(pEntryType, A_STATUS, ATTR_LIST, L"Status", ATTRDEF_IMPLIED, nullptr, pStatusList);
        pSubjectList = MakeList(dtd, L"Subject", {L"Zoology", L"Botany", L"Law"});
        pSubject = AddAttr(pEntryType, A_SUBJECT, ATTR_LISTN, L"Subject", ATTRDEF_IMPLIED, nullptr, pSubjectList);
        // Both term types get the same attribute IDs, so code that reads A_TERM or A_TSTATUS need
        // not know the language of the term. Only the element ID, 11 or 12, tells them apart.
        for (auto [id, sName] : {std::pair<unsigned, const wchar_t*>{ID_EN, L"English"}, {ID_FR, L"French"}})
        {
            tcElement* pTerm = AddType(dtd, sName, id, NODE_NODE);
            tcAttribute* pT = AddAttr(pTerm, A_TERM, ATTR_CDATA, L"Term");
            AddAttr(pTerm, A_TSTATUS, ATTR_LIST, L"Status", ATTRDEF_IMPLIED, nullptr, pStatusList);
            pEntryType->AddChildElement(pTerm, CHILD_ZEROORMORE, 0);
            doc.FindSpecial(SPECIAL_TERM_TERM, true)->Select(pT);
            (id == ID_EN ? pEnType : pFrType) = pTerm;
        }
        pRoot->AddChildElement(pLang, CHILD_ZEROORMORE, 0);
        pLang->AddChildElement(pEntryType, CHILD_ZEROORMORE, 0);
        tcStyles* pStyles = new tcStyles(L"Default styles");
        doc.AddStyleSet(pStyles);
        tCreateDefaultStyles(&doc, pStyles);
        doc.SetCurrentStyleSet(0);
        doc.SetupDefaultSorting();
        tcDictionary* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_DICT, true, false));
        doc.SetDictionary(pDict);
        // The angle brackets make this a name that HTML or XML output has to escape.
        pDict->SetAttributeSByID(1, L"Served <test> base");
        pEnglish = pDict->AddLanguage(L"English", 0);
        pFrench = pDict->AddLanguage(L"French", 0);
        tcUserManager* pUsers = doc.GetUserManager();
        pMaria = pUsers->AddUser(L"Maria", L"secret", L"Maria", L"", nullptr);
        pBen = pUsers->AddUser(L"ben", L"pw2", L"Ben", L"", nullptr);
    }
    ~tcServedTermbase()
    {
        // The comparison is by pointer, so a document that somebody else has since given to the
        // application is left alone.
        if (g_App.GetCurrentDoc() == pDoc.get())
            g_App.AppDeleteDoc();
        pDoc->DeleteDoc();
        pDoc->ClearDeleted();
    }

    // Draws the ID of the list and those of its items from the same DTD counter, then hands the
    // finished list to the DTD. Items are noted in aItemIDs by their text alone, so item texts
    // must differ between lists, or the later one replaces the earlier.
    tcAttrList* MakeList(tcDTD& dtd, const wchar_t* sName, std::initializer_list<const wchar_t*> aItems)
    {
        tcAttrList* p = new tcAttrList(sName);
        p->SetID(dtd.AssignListID());
        for (const wchar_t* s : aItems)
        {
            const int id = int(dtd.AssignListID());
            p->AddListItem(id, s, true);
            aItemIDs[s] = id;
        }
        dtd.AddAttrListLoad(p);
        return p;
    }

    // One entry in the section with its terms and statuses.
    tcEntry* AddEntry(tcLanguage* pLang, const std::wstring& sLemma, std::vector<std::wstring> aEn,
                      std::vector<std::wstring> aFr = {}, const wchar_t* sStatus = L"Approved",
                      const wchar_t* sTermStatus = L"Approved")
    {
        // A null sStatus or sTermStatus leaves that attribute unset. AddEntry(pEnglish, L"cat",
        // {L"cat", L"feline"}, {L"chat"}) makes an entry with three children, two English and then
        // one French, all of them Approved.
        tcDocument& doc = *pDoc;
        tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(ID_ENTRY, true, false));
        e->SetLemmaSign(sLemma.c_str());
        if (sStatus)
            e->SetAttributeDeprecatedByString(pEntryType->FindAttributeByID(A_STATUS), sStatus, false, L",");
        // The address of the list being walked decides the element type of the new term, so
        // English terms come before French ones.
        for (auto* pList : {&aEn, &aFr})
            for (const std::wstring& s : *pList)
            {
                tcNode* t = doc.AllocateElementByID(pList == &aEn ? ID_EN : ID_FR, true, false);
                t->SetAttributeSByID(A_TERM, s.c_str());
                if (sTermStatus)
                    t->SetAttributeDeprecatedByString(t->GetElement()->FindAttributeByID(A_TSTATUS), sTermStatus,
                                                      false, L",");
                e->AddChildLast(t);
            }
        // Inserted last, when the lemma, the statuses and the terms are in place.
        pLang->InsertEntry(e);
        return e;
    }

    // Owns the document. The raw pointers below lead into it and must not be used once this object
    // is gone.
    std::unique_ptr<tcDocument> pDoc;
    tcElement* pEntryType = nullptr;
    tcElement* pEnType = nullptr;
    tcElement* pFrType = nullptr;
    tcAttrList* pStatusList = nullptr;
    tcAttrList* pSubjectList = nullptr;
    tcAttribute* pSubject = nullptr;
    // Item text to assigned ID, for requests that name a list item by its number.
    std::map<std::wstring, int> aItemIDs;
    tcLanguage* pEnglish = nullptr;
    tcLanguage* pFrench = nullptr;
    tcUser* pMaria = nullptr;
    tcUser* pBen = nullptr;
};

// The terms of every entry of a saved document by lemma, each term as
// often as it occurs; false while the file does not read whole (the
// program may be writing it).
inline bool ReadSavedTerms(const std::string& sPath, std::map<std::wstring, std::multiset<std::wstring>>& terms)
{
    // Emptied first and filled only after a complete load, so a false result always comes with an
    // empty map.
    terms.clear();
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    file.OpenDatasource(wxString::FromUTF8(sPath).wc_str());
    int nPercent = 0;
    std::vector<wchar_t> aMessage(8192, 0);
    // The loader works in steps: a result of 1 or more asks for another call, 0 means that the
    // whole file was read, and a negative value ends the loop as a failure.
    int nResult;
    do
        nResult = file.LoadDictionary(nPercent, aMessage.data());
    while (nResult >= 1);
    if (nResult == 0)
        for (int s = 0; s < doc.GetNumSections(); ++s)
            if (auto* pSection = static_cast<tcLanguage*>(doc.GetSection(s)))
                for (int i = 0; i < pSection->GetNumEntries(); ++i)
                {
                    tcEntry* pEntry = pSection->GetEntry(i);
                    // An entry without a lemma is filed under the empty string, and entries with
                    // equal lemmas share one multiset, even across sections. Two entries "bank"
                    // with one term "bank" each give a count of 2. An entry without terms still
                    // gets its key, with an empty set.
                    auto& set = terms[pEntry->GetLemmaSign() ? pEntry->GetLemmaSign() : L""];
                    for (unsigned k = 0; k < pEntry->GetNumChildren(); ++k)
                        if (const wchar_t* sTerm = pEntry->GetChild(static_cast<int>(k))->GetAttributeSByID(A_TERM))
                            set.insert(sTerm);
                }
    // Runs after success and failure alike, and takes the document from the file object before the
    // document is emptied.
    file.DetachDoc();
    doc.DeleteDoc();
    doc.ClearDeleted();
    return nResult == 0;
}

// Starts the document server on a free port over a served termbase.
class tcServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The options are shared by the whole process, so the values a former test may have
        // changed are set again for each test. The server is not started here, which leaves a test
        // time to change options or add entries before it calls Start.
        tcOptions* p = tGetOptions();
        // Port 0 lets the system pick a free port, so that test runs side by side do not collide.
        // Start reads the real number back.
        p->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
        p->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowEntryList", L"OFF");
        p->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"OFF");
        p->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"SessionTimeoutSeconds", L"3600");
        // Tests that try wrong passwords on purpose are not slowed by them;
        // the log-on tests set the waits they check.
        p->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureDelayMs", L"0");
        p->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
        tb.reset(new tcServedTermbase);
        g_App.AppSetDoc(tb->pDoc.get());
        tServerAttachDocument(tb->pDoc.get());
        tServerManagerInit();
    }
    void TearDown() override
    {
        // The server goes first, because it works on the document that tb.reset destroys.
        tStopVantorServer();
        tb.reset();
    }

    // The ASSERT macros return from this method only, not from the test that called it, so a test
    // goes on after a failed start unless it checks for that.
    void Start()
    {
        tStartVantorServer(false);
        ASSERT_TRUE(tServerRunning());
        nPort = tServerPort();
        ASSERT_NE(0u, nPort);
    }
    tsHTTPReply Call(const std::string& sURI) { return Get(nPort, sURI); }
    std::string Body(const std::string& sURI) { return Get(nPort, sURI).sBody; }
    // Logs on and answers the session ID ("" on failure).
    std::string LogOn(const std::string& sUser, const std::string& sPassword)
    {
        // The name and password are put into the JSON as they are, so they must not contain quotes
        // or backslashes.
        const std::string s =
            Body(RPC("Auth", "{\"username\":\"" + sUser + "\",\"password\":\"" + sPassword + "\"}"));
        const size_t n = s.find("\"authsessionid\":\"");
        // The searched text is 17 characters long, so n + 17 is the first character of the ID, of
        // which 32 are taken.
        return n == std::string::npos ? std::string() : s.substr(n + 17, 32);
    }
    void EnableUsers() { tb->pDoc->GetUserManager()->SetEnabled(true); }

    std::unique_ptr<tcServedTermbase> tb;
    // Stays 0 until Start has run, so Call, Body and LogOn need Start first.
    unsigned nPort = 0;
};
}
