// A small dictionary document for export tests: entry type 4 with headword
// (1), homonym number (6), incomplete flag (8) and a part-of-speech list
// attribute (20) whose list has a label set; senses (5) with text; a
// references element (6); a subentry type (9) with a headword attribute
// (30); optionally the generated-reference types 7500/7501 and the roles 5,
// 6 and 200; two sections, the second right to left; a style set with an
// output order and a mask that hides verbs.
#pragma once

#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"

#include <wx/string.h>

#include <string>
#include <vector>

class tcAttrList;
class tcLabelSet;
class tcReferences;
class tcStyles;
class tcSubentry;

namespace qtest
{
struct tsExportFixtureOptions
{
    // Element types 7500 (attribute 7510) and 7501 (7520, 7521, 7522).
    bool bSmartRefs = false;
    // Roles 5 and 6 on the entry headword, 200 on the subentry headword.
    bool bRoles = false;
    // The default sort method for both sections; without it sections
    // append.
    bool bSorting = true;
    // The default entries (see the constructor); without them the sections
    // are empty.
    bool bEntries = true;
};

class tcExportFixture
{
public:
    // With bEntries: section 1 "English" holds apple (noun, sense "a round
    // fruit"), bank 1 (noun, sense "money"), bank 2 (verb), cherry
    // (incomplete) and a reference from apple to bank 1; section 2 "Arabic"
    // (right to left) holds salaam.
    explicit tcExportFixture(const tsExportFixtureOptions& options = tsExportFixtureOptions());
    ~tcExportFixture();

    tcEntry* AddEntry(tcLanguage* pSection, const wchar_t* sLemma, int nHom = 0, const wchar_t* sPOS = nullptr);
    tcNode* AddSense(tcNode* pParent, const wchar_t* sText);
    tcReferences* AddReference(tcEntry* pFrom, tcEntry* pTo);
    tcSubentry* AddSubentry(tcNode* pParent, const wchar_t* sHeadword);
    // The entry of the section with that headword and homonym number.
    tcEntry* Find(tcLanguage* pSection, const wchar_t* sLemma, int nHom = 0) const;

    wxString m_sOldDataPath;
    tcDocument doc;
    tcDictionary* pRoot = nullptr;
    tcLanguage* pSection1 = nullptr;
    tcLanguage* pSection2 = nullptr;
    tcElement* pEntryElement = nullptr;
    tcElement* pSenseElement = nullptr;
    tcElement* pRefsElement = nullptr;
    tcElement* pSubentryElement = nullptr;
    tcAttribute* pLemma = nullptr;
    tcAttribute* pHom = nullptr;
    tcAttribute* pIncomplete = nullptr;
    tcAttribute* pPOS = nullptr;
    tcAttribute* pSubHeadword = nullptr;
    tcAttrList* pPOSList = nullptr;
    tcLabelSet* pShortLabels = nullptr;
    tcStyles* pStyles = nullptr;
    unsigned nNoun = 0;
    unsigned nVerb = 0;
};

// Text-search additions ------------------------------------------------------
// Parts that the search filter tests add to the default fixture: a visible
// text attribute "Definition" (40) on senses; on entries a visible text
// attribute "Note" (41), a user stamp "ChangedBy" (42, user-changed kind) and
// a notes field "Remark" (43, the first section's notes role); a reference
// back from bank 1 to apple; an error node holding a text under cherry.
struct tsSearchFixtureParts
{
    tcAttribute* pDefinition = nullptr;
    tcAttribute* pNote = nullptr;
    tcAttribute* pChangedBy = nullptr;
    tcAttribute* pRemark = nullptr;
    tcNode* pErrorNode = nullptr;
    tcNode* pErrorText = nullptr;
};
tsSearchFixtureParts tAddSearchFixtureParts(tcExportFixture& f);
}

// ---- The fixture of the check, pattern and operand filters ----
namespace qtest
{
// What BuildCheckFixture adds to an export fixture made without its
// default entries (bEntries false).
//
// Schema: a list Domain ("food", "finance"); Entry gets ChangedBy (40,
// last-modified user), CreatedBy (41, creating user) and Tags (42,
// multi-list over Domain); Sense gets Def (50,
// text) and Note (51, text); new element types Definition (10, text) and
// Example (11, with the required text attribute Source, 60), both allowed
// under Sense. Users 5 "eva" and 7 "max". A second style set "Nouns hidden"
// masks nouns (the fixture's own set masks verbs).
//
// Section 1 "English":
//   apple (noun, ChangedBy 5, Tags {food, finance})
//     sApple1 Def "fruit" { Definition, Definition, Example (Source "x") }
//     sApple2 Def "fruit" Note "fruit"
//     References -> bank 1, -> cherry
//   bank 1 (noun, ChangedBy 7, CreatedBy 5, Tags {})
//     References -> apple
//   bank 2 (verb)
//     sBank2 { Example (no Source) }
//   cherry (ChangedBy 5)
//     sCherry { error node of code 19 }
//     References -> bank 2, -> entry ID 999999 (not in the document)
// Section 2 "Arabic":
//   salaam
//     References -> apple
struct tsCheckFixture
{
    tcAttribute* pChangedBy = nullptr;
    tcAttribute* pCreatedBy = nullptr;
    tcAttribute* pTags = nullptr;
    tcAttrList* pDomainList = nullptr;
    unsigned nFood = 0;
    unsigned nFinance = 0;
    tcAttribute* pDef = nullptr;
    tcAttribute* pNote = nullptr;
    tcAttribute* pSource = nullptr;
    tcElement* pDefinitionElement = nullptr;
    tcElement* pExampleElement = nullptr;
    tcStyles* pNounsHidden = nullptr;
    tcEntry* pApple = nullptr;
    tcEntry* pBank1 = nullptr;
    tcEntry* pBank2 = nullptr;
    tcEntry* pCherry = nullptr;
    tcEntry* pSalaam = nullptr;
    tcNode* pAppleSense1 = nullptr;
    tcNode* pAppleSense2 = nullptr;
    tcNode* pBank2Sense = nullptr;
    tcNode* pCherrySense = nullptr;
    tcNode* pErrorNode = nullptr;
    tcReferences* pAppleRefs = nullptr;
    tcReferences* pBank1Refs = nullptr;
    tcReferences* pCherryRefs = nullptr;
    tcReferences* pSalaamRefs = nullptr;
};
void BuildCheckFixture(tcExportFixture& f, tsCheckFixture& c);
// Appends a new element node of the type to the parent.
tcNode* AddChildOfType(tcExportFixture& f, tcNode* pParent, tcElement* pElement);
}
