/*
 * Runs the application's command layer: it owns the named command interfaces, the document manager
 * and one document controller per open document. Init registers the interfaces and subscribes to
 * the document events, which from then on create and remove the per-document controllers; Done
 * undoes this in reverse. Commands come in as numeric ids, which flip global view switches or
 * start an IO update, or as hexadecimal link payloads, which are decoded into calls on registered
 * interfaces.
 */
#include "commands/vkController.h"

#include "foundation/vkDebug.h"

#include "commands/vkDocController.h"
#include "commands/vkDocumentManager.h"
#include "commands/vkInterfaceController.h"
#include "commands/vkInterfaceLambda.h"
#include "commands/vkInterfaceLaunch.h"
#include "commands/vkInterfaceMultiDoc.h"
#include "commands/vkInterfaceFrameCommands.h"
#include "commands/vkNodeCommands.h"
#include "commands/vkNodeStats.h"
#include "foundation/vkAssert.h"
#include "foundation/vkPaths.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "net/vkOpenAIController.h"
#include "services/vkFrameCommands.h"
#include "services/vkSectionFace.h"
#include "services/vkUsageLog.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "scripting/vkInterfaces.h"

#include <cwctype>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The reference of a call: a handle when all decimal digits, else a name.
tcInterface* tResolveInterface(const std::wstring& sRef)
{
    // An empty reference would count as all digits and be looked up as handle 0;
    // ExecuteCommandsHex skips empty ones before calling.
    bool bDigits = true;
    for (wchar_t c : sRef)
        bDigits = bDigits && c >= L'0' && c <= L'9';
    if (!bDigits)
        return tcInterfaceRegistry::FindNamedInterface(tToUTF8(sRef));
    std::uint64_t n = 0;
    for (wchar_t c : sRef)
    {
        const std::uint64_t d = static_cast<std::uint64_t>(c - L'0');
        // Tests for overflow before multiplying. With n at 1844674407370955161 a next digit 5
        // still fits into 64 bits, while 6 makes the limit one smaller and the reference is
        // refused.
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return nullptr;
        n = n * 10 + d;
    }
    return tFindInterfaceByHandle(n);
}

bool tIsCallKind(const std::wstring& sKind)
{
    // Upper and lower case are equal here, so "Call" and "CALL" match; surrounding spaces would
    // not, which is why the caller trims the field first.
    if (sKind.size() != 4)
        return false;
    std::wstring s;
    for (wchar_t c : sKind)
        s += static_cast<wchar_t>(std::towlower(c));
    return s == L"call";
}
}

