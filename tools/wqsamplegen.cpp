// wqsamplegen writes the sample termbase that the start page offers: a small
// computing glossary with an English and a French section, saved with the
// library's native writer. Its styles name DejaVu fonts (Debian's
// fonts-dejavu-core), so opening it reports no missing font.
//
// Usage: wqsamplegen OUTPUT-FILE
#include "foundation/vkPaths.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"
#include "model/vkSchemaBuild.h"

#include <wx/filename.h>
#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Element type and attribute IDs of the sample's schema.
enum : unsigned
{
    // These IDs tie the schema to the content: BuildSample registers the types and attributes
    // under them, and AddSection allocates elements and sets attributes by the same numbers.
    // ATTR_NAME and ATTR_LEMMA can both be 1 because an attribute ID is looked up on its own
    // element type, the first on Language and the second on Entry.
    ID_ROOT = 1,
    ID_SECTION = 2,
    ID_ENTRY = 4,
    ID_SENSE = 5,
    ATTR_NAME = 1,
    ATTR_LEMMA = 1,
    ATTR_POS = 10000,
};

// Each row becomes one optional attribute of the root type. The IDs are explicit and not
// consecutive (5 is followed by 8), so a row's position in the table says nothing about its ID.
const struct
{
    unsigned nID;
    const wchar_t* sName;
} kRootAttributes[] = {{1, L"Name"}, {2, L"Description"}, {3, L"CreatedBy"}, {4, L"Copyright"}, {5, L"URL"},
                       {8, L"SoundPath"}};

// Headword, part of speech, definition.
struct tsTerm
{
    // The three pointers refer to string literals, so they stay valid for the whole run and
    // nothing has to free them.
    const wchar_t* sHeadword;
    const wchar_t* sPOS;
    const wchar_t* sDefinition;
};

// A new row needs no other change, since both the loop bound and the reported count come from
// std::size of this array.
const tsTerm kEnglish[] = {
    {L"backup", L"n", L"A copy of data kept so that it can be restored after a loss."},
    {L"bandwidth", L"n", L"The amount of data a connection carries per second."},
    {L"bit", L"n", L"The smallest unit of information, 0 or 1."},
    {L"browser", L"n", L"A program that shows web pages."},
    {L"bug", L"n", L"A fault in a program."},
    {L"byte", L"n", L"A group of eight bits."},
    {L"cache", L"n", L"A store of recently used data kept close at hand."},
    {L"compile", L"v", L"To translate source code into a program."},
    {L"cursor", L"n", L"The mark that shows where text will be entered."},
    {L"database", L"n", L"An organised collection of records."},
    {L"debug", L"v", L"To find and remove faults in a program."},
    {L"download", L"v", L"To copy a file from a server to this computer."},
    {L"encryption", L"n", L"Turning data into a form that only key holders can read."},
    {L"file", L"n", L"A named collection of data on a disk."},
    {L"firewall", L"n", L"A filter that blocks unwanted network traffic."},
    {L"folder", L"n", L"A container for files."},
    {L"hardware", L"n", L"The physical parts of a computer."},
    {L"keyboard", L"n", L"The set of keys used to type."},
    {L"memory", L"n", L"Where a computer keeps data while it works."},
    {L"network", L"n", L"Computers connected so that they can exchange data."},
    {L"password", L"n", L"A secret word that proves who a user is."},
    {L"printer", L"n", L"A device that puts text and images on paper."},
    {L"screen", L"n", L"The surface on which a computer shows its output."},
    {L"server", L"n", L"A computer that offers services to others."},
    {L"software", L"n", L"The programs that run on a computer."},
    {L"spreadsheet", L"n", L"A table of cells that can hold numbers and formulas."},
    {L"upload", L"v", L"To copy a file from this computer to a server."},
    {L"virus", L"n", L"A program that copies itself into other programs."},
    {L"window", L"n", L"A framed area of the screen that shows one program's content."},
    {L"word processor", L"n", L"A program for writing and formatting text."},
};

