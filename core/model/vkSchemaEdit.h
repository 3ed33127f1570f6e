// Schema editing that keeps a document consistent with its schema: every
// style set's output order and styles, the value slots of existing nodes,
// attribute lists and label sets, cross-reference types. The changing
// functions announce nothing; after a batch the caller calls
// tDTDStructureHasChanged (and tStyleSetsChanged where styles changed).
// They run on the caller's thread without locks.
#pragma once

#include "model/vkAttribute.h"
#include "model/vkElement.h"

#include <string>
#include <vector>

class tcAttrList;
class tcDocument;
class tcDTD;
class tcLanguage;
class tcNode;
class tcRefType;
class tcStyle;
class tcStyles;
class wxString;

// Element types and child relations.
tcElement* AddElement(tcDocument* pDoc, const wchar_t* sName, int nClass, int nID, int nFlags, bool bPCDATA,
                      tcDTD* pDTD);
void AddElementChild(tcDocument* pDoc, tcElement* pParent, tcElement* pChild, teChildRelationConstraint eConstraint,
                     int nFlags);
tcElement* tEnsureElementExists(tcDocument* pDoc, const wchar_t* sName, tcElement* pParent, bool bUnused,
                                teChildRelationConstraint eConstraint);
void tEnsureElementAllowsPCDATA(tcDocument* pDoc, tcElement* pElement);
void DeleteElementHelper(tcDocument* pDoc, unsigned uElementID);
tcElement* CheckElementExists(tcDTD* pDTD, unsigned uElementID);

// Attributes.
tcAttribute* AddElementAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, teType eType,
                                 teDefaultType eDefault, const wchar_t* sDefault, int nID, int nFlags,
                                 bool bCreateList, bool bAddToOrders);
tcAttribute* AddElementListAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName,
                                     const wchar_t* sListName, teType eType, teDefaultType eDefault,
                                     const wchar_t* sDefault, int nID, int nFlags);
tcAttribute* InsertElementAttribute(tcDocument* pDoc, int nPosition, tcElement* pElement, const wchar_t* sName,
                                    teType eType, teDefaultType eDefault, const wchar_t* sDefault, int nID,
                                    int nFlags);
// Note the order: default kind before value type.
tcAttribute* tCreateAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, teDefaultType eDefault,
                              teType eType, bool bCreateList, unsigned uID);
// Converts the definition and every stored value; always true. Into a list
// type, the values join the first list of that name (made when none has it;
// a new list named after the attribute for an empty name).
bool tChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, teType eNewType,
                          wxString sListName);
// As above into that very list of the schema (a null list: a new one named
// after the attribute); two lists may share a name.
bool tChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, teType eNewType,
                          tcAttrList* pList);
void tDeleteAttribute(tcDocument* pDoc, const std::wstring& sElementName, const std::wstring& sAttributeName);
void DeleteAttributeHelper(tcDocument* pDoc, unsigned uElementID, unsigned uAttributeID);
tcAttribute* CheckAttributeExists(tcElement* pElement, unsigned uAttributeID, teType eType);
tcAttribute* CheckElementAndAttributeExist(tcDTD* pDTD, unsigned uElementID, unsigned uAttributeID);
tcAttribute* CheckElementAndAttributeExist(tcDTD* pDTD, unsigned uElementID, unsigned uAttributeID, teType eType);

// Lists, list items and cross-reference types.
tcAttrList* tEnsureListExists(tcDTD* pDTD, const wchar_t* sName);
unsigned Helper_AddListItem(tcDTD* pDTD, tcAttrList* pList, const wchar_t* sText);
unsigned Helper_AddListItemIfNotAlreadyInList(tcDTD* pDTD, tcAttrList* pList, const wchar_t* sText);
bool Helper_SetListItem(tcNode* pNode, const wxString& sText, const wchar_t* sAttributeName);
// Keeps the vector sorted by teStrcmp; true when it inserted.
bool tInsertIfNotPresent(std::vector<wxString>& aTexts, const wxString& sText);
tcRefType* tCreateCrossRefType(tcDocument* pDoc, const wxString& sName);

// Homonyms and announcements.
void tFixLangHomonymNumbers(tcLanguage* pSection, bool bMarkChanged);
void tDTDStructureHasChanged(tcDocument* pDoc, bool bDirty, tcDTD* pDTD);
void tStyleChanged(tcDocument* pDoc, tcStyle* pStyle, bool bDirty);
void tMasksChanged(tcDocument* pDoc, tcStyles* pStyles, bool bDirty);
void tStyleSetsChanged(tcDocument* pDoc, bool bDirty, bool bFireEvent);