void CController::ExecuteCommandsHex(const std::wstring& sPayload)
{
    // A copy, because tStripLinkToken takes the token off the string in place.
    std::wstring sHex = sPayload;
    if (!tStripLinkToken(sHex))
    {
        vkLog(L"Command link refused: it does not carry this program's link token");
        return;
    }
    // The whole payload is checked before anything is decoded, so one bad character stops all of
    // its calls and not just the later ones.
    for (wchar_t c : sHex)
        if (tHexDigitValue(c) < 0)
        {
            vkLog(L"Command link refused: the payload holds a character that is not a hexadecimal digit");
            return;
        }

    // A last odd digit is dropped; the text ends at the first zero byte.
    std::string sBytes;
    for (size_t i = 0; i + 1 < sHex.size(); i += 2)
    {
        // Two digits make one byte: "4F" gives 4 * 16 + 15 = 79, the letter O.
        const char b = static_cast<char>(tHexDigitValue(sHex[i]) * 16 + tHexDigitValue(sHex[i + 1]));
        if (b == 0)
            break;
        sBytes += b;
    }
    if (sBytes.empty())
        return;
    // Converted after all bytes are collected, since one UTF-8 character can span several of them.
    const std::wstring sText = vkFromUTF8(sBytes.c_str()).ToStdWstring();

    std::vector<std::wstring> aCalls;
    tcStrTok::StrTokFast(sText.c_str(), aCalls, L';');
    // Calls run one by one in text order. A skipped or refused call does not stop the next, and
    // the interface is looked up just before each call, so changes made by an earlier call count.
    for (std::wstring& sCall : aCalls)
    {
        tStrTrim(sCall);
        std::vector<std::wstring> aFields;
        tStrTokW(sCall.c_str(), aFields, L",", L"\"");
        // A call needs kind, interface and method; arguments are optional. "call,controller,Foo,1"
        // calls Foo on "controller" with the one argument "1", while "call,controller" is skipped.
        if (aFields.size() < 3)
            continue;
        tStrTrim(aFields[0]);
        tStrTrim(aFields[1]);
        if (aFields[1].empty())
            continue;
        tcInterface* pInterface = tResolveInterface(aFields[1]);
        if (!pInterface)
        {
            vkLog(L"Command refused, no live interface \"%s\": %s", aFields[1].c_str(), sCall.c_str());
            continue;
        }
        const std::string sMethod = tToUTF8(aFields[2]);
        if (tIsCallKind(aFields[0]))
        {
            // The "call" kind uses the newer entry points, with a separate one for no arguments.
            // Any other kind goes to ICallMethod below with a list of strings, which may be empty.
            if (aFields.size() == 3)
                pInterface->ICallMethodNew0(sMethod);
            else
            {
                std::vector<tcVariant> aArgs;
                for (size_t i = 3; i < aFields.size(); ++i)
                    aArgs.emplace_back(aFields[i]);
                pInterface->ICallMethodNew(sMethod, aArgs);
            }
        }
        else
            pInterface->ICallMethod(sMethod, std::vector<std::wstring>(aFields.begin() + 3, aFields.end()));
    }
}

// Flipped by DoCommand, which triggers Evt_LinkedViewModeChanged afterwards.
bool g_bLinkedViewTE = false;
bool g_bPreviewXML = false;
tcEvent Evt_LinkedViewModeChanged(L"Evt_LinkedViewModeChanged", true);
// A second pointer to the running controller's interface, set by Init and cleared by Done. It does
// not own the object; the controller does.
tcInterfaceController* g_pControllerInterface = nullptr;

namespace
{
// Null until tSetController is called, so tGetDocDTDInfo tests it first.
CController* g_pController = nullptr;

// Registration order of Init; Done unregisters in reverse.
const char* const COMMAND_INTERFACES[] = {"Launch",       "TmpWasFrm",    "websearch",      "multidoc",
                                          "NodeCommand",  "NodeStats",    "WindowCommands", "MiscCommands",
                                          "NodeAction",   "ElementCommand", "Clipboard"};

// Makes a new object that the caller owns. "Clipboard" is the one name in the table without a
// branch and falls through to the end; a name added to the table but not here would get a
// clipboard interface as well.
tcInterface* tMakeCommandInterface(const std::string& sName)
{
    if (sName == "Launch")
        return new tcInterfaceLaunch;
    if (sName == "TmpWasFrm")
        return new tcInterfaceControllerTmpWasFrm;
    if (sName == "websearch")
        return new tcInterfaceWebsearch;
    if (sName == "multidoc")
        return new tcInterfaceMultiDoc;
    if (sName == "NodeCommand")
        return new tcInterfaceNodeCommand;
    if (sName == "NodeStats")
        return new tcInterfaceNodeStats;
    if (sName == "WindowCommands")
        return new tcInterfaceWindowCommands;
    if (sName == "MiscCommands")
        return new tcInterfaceMiscCommands;
    if (sName == "NodeAction")
        return new tcInterfaceNodeAction;
    if (sName == "ElementCommand")
        return new tcInterfaceElementCommand;
    auto* pClipboard = new tcInterfaceLambda;
    tAddClipboardMethods(pClipboard);
    return pClipboard;
}
}

CController* tController() { return g_pController; }