// Rows are in alphabetical order with accents ignored, so "écran" stands between "dossier" and
// "fenêtre". The accented literals need the compiler to read this source as UTF-8. Nouns carry
// their gender in the second column, as in "n f".
const tsTerm kFrench[] = {
    {L"base de données", L"n f", L"Ensemble organisé d'enregistrements."},
    {L"bogue", L"n m", L"Erreur dans un programme."},
    {L"clavier", L"n m", L"Ensemble des touches qui servent à taper."},
    {L"compiler", L"v", L"Traduire un code source en programme."},
    {L"courriel", L"n m", L"Message envoyé par le réseau."},
    {L"curseur", L"n m", L"Repère qui montre où le texte sera saisi."},
    {L"dossier", L"n m", L"Conteneur de fichiers."},
    {L"écran", L"n m", L"Surface sur laquelle l'ordinateur affiche ses résultats."},
    {L"fenêtre", L"n f", L"Zone encadrée de l'écran qui montre le contenu d'un programme."},
    {L"fichier", L"n m", L"Ensemble nommé de données sur un disque."},
    {L"imprimante", L"n f", L"Appareil qui imprime textes et images sur papier."},
    {L"logiciel", L"n m", L"Programmes qui tournent sur un ordinateur."},
    {L"matériel", L"n m", L"Parties physiques d'un ordinateur."},
    {L"mémoire", L"n f", L"Lieu où l'ordinateur garde les données pendant son travail."},
    {L"mot de passe", L"n m", L"Mot secret qui prouve l'identité d'un utilisateur."},
    {L"navigateur", L"n m", L"Programme qui affiche les pages web."},
    {L"octet", L"n m", L"Groupe de huit bits."},
    {L"pare-feu", L"n m", L"Filtre qui bloque le trafic réseau indésirable."},
    {L"réseau", L"n m", L"Ordinateurs reliés pour échanger des données."},
    {L"sauvegarde", L"n f", L"Copie des données gardée pour les restaurer après une perte."},
    {L"serveur", L"n m", L"Ordinateur qui offre des services aux autres."},
    {L"tableur", L"n m", L"Tableau de cellules qui contiennent nombres et formules."},
    {L"télécharger", L"v", L"Copier un fichier d'un serveur vers cet ordinateur."},
    {L"traitement de texte", L"n m", L"Programme pour écrire et mettre en forme du texte."},
    {L"virus", L"n m", L"Programme qui se copie dans d'autres programmes."},
};

using qschema::AddAttr;
using qschema::AddType;

// Turns one table into a language section. The schema must already be registered and pDict must be
// the document's dictionary, because elements are allocated by ID. The count is passed separately
// because an array decays to a pointer here and loses its size.
void AddSection(tcDocument& doc, tcDictionary* pDict, const wchar_t* sName, const tsTerm* pTerms, size_t nTerms)
{
    tcLanguage* pLang = pDict->AddLanguage(sName, 0);
    // Entries are gathered first and handed to the section in one call after the loop, not one at
    // a time.
    std::vector<tcEntry*> aEntries;
    for (size_t i = 0; i < nTerms; ++i)
    {
        // The cast is unchecked. It holds because BuildSample registers ID_ENTRY with the kind
        // NODE_ENTRY; changing that kind would make this cast invalid.
        auto* e = static_cast<tcEntry*>(doc.AllocateElementByID(ID_ENTRY, true, false));
        e->SetLemmaSign(pTerms[i].sHeadword);
        tcNode* pSense = doc.AllocateElementByID(ID_SENSE, true, false);
        // The part of speech belongs to the sense, not to the entry, so its style is also attached
        // to the sense type.
        pSense->SetAttributeSByID(ATTR_POS, pTerms[i].sPOS);
        auto* t = static_cast<tcText*>(doc.AllocateTextNode());
        t->SetText(pTerms[i].sDefinition);
        pSense->AddChildLast(t);
        // For the row "bit" the result is an Entry with the headword "bit", holding one Sense
        // whose PartOfSpeech is "n" and whose only child is the definition text.
        e->AddChildLast(pSense);
        aEntries.push_back(e);
    }
    pLang->InsertEntries(aEntries);
}

// The one style set: an entry reads as in a printed dictionary, headword
// (bold, larger) first, then the part of speech (italic), then the
// definition.
void AddStyles(tcDocument& doc, tcElement* pRoot, tcElement* pSection, tcElement* pEntry, tcElement* pSense)
{
    // Short names keep the long positional argument lists below readable; a value in the wrong
    // position still compiles but styles something else.
    constexpr int I = STYLE_INHERIT;
    constexpr int ON = STYLE_ON;
    // This set has to exist before any style is added, and it is the one fetched below as index 0.
    doc.AddStyleSet(new tcStyles(L"Default styles"));
    tAddStyleElement(&doc, pEntry, L"DejaVu Serif", 11, I, I, I, I, I, nullptr, nullptr, nullptr, nullptr,
                     L"000000", L"FFFFFF", nullptr, nullptr, nullptr);
    tAddStyleElement(&doc, pSense, L"DejaVu Serif", -1, I, I, I, I, I, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, L";");
    // The headword is set at 13 against 11 for the entry around it, in a sans face and a dark
    // blue, so it stands out from the definition.
    tAddStyleAttribute(&doc, pEntry, pEntry->FindAttributeByID(ATTR_LEMMA), L"DejaVu Sans", 13, ON, I, I, I, I,
                       nullptr, nullptr, nullptr, nullptr, L"102060", nullptr, nullptr, nullptr, nullptr);
    tAddStyleAttribute(&doc, pSense, pSense->FindAttributeByID(ATTR_POS), L"DejaVu Serif", -1, I, ON, I, I, I,
                       nullptr, nullptr, L" ", L" ", nullptr, nullptr, nullptr, nullptr, nullptr);
    // Covers the attributes of the root and the section, six from kRootAttributes plus the
    // section's Name, which makes seven styles. Attributes added to either type later are picked
    // up without a change here.
    for (tcElement* pElement : {pRoot, pSection})
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            tAddStyleAttribute(&doc, pElement, pElement->GetAttribute(static_cast<int>(a)), L"DejaVu Sans", -1, I, I,
                               I, I, I, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr);
    // Attributes before children and text: the headword leads the entry,
    // the part of speech its sense.
    tcStyles* pStyles = doc.GetStyleSet(0);
    // Runs after the last style is added, so that the ordering covers all of them.
    tSetStyleOrderToDTDOrder(pStyles, doc.GetDTD());
    // The result is used without a null check; this relies on the entry style added at the top of
    // this function.
    tcStyleElement* pEntryStyle = pStyles->FindElementStyle(pEntry);
    pEntryStyle->bParagraph = true;
    // A hanging indent: the left indent of 5 and the first-line offset of -5 cancel out, so the
    // headword starts at the margin and wrapped lines sit 5 in.
    pEntryStyle->fIndent = -5;
    pEntryStyle->fIndentL = 5;
    pEntryStyle->fSpaceA = 4;
}

