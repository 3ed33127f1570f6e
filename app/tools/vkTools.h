// The Tools menu's tools: their registration in the core's tool plug-in
// registry with the menu icons, the small launchers, and the tools of this
// unit (node sort, cross-reference resolver, copy field, GUID, section
// tools, attribute to text, smart references, Lua scripts).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class tcAttribute;
class tcDTD;
class tcDocument;
class tcElement;
class tcEntry;
class tcNode;
class wxWindow;

typedef void (*tfTool)();

// Menu icon per tool callback; filled by tRegisterToolPlugins, read by the
// frame when it builds the Tools menu.
extern std::map<tfTool, std::wstring> g_ToolIcons;

// One row of the registration table.
struct tsToolRow
{
    enum teCondition
    {
        ALWAYS,
        STRESSTEST,
        EXPERIMENTAL,
        DEVELOPER,
        STRESSTEST_OR_OUTSIDE_BUNDLE
    };
    enum teIcon
    {
        ICON_NONE,
        // g_sDataPath + "/Images/Menu/" + name
        ICON_MENU,
        // g_sDataPath + "/Images/" + name
        ICON_IMAGES,
        // tPathCombineW(g_sDataPath, name)
        ICON_COMBINE
    };
    // The title, or empty when sLocKey gives it.
    const wchar_t* sTitle;
    const char* sLocKey;
    const wchar_t* sDescription;
    teIcon nIcon;
    const wchar_t* sIcon;
    tfTool fn;
    teCondition nCondition;
};
// The rows in registration order, whatever the conditions.
const std::vector<tsToolRow>& tToolRows();

// What the conditions read at registration time; filled from the settings,
// the build and the stress-test flag by tCurrentToolConditions.
struct tsToolConditions
{
    bool bStressTest = false;
    bool bExperimental = false;
    bool bDeveloper = false;
    bool bOutsideBundle = false;
};
tsToolConditions tCurrentToolConditions();
bool tToolRowApplies(const tsToolRow& row, const tsToolConditions& cond);
// The title a row is registered under.
std::wstring tToolRowTitle(const tsToolRow& row);
std::wstring tToolRowIconPath(const tsToolRow& row);

void tRegisterToolPlugins();
void tUnregisterToolPlugins();
void tRegisterBeforeAfterTestsTool();


// The argument list that starts a further instance of this program.
std::vector<std::wstring> tNewAppInstanceArgs();
void tLaunchNewAppInstance();
void tToolLaunch_wqCorpus();
void tToolLaunch_wqCorpusLinked();
void Tool_EnableExperimentalXRefs();

// Takes the tree out of the document (when given) and frees it, unless the
// document keeps it on its deleted list, which frees it later.
void tDelFromDoc(tcDocument* pDoc, tcNode* pNode);

// Refusal text of tools that need the database lock.
extern const wchar_t* const kToolsLockRefusal;
// Whether the document's data source lets a tool change it now (a database
// document needs its lock); tells the user when not.
bool tToolHasDocLock();
// The lock and the right to edit entries, each refusal told to the user.
bool tToolMayEditEntries(tcDocument* pDoc);
// Why entries of the document may not be changed (or created, with
// bCreate): a read-only document type is told as such, not as a missing
// right.
std::wstring tToolEditRefusal(tcDocument* pDoc, bool bCreate = false);
// The open document; without one the user is told that the command needs
// one, and the answer is null.
tcDocument* tToolDocument();
// Whether the open document's section window is made and selected; told
// to the user when not (while a document opens it comes last).
bool tToolHasSectionWindow();
// Says that the open document's window is not made yet.
void tToolWindowNotReady();
// Bulk element/attribute rename of the open document, told when there is none.
void tToolBulkRename();

// Information box (OK, information icon, the translated info title); a
// visible warning without user interaction when bWarnWithoutUser, else
// only the log's "MSG:" line.
void tToolInfo(const std::wstring& sText, bool bWarnWithoutUser = true);
// The dangerous-operation question; true only for Yes. Without user
// interaction the answer is Yes.
bool tToolConfirmDangerous(const std::wstring& sExplanation);

void Tools_GenerateGUID();
// The two text forms joined as the tool shows them.
std::wstring tGUIDToolText(const std::wstring& sRegistryForm);

void Tools_Lua();
void Tools_LuaEntry();

void Tools_NodeSort();

void Tools_CopyField();
// Fills the attribute in the node's subtree, inner nodes first; false when
// the rest of the entry is to be passed over (the gate refused).
bool tCopyField(tcDocument* pDoc, tcEntry* pEntry, tcNode* pNode, tcElement* pElement, tcAttribute* pAttribute,
                const std::vector<std::wstring>& asQueries, const std::wstring& sExtract,
                const std::wstring& sConditionQuery, const std::wstring& sConditionMatch, bool bAddListItems,
                bool bAppend);

void tEditSection();
void tAddSection();
void tDeleteSelectedSection();
// The same tools with their boxes over pParent: the section editor, which is
// modal, asks through these so that no box opens behind it.
void tEditSectionOver(wxWindow* pParent);
void tAddSectionOver(wxWindow* pParent);
void tDeleteSelectedSectionOver(wxWindow* pParent);
void tSectionEditor();

void tConvertAttributeToPCDATA();

void tCreateSmartRefElements();
void tFindElemByID(tcDTD* pDTD, std::map<unsigned, tcElement*>& aElements, unsigned uID);
void tFindAttrByID(tcDTD* pDTD, std::map<unsigned, tcElement*>& aElements, std::map<unsigned, tcAttribute*>& aAttrs,
                   unsigned uElementID, unsigned uAttributeID);

// One field of the document: an element type and an attribute, or the
// element's children when there is no attribute.
struct tsFieldItem
{
    tcElement* pElement = nullptr;
    tcAttribute* pAttribute = nullptr;
};
void Tools_CrossReferenceResolver();
// Appends the items of a ";"-separated "element/attribute" or "element/"
// list that the document's DTD has.
void tGetFieldListFromStr(tcDocument* pDoc, std::vector<tsFieldItem>& aItems, const std::wstring& sText);
