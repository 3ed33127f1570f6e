// The filter panel's selection state of a section window, the section's
// condition list, the catalogue that fills it, and the rule that turns the
// state into one filter tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class tcDocument;
class tcFilter;
class tcTreeItem;

// One condition of the section's list: the list owns the filter; nDepth is
// the indentation level shown in the panel (0 or 1).
struct tsFilterCondition
{
    tcFilter* pFilter = nullptr;
    int nDepth = 0;
};

// tsSpecialFilters holds the ticked conditions (not owned) and how they
// combine. Modes: include 0 all entries, 1 any of, 2 all of, 3 all on one
// node; subtract 0 hide none, 1 hide with any, 2 hide with all, 3 hide with
// all on one node.
struct tsSpecialFilters
{
    tsSpecialFilters() = default;
    // Deletes the category tree; the selected filters stay alive.
    ~tsSpecialFilters();
    tsSpecialFilters(const tsSpecialFilters&) = delete;
    tsSpecialFilters& operator=(const tsSpecialFilters&) = delete;

    // Empties both selections and sets both modes to 0.
    void Clear();
    // Deletes the category tree.
    void DeleteCategories();

    std::vector<tcFilter*> apInclude;
    std::vector<tcFilter*> apSubtract;
    int32_t nIncludeMode = 0;
    int32_t nSubtractMode = 0;
    // Owned root of the catalogue's categories; null without a catalogue.
    tcTreeItem* pCategoryRoot = nullptr;
    // The "User filters:" category inside that tree.
    tcTreeItem* pUserFilters = nullptr;
};

// The combined filter of the state; never null. Every filter it creates is
// appended to apToDelete in the order of creation, for the caller to
// delete; the conditions themselves are never among them.
tcFilter* BuildFilterTree(const tsSpecialFilters& state, std::vector<tcFilter*>& apToDelete);

// Appends the filter to the selection unless it is there (bTicked), or
// removes its first occurrence. A null filter changes nothing.
void SelectFilterCondition(std::vector<tcFilter*>& aList, tcFilter* pFilter, bool bTicked);

// Where the catalogue looks for Lua filter files: the program's folder and
// the user's documents folder with the application's name (either may be
// empty).
struct tsFilterCatalogueFolders
{
    std::wstring sAppPath;
    std::wstring sUserDocuments;
    std::wstring sAppName;
};
// The folders of this process.
tsFilterCatalogueFolders tCurrentFilterCatalogueFolders();

// Builds the category tree into state and appends the catalogue's
// conditions to aConditions (expected empty) for the document.
void tBuildFilterCatalogue(tcDocument* pDoc, const tsFilterCatalogueFolders& folders, tsSpecialFilters& state,
                           std::vector<tsFilterCondition>& aConditions);

// The special-filter plug-ins of the panel's "More filters" menu.
class CSection;
struct tsSpecialFilterPlugin
{
    const wchar_t* sName;
    int (*fRun)(tcDocument* pDoc, CSection* pSection);
};
const std::vector<tsSpecialFilterPlugin>& tGetSpecialFilterPlugins();
// Ask for a depth and put a depth filter (nested depth filter) on the
// section; nothing on cancel. Both answer 0.
int SpecialFilter_Depth(tcDocument* pDoc, CSection* pSection);
int SpecialFilter_NestedDepth(tcDocument* pDoc, CSection* pSection);

// The attribute that marks an entry incomplete (attribute 8 of element 4);
// null when the document, schema, element or attribute is missing.
class tcAttribute;
tcAttribute* FindIncompleteAttributeHelper(tcDocument* pDoc);

// Asks for a whole number from nMin to nMax through the prompt layer; -1
// for a cancel (and without a user).
long tGetNumberFromUser(const std::wstring& sMessage, const std::wstring& sPrompt, const std::wstring& sCaption,
                        long nDefault, long nMin, long nMax);

// Whether every Lua filter of the tree may run for the document, asked
// through the document-script gate with each file's text; a file that
// cannot be read counts as untrusted.
bool tLuaFiltersTrusted(tcDocument* pDoc, tcFilter* pRoot);