// The order matters: schema first, then the styles that look up its types and attributes, then the
// content allocated from it.
void BuildSample(tcDocument& doc)
{
    doc.CreateDoc(L"Sample glossary");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pRoot = AddType(dtd, L"Dictionary", ID_ROOT, NODE_DICTIONARY);
    // The root's attributes hold the termbase's name and description.
    for (const auto& a : kRootAttributes)
        AddAttr(pRoot, a.nID, ATTR_CDATA, a.sName, ATTRDEF_IMPLIED, nullptr, nullptr, ATTRFLAG_FIXED);
    tcElement* pSection = AddType(dtd, L"Language", ID_SECTION, NODE_SECTION);
    AddAttr(pSection, ATTR_NAME, ATTR_CDATA, L"Name");
    tcElement* pEntry = AddType(dtd, L"Entry", ID_ENTRY, NODE_ENTRY);
    AddAttr(pEntry, ATTR_LEMMA, ATTR_CDATA, L"LemmaSign");
    tcElement* pSense = AddType(dtd, L"Sense", ID_SENSE, NODE_NODE, ELEMENTFLAG_PCDATA);
    AddAttr(pSense, ATTR_POS, ATTR_CDATA, L"PartOfSpeech");
    // These rules mirror what AddSection builds. An entry must have at least one sense, and each
    // sample entry gets exactly one.
    pRoot->AddChildElement(pSection, CHILD_ZEROORMORE, 0);
    pSection->AddChildElement(pEntry, CHILD_ZEROORMORE, 0);
    pEntry->AddChildElement(pSense, CHILD_ONEORMORE, 0);

    AddStyles(doc, pRoot, pSection, pEntry, pSense);
    doc.SetupDefaultSorting();

    auto* pDict = static_cast<tcDictionary*>(doc.AllocateElementByID(ID_ROOT, true, false));
    doc.SetDictionary(pDict);
    pDict->SetDatabaseName(L"Sample glossary");
    AddSection(doc, pDict, L"English", kEnglish, std::size(kEnglish));
    AddSection(doc, pDict, L"French", kFrench, std::size(kFrench));
}
}

// Returns 0 on success, 1 if the file could not be written and 2 for a wrong argument count.
int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: wqsamplegen OUTPUT-FILE\n");
        return 2;
    }
    // Declared before the document, so it is destroyed after it and wxWidgets stays initialised
    // for the document's whole life.
    wxInitializer init;
    tApp()->SetNoUserInteraction(true);
    // The data directory is taken from the path the program was started with, so English.lang is
    // looked for beside the executable.
    g_sDataPath = wxFileName(wxString::FromUTF8(argv[0])).GetPath();
    // The users' privilege names are looked up as the document is made.
    const std::wstring sCatalogue = (g_sDataPath + "/English.lang").ToStdWstring();
    g_LocEngine.LoadLocStrings(sCatalogue.c_str(), true, false);
    const wxString sOut = wxString::FromUTF8(argv[1]);
    // wxPATH_MKDIR_FULL creates missing parent directories too and accepts one that already
    // exists. The result is not tested here; an unusable directory shows up as a failed save.
    wxFileName::Mkdir(wxFileName(sOut).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    tcDocument doc;
    BuildSample(doc);
    int nResult;
    {
        // The inner block ends the file object's life before the document is deleted. The document
        // is a local of main that the file only borrows, hence the detach after saving.
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        nResult = file.SaveAs(sOut.ToStdWstring().c_str(), nullptr);
        file.DetachDoc();
    }
    doc.DeleteDoc();
    // The save result is tested only after the cleanup, so success and failure both release the
    // document. Only negative values count as failure.
    if (nResult < 0)
    {
        std::fprintf(stderr, "wqsamplegen: could not write %s\n", argv[1]);
        return 1;
    }
    // The counts are the table sizes, here 30 and 25, not figures read back from the saved file.
    std::printf("wqsamplegen: %s: sections English (%zu entries), French (%zu entries)\n", argv[1],
                std::size(kEnglish), std::size(kFrench));
    return 0;
}
