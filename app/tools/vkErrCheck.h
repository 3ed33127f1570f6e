// The document error check of a section window: the content checks
// (markup and brackets, redundant blanks, entities, inline references,
// duplicate translations), their two entry filters, the error list of one
// entry for the preview, and the report in the search panel.
#pragma once

#include "model/vkFilter.h"
#include "model/vkDTDValidate.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class tiSectionFace;
class tcAttribute;
class tcDocument;
class tcEntry;
class tcError;
class tcLanguage;
class tcSpecialType;
class tcNode;
class tcProgress;
struct tsHighlight;

// ---- markup and brackets ----

// One faulty text of a tree: the node, the attribute whose value is faulty
// (null for a text node's text) and the messages of that text.
struct tsMarkupError
{
    tcNode* pNode = nullptr;
    tcAttribute* pAttribute = nullptr;
    std::vector<std::wstring> asMessages;
};

// True when the markup codes and brackets of the text nest (null and ""
// are sound); otherwise appends the messages and answers false.
bool tCheckMarkupAndBrackets(const wchar_t* sText, std::vector<std::wstring>& asMessages);
// Checks the node's own text and text attributes, appending one record per
// faulty text; always true, so that a walk goes on.
bool tCollectMarkupErrors(tcNode* pNode, std::vector<tsMarkupError>& aRecords);
// The same as a visitor of tcNode::ForAllNodes; pRecords is a
// std::vector<tsMarkupError>.
bool tCollectMarkupErrorsVisitor(tcNode* pNode, void* pRecords);

class tcFilterMarkupOrBracketError : public tcFilter
{
public:
    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;
};

// ---- redundant blanks (U+0020 only) ----

bool tHasRedundantWhitespace(const wchar_t* sText);
std::wstring tCollapseRedundantWhitespace(const wchar_t* sText);
// True when any text or text attribute of the node or below holds
// redundant blanks. With bRepair the texts are collapsed (fixed attributes
// stay as they are); the caller asks the modification gate first.
bool tFixRedundantWhitespace(tcDocument* pDoc, tcNode* pNode, bool bRepair);

class tcFilterRedundantWhitespace : public tcFilter
{
public:
    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;
};

// ---- entities, inline references, duplicate translations ----

// The entity names of the DTD of the node's tree (empty without one).
std::unordered_set<std::wstring> tEntityNamesOf(tcNode* pNode);
bool tIsDefinedEntityName(const std::unordered_set<std::wstring>& setEntities, const std::wstring& sName);
// Both append one node per fault, for the entries below the section node.
void tFindUndefinedEntities(tcNode* pSection, std::vector<tcNode*>& apNodes);
void tFindInvalidInlineReferences(tcNode* pSection, std::vector<tcNode*>& apNodes);
bool tHasDuplicateTranslations(tcEntry* pEntry);
// The same checks of one node, for walks that visit every node once.
void tFindUndefinedEntitiesInNode(tcNode* pNode, const std::unordered_set<std::wstring>& setEntities,
                                  std::vector<tcNode*>& apNodes);
// The document's reference-target role when it selects anything; null
// without one (or for a node that is no language section).
tcSpecialType* tInlineReferenceRole(tcNode* pSection);
void tFindInvalidInlineReferencesInNode(tcNode* pNode, tcLanguage* pLanguage, tcSpecialType* pRole,
                                        std::vector<tcNode*>& apNodes);
// The node's own text or text attributes hold redundant blanks.
bool tNodeHasRedundantWhitespace(tcNode* pNode);

// ---- the entry error list of the preview ----

void GetEntryErrors(tcEntry* pEntry, std::vector<tcError>& aErrors);
void tGetEntryRefErrors(tcDocument* pDoc, tcEntry* pEntry, std::vector<tcError>& aErrors);

// ---- the check and its report ----

// The eleven result lists of one run; pointers into the document.
struct tsErrorCheckLists
{
    std::vector<SConstraintViolation> bc;
    std::vector<SOrderViolation> bo;
    std::vector<SRequiredAttribute> mr;
    std::vector<tcNode*> pa;
    std::vector<tcNode*> paFirstError;
    std::vector<tcNode*> ue;
    std::vector<tcNode*> ir;
    std::vector<tcNode*> ed;
    std::vector<tcNode*> el;
    std::vector<tsMarkupError> bm;
    std::vector<tcNode*> rw;
    std::vector<tcNode*> dt;

    // Records of all lists (the parallel first-error list not counted).
    size_t Total() const;
};

// At most this many items of a category are rendered.
constexpr int ERRORCHECK_MAX_SHOWN = 400;

void tAppendErrorCheckSummaryLine(std::string& sHTML, const char* sCode, const std::wstring& sTitle, int nCount);
void tAppendErrorCheckHeading(std::string& sHTML, const char* sCode, const std::wstring& sTitle, int nCount);
// Writes the page for the lists and shows it in the window's search panel
// when it has one.
void tBuildErrorCheckReport(tiSectionFace* pWindow, tcDocument* pDoc, tsErrorCheckLists& lists, std::string& sHTML);
// The report's link colour: six hexadecimal digits, else the report's grey.
std::string tErrorCheckLinkColour(const std::string& sColour);

// Runs the checks of one section without progress, report or window
// (what DoErrorCheck walks). The progress may be null; its answers count
// as the dialog's.
void tRunErrorCheckWalks(tcDocument* pDoc, tcNode* pSection, tsErrorCheckLists& lists, tcProgress* pProgress);

// Makes the progress reporter of the next check; empty: the progress
// dialog with a user, else a silent one. Tests script the answers.
extern std::function<std::unique_ptr<tcProgress>()> g_fnErrorCheckProgress;

// The repair of the report's [FIX] and [FIX ALL] links ("ALL" or an entry
// ID): only where the user may edit entries and the gate agrees.
void tFixRedundantWhitespaceLink(tiSectionFace* pWindow, const std::wstring& sArgument);

// The document error check of every section window, after loading every
// entry; writes its usage line first. False without a document or when the
// load did not finish.
bool tErrorCheck();

// Fills the preview's entry-error seam.
void tInstallErrorCheckSeams();
