// The schemas a new document is given: a minimal dictionary, a minimal
// termbase and the full default dictionary, and builders that add one
// feature each. Each runs on a document on which CreateDoc has run.
#pragma once

class tcDocument;

void CreateEmptyVantorDTD(tcDocument* pDoc);
void CreateEmptyTermDTD(tcDocument* pDoc);
void CreateDefaultVantorDTD(tcDocument* pDoc);

// Feature builders.
void CreatePOSAndLabelLists(tcDocument* pDoc);
void CreateNounClassList(tcDocument* pDoc);
void CreateDefaultRefLabels(tcDocument* pDoc);
void CreateXMLPredefinedEntities(tcDocument* pDoc);
void CreateDefaultEntities(tcDocument* pDoc);
void CreateDefaultPOSs(tcDocument* pDoc);
// Need a root with its sections; without one they do nothing.
void SetupDefaultAutonumbering(tcDocument* pDoc);
void CreateDefaultLabelSets(tcDocument* pDoc);
