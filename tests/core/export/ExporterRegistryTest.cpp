/*
 * Checks the registry that maps exporter IDs to allocation procedures, and the choice of an
 * exporter for a document. Small subclasses show by their dynamic type which procedure was used.
 * The registry and the current selection are globals, which the fixture resets around each test.
 * tAllocCurrentSelectedExporter uses the selected ID for a termbase and ID 0 for a dictionary or
 * no document, and falls back to a plain tcExportFormatted when that yields nothing.
 */
#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "model/vkDocument.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Exporters that tell which procedure made them.
class tcExporterA : public tcExportFormatted
{
};
class tcExporterB : public tcExportFormatted
{
};
// Counts the living tcCountedExporter objects, so a test can see whether deletion through the base
// pointer reached the derived destructor.
int g_nLive = 0;
class tcCountedExporter : public tcExportFormatted
{
public:
    tcCountedExporter() { ++g_nLive; }
    ~tcCountedExporter() override { --g_nLive; }
};

tcExportFormatted* AllocA() { return new tcExporterA; }
tcExportFormatted* AllocB() { return new tcExporterB; }
tcExportFormatted* AllocCounted() { return new tcCountedExporter; }
// Stands for a procedure that is registered but delivers no object.
tcExportFormatted* AllocNone() { return nullptr; }

// Every test starts and ends with an empty registry and no selection.
class ExporterRegistry : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        g_FormattedExporterRegistry.UnregisterAll();
        g_idCurrentFormattedExporter = 0;
    }

    // Lets the smart pointer release exporters through tDelExporter, the counterpart of the
    // allocation functions.
    struct tcDelete
    {
        void operator()(tcExportFormatted* p) const { tDelExporter(p); }
    };
    using tpExporter = std::unique_ptr<tcExportFormatted, tcDelete>;

    static tpExporter Current(tcDocument* pDoc) { return tpExporter(tAllocCurrentSelectedExporter(pDoc)); }
    static bool IsPlain(const tpExporter& p)
    {
        // typeid compares the exact dynamic type, so a derived exporter does not count as plain; a
        // dynamic_cast to the base would accept it.
        return p && typeid(*p) == typeid(tcExportFormatted);
    }

    tcDocument m_Dictionary;
    tcDocument m_Termbase;
    // The tests rely on the names: "Terminology" makes a termbase and "Vantor" a dictionary. A
    // test that chooses by document must call this first.
    void MakeDocuments()
    {
        m_Dictionary.CreateDoc(L"Vantor");
        m_Termbase.CreateDoc(L"Terminology");
    }
};
}

TEST_F(ExporterRegistry, RegistrationReplacementAndRemoval)
{
    tcFormattedExporterRegistry& r = g_FormattedExporterRegistry;
    EXPECT_FALSE(r.IsValidExporterID(0));
    EXPECT_EQ(r.AllocExporter(0), nullptr);

    // ID 1 goes in before ID 0, so that the order check below cannot pass by order of
    // registration.
    r.RegisterFormattedExporter(1, L"Terminology multiple-columns exporter", &AllocA);
    r.RegisterFormattedExporter(0, L"Default formatted exporter", &AllocCounted);
    EXPECT_TRUE(r.IsValidExporterID(0));
    EXPECT_TRUE(r.IsValidExporterID(1));
    EXPECT_FALSE(r.IsValidExporterID(2));
    // Ascending by ID whatever the order of registration.
    ASSERT_EQ(r.GetDescriptors().size(), 2u);
    EXPECT_EQ(r.GetDescriptors().begin()->second.m_nID, 0u);
    EXPECT_EQ(r.GetDescriptors().begin()->second.m_sName, L"Default formatted exporter");

    tcExportFormatted* p = r.AllocExporter(1);
    // dynamic_cast of a null pointer gives null, so this covers a failed allocation too.
    EXPECT_NE(dynamic_cast<tcExporterA*>(p), nullptr);
    r.DelExporter(p);
    r.DelExporter(nullptr);

    // Registering an ID again keeps one descriptor with the new name and
    // procedure.
    r.RegisterFormattedExporter(1, L"Second", &AllocB);
    // Still two descriptors: the second registration of ID 1 replaced the first.
    EXPECT_EQ(r.GetDescriptors().size(), 2u);
    EXPECT_EQ(r.GetDescriptors().at(1).m_sName, L"Second");
    p = r.AllocExporter(1);
    EXPECT_NE(dynamic_cast<tcExporterB*>(p), nullptr);
    tDelExporter(p);

    // Exporters are deleted through the virtual destructor.
    p = r.AllocExporter(0);
    EXPECT_EQ(g_nLive, 1);
    tDelExporter(p);
    EXPECT_EQ(g_nLive, 0);

    r.UnregisterAll();
    EXPECT_FALSE(r.IsValidExporterID(0));
    EXPECT_FALSE(r.IsValidExporterID(1));
    EXPECT_EQ(r.AllocExporter(1), nullptr);
}