tcDocDTDInfo* tGetDocDTDInfo(tcDocument* pDoc)
{
    // Answers null without a controller, without a document or for a document that has no document
    // controller.
    CDocController* pDocController = g_pController && pDoc ? g_pController->GetDocController(pDoc) : nullptr;
    return pDocController ? pDocController->m_DocInfo.m_pDTDInfo : nullptr;
}
void tSetController(CController* pController) { g_pController = pController; }

CController::CController()
{
    // Created and registered here and not in Init, so the name "controller" can be found as soon
    // as the object exists.
    m_pControllerInterface = new tcInterfaceController(this);
    tcInterfaceRegistry::RegisterNamedInterface("controller", m_pControllerInterface);
}

CController::~CController()
{
    // Cleared only if it still points to this object's interface, so another controller's pointer
    // is left alone.
    if (g_pControllerInterface == m_pControllerInterface)
        g_pControllerInterface = nullptr;
    // Unregistered before the delete, so no lookup by name can return a deleted object.
    tcInterfaceRegistry::UnregisterNamedInterface("controller");
    delete m_pControllerInterface;
}

void CController::Init(bool)
{
    tcDebugInfo debug("ControllerInit");
    // The frame is expected to be set after Init; OnDocumentCreated passes it on to each new
    // document controller.
    if (m_pFrame)
        tAssert("Controller", 2422, "m_pFrame==NULL");
    m_pDocumentManager = new CDocumentManager;
    g_pControllerInterface = m_pControllerInterface;
    std::wstring sLog = GetDefaultAppDocumentsFolder();
    tStrPathAppendW(sLog, L"wqLogOpenAIOutput.txt");
    tOpenAIController_Init(sLog, tGetAppProperties());
    for (const char* sName : COMMAND_INTERFACES)
    {
        tcInterface* p = tMakeCommandInterface(sName);
        // The list keeps name and object together, so Done can later tell whether the registered
        // object is still this one.
        m_aInterfaces.emplace_back(sName, p);
        tcInterfaceRegistry::RegisterNamedInterface(sName, p);
    }
    // Subscribed after the interfaces are registered. Both events share one handler, which tells
    // them apart by the event pointer.
    Evt_CreateDoc.AddHandler(this, &CController::OnDocEvent);
    Evt_DeleteDoc.AddHandler(this, &CController::OnDocEvent);
    tInstallSettingsMenuRoutes();
}

void CController::Done()
{
    tcDebugInfo debug("ControllerDone");
    // The handlers go first, so no document event reaches a controller that is being taken down.
    Evt_DeleteDoc.RemoveHandler(this);
    Evt_CreateDoc.RemoveHandler(this);
    for (auto it = m_aInterfaces.rbegin(); it != m_aInterfaces.rend(); ++it)
    {
        // Only our own entry: someone may have registered over the name.
        if (tcInterfaceRegistry::FindNamedInterface(it->first) == it->second)
            tcInterfaceRegistry::UnregisterNamedInterface(it->first);
        // Deleted even if the name now belongs to another object, as this list owns what Init
        // created.
        delete it->second;
    }
    m_aInterfaces.clear();
    tOpenAIController_Done();
    g_pControllerInterface = nullptr;
    delete m_pDocumentManager;
    m_pDocumentManager = nullptr;
}

CDocController* CController::GetDocController(tcDocument* pDoc) const
{
    // Uses find, because operator[] would add an empty entry for each unknown document.
    auto it = m_DocControllers.find(pDoc);
    return it == m_DocControllers.end() ? nullptr : it->second;
}

void CController::DocSignal(tcDocument* pDoc, int nSignal, void* pObject)
{
    tcDebugInfo debug("DocSignal");
    // Signals for a null document or one without a document controller are dropped.
    if (CDocController* p = pDoc ? GetDocController(pDoc) : nullptr)
        p->OnSignal(nSignal, pObject);
}

