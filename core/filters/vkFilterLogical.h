// The combination filters: conjunction, disjunction, negation and node
// intersection. Their operands are the base's child list, not owned.
#pragma once

#include "model/vkFilter.h"

// tcFilterAnd passes when every operand passes ("AND").
class tcFilterAnd : public tcFilter
{
public:
    tcFilterAnd(tcFilter* pA, tcFilter* pB);
    explicit tcFilterAnd(std::vector<tcFilter*>* pFilters);

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    bool CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;
    // Flattens conjunctions in the last position into this one.
    void Optimise(std::vector<tcFilter*>* pDetached = nullptr) override;
    void CalcAllPasses(std::set<int>& aAllEntries) override;
};

// tcFilterOr passes when some operand passes ("OR"); with a highlight
// vector every operand is asked, so that every reason is marked.
class tcFilterOr : public tcFilter
{
public:
    tcFilterOr(tcFilter* pA, tcFilter* pB);
    explicit tcFilterOr(std::vector<tcFilter*>* pFilters);

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    bool CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;
    // Flattens disjunctions in the first and last positions into this one.
    void Optimise(std::vector<tcFilter*>* pDetached = nullptr) override;
    void CalcAllPasses(std::set<int>& aAllEntries) override;
};

// tcFilterNot passes when its one operand fails, and always with an empty
// slot ("NOT"). It never marks anything.
class tcFilterNot : public tcFilter
{
public:
    tcFilterNot();
    explicit tcFilterNot(tcFilter* pFilter);

    // The operand, possibly null (also when a script emptied the list).
    tcFilter* GetFilter() const { return m_apFilters.empty() ? nullptr : m_apFilters[0]; }
    // Replaces the operand; the one replaced is not deleted.
    void SetFilter(tcFilter* pFilter);

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    bool CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;
    void CalcAllPasses(std::set<int>& aAllEntries) override;
};

// tcFilterNodeIntersection passes when all operands mark at least one
// common node; it marks those nodes ("INTERSECTION").
class tcFilterNodeIntersection : public tcFilter
{
public:
    tcFilterNodeIntersection(tcFilter* pA, tcFilter* pB);
    explicit tcFilterNodeIntersection(const std::vector<tcFilter*>* pFilters);

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
};