TEST_F(ExporterRegistry, ProcedureWithoutExporter)
{
    MakeDocuments();
    g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"None", &AllocNone);
    // Validity means that the ID is registered, not that its procedure yields an object.
    EXPECT_TRUE(g_FormattedExporterRegistry.IsValidExporterID(0));
    EXPECT_EQ(g_FormattedExporterRegistry.AllocExporter(0), nullptr);
    EXPECT_TRUE(IsPlain(Current(&m_Dictionary)));
}

TEST_F(ExporterRegistry, CurrentSelectionByDocumentKind)
{
    MakeDocuments();
    // Empty registry: the plain exporter, the selection stays 0.
    EXPECT_TRUE(IsPlain(Current(&m_Termbase)));
    EXPECT_TRUE(IsPlain(Current(nullptr)));
    EXPECT_EQ(g_idCurrentFormattedExporter, 0u);

    g_FormattedExporterRegistry.RegisterFormattedExporter(0, L"Default formatted exporter", &AllocA);
    g_FormattedExporterRegistry.RegisterFormattedExporter(2, L"Terminology termbase exporter", &AllocB);
    g_idCurrentFormattedExporter = 2;
    // A dictionary always gets ID 0, a termbase the selected one.
    EXPECT_NE(dynamic_cast<tcExporterA*>(Current(&m_Dictionary).get()), nullptr);
    // The temporary owner lives to the end of the statement, so the raw pointer is valid during
    // the cast.
    EXPECT_NE(dynamic_cast<tcExporterB*>(Current(&m_Termbase).get()), nullptr);
    // No document is treated like a dictionary: it gets ID 0, not the selected 2.
    EXPECT_NE(dynamic_cast<tcExporterA*>(Current(nullptr).get()), nullptr);
    EXPECT_EQ(g_idCurrentFormattedExporter, 2u);

    // A selection that is not registered goes back to 0 before the choice.
    g_idCurrentFormattedExporter = 5;
    EXPECT_NE(dynamic_cast<tcExporterA*>(Current(&m_Termbase).get()), nullptr);
    // The selection 5 was overwritten, not just passed over for this call.
    EXPECT_EQ(g_idCurrentFormattedExporter, 0u);

    // Without ID 0 a dictionary falls back to the plain exporter.
    g_FormattedExporterRegistry.UnregisterAll();
    g_FormattedExporterRegistry.RegisterFormattedExporter(2, L"Terminology termbase exporter", &AllocB);
    g_idCurrentFormattedExporter = 2;
    EXPECT_TRUE(IsPlain(Current(&m_Dictionary)));
    EXPECT_NE(dynamic_cast<tcExporterB*>(Current(&m_Termbase).get()), nullptr);
}

TEST_F(ExporterRegistry, TermbaseBySpecialType)
{
    MakeDocuments();
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    // The document was created like a dictionary. This special type alone makes it count as a
    // termbase, so the selected ID 1 is used for it.
    doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    g_FormattedExporterRegistry.RegisterFormattedExporter(1, L"Terminology multiple-columns exporter", &AllocA);
    g_idCurrentFormattedExporter = 1;
    EXPECT_NE(dynamic_cast<tcExporterA*>(Current(&doc).get()), nullptr);
    // Here the choice is ID 0, which is not registered, hence the plain exporter.
    EXPECT_TRUE(IsPlain(Current(&m_Dictionary)));
}

TEST_F(ExporterRegistry, PlainAllocation)
{
    tcExportFormatted* p = tAllocExporter();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(typeid(*p), typeid(tcExportFormatted));
    tDelExporter(p);
    tDelExporter(nullptr);
}

TEST_F(ExporterRegistry, NullProcedureIsAProgrammingError)
{
    // This style runs the death test in a newly started process, which suits a program that may
    // have other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts whatever the dying process prints.
    EXPECT_DEATH(g_FormattedExporterRegistry.RegisterFormattedExporter(3, L"Broken", nullptr), "");
}