void CController::DoCommand(int nCommand)
{
    tcDebugInfo debug("DoCommand");
    // Handles 2 and 4; other numbers do nothing. Each switch is flipped before its event is
    // triggered, so handlers read the new value.
    if (nCommand == 2)
    {
        tLogUsage("cmd", "tCMD_TOGGLE_LINKED_VIEW_TE");
        tcDebugContext context(L"Linked2");
        g_bLinkedViewTE = !g_bLinkedViewTE;
        Evt_LinkedViewModeChanged.Trigger(this, nullptr);
    }
    else if (nCommand == 4)
    {
        tLogUsage("cmd", "tCMD_TOGGLE_PREVIEW_XML");
        tcDebugInfo debugToggle("TogglePreviewXML");
        g_bPreviewXML = !g_bPreviewXML;
        Evt_PreviewOptionChanged.Trigger(this, nullptr);
    }
}

void CController::DoUICommand(int nID)
{
    tcDebugInfo debug("DoUICommand");
    if (nID != 26984)
        return;
    tcIO* pIO = tApp()->GetCurrentIO();
    // Without a current IO, or with one that cannot update, the command ends silently.
    if (!pIO || !pIO->CanIOUpdate())
        return;
    vkLog(L"IOUpdate");
    // A failed update shows a warning, but the windows below are refreshed all the same.
    if (!pIO->IOUpdate())
        vkLogVisibleWarning(L"Failed to update the document status");
    // The update may have brought newer versions of the entries shown: each
    // window reads and shows its own again.
    for (tiSectionFace* pWindow : GetAllSectionWindows())
        if (tcEntry* pEntry = pWindow ? pWindow->GetSelectedEntry() : nullptr)
            pWindow->SetSelectedEntry(pEntry->GetID(), true);
}

void CController::OnDocEvent(tcEvent* pEvent, void* pContext, void*, void* pSecond)
{
    // The context is the controller that was given to AddHandler, and the last argument is the
    // document the event is about.
    auto* pThis = static_cast<CController*>(pContext);
    auto* pDoc = static_cast<tcDocument*>(pSecond);
    if (!pThis || !pDoc)
        return;
    if (pEvent == &Evt_CreateDoc)
        pThis->OnDocumentCreated(pDoc);
    else if (pEvent == &Evt_DeleteDoc)
        pThis->OnDocumentDeleted(pDoc);
}

void CController::OnDocumentCreated(tcDocument* pDoc)
{
    auto* pCheckout = new tcCheckoutControllerIO(pDoc, nullptr);
    auto it = g_CheckoutControllers.find(pDoc);
    // The map owns the checkout controllers, so one left under the same document address is
    // deleted before its entry is overwritten.
    if (it != g_CheckoutControllers.end() && it->second != pCheckout)
        delete it->second;
    g_CheckoutControllers[pDoc] = pCheckout;
    pDoc->SetCheckoutController(pCheckout);
    pCheckout->SetAutoCheckout(g_Options.m_bAutoCheckout);
    auto* pDocController = new CDocController;
    pDocController->Init(m_pFrame, pDoc);
    // Frees an earlier controller for this document before the map entry is replaced; deleting
    // null is harmless if there was none.
    delete GetDocController(pDoc);
    m_DocControllers[pDoc] = pDocController;
}

void CController::OnDocumentDeleted(tcDocument* pDoc)
{
    auto it = m_DocControllers.find(pDoc);
    if (it != m_DocControllers.end())
    {
        // Cleanup runs while the document and its checkout controller still exist; the checkout
        // controller is removed further down.
        if (it->second)
            it->second->Cleanup();
        delete it->second;
        m_DocControllers.erase(it);
    }
    auto itCheckout = g_CheckoutControllers.find(pDoc);
    if (itCheckout != g_CheckoutControllers.end())
    {
        // The document lets go of the pointer before the object is deleted, so it does not keep a
        // dangling one.
        pDoc->SetCheckoutController(nullptr);
        delete itCheckout->second;
        g_CheckoutControllers.erase(itCheckout);
    }
}
