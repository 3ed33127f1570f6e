// The objects a running Lua script works on. Filters, style modifiers and
// entry actions set them around each call and put the earlier values back,
// so that nested runs (a filter calling an export that runs a modifier) see
// their own objects again afterwards. Plain pointers, kept below every layer
// that sets them; the scripting API binds them (scripting/vkLuaCurrent.pkg).
#pragma once

class tcAttribute;
class tcEntry;
class tcNode;
class tcStyle;

// The node and the entry (the one that holds the node) a script looks at;
// null when no script runs.
extern tcNode* gCurrentNode;
extern tcEntry* gCurrentEntry;
// The style (a copy) a style modifier may change, and the attribute whose
// style it is; null outside attribute styles.
extern tcStyle* gCurrentStyle;
extern tcAttribute* gCurrentStyleAttribute;
// While a multi-value attribute is written: the 1-based index of the item
// after which a separator is written and the number of items; 0 otherwise.
extern int gCurrentGroupItemIndex;
extern int gCurrentGroupItemCount;

// tcLuaCurrentKeeper remembers gCurrentNode and gCurrentEntry and puts them
// back when it goes out of scope.
class tcLuaCurrentKeeper
{
public:
    tcLuaCurrentKeeper() : m_pNode(gCurrentNode), m_pEntry(gCurrentEntry) {}
    ~tcLuaCurrentKeeper()
    {
        gCurrentNode = m_pNode;
        gCurrentEntry = m_pEntry;
    }
    tcLuaCurrentKeeper(const tcLuaCurrentKeeper&) = delete;
    tcLuaCurrentKeeper& operator=(const tcLuaCurrentKeeper&) = delete;

private:
    tcNode* m_pNode;
    tcEntry* m_pEntry;
};

// tcLuaStyleCurrentKeeper does the same for a style modifier's run: it also
// puts gCurrentStyle back and leaves gCurrentStyleAttribute null.
class tcLuaStyleCurrentKeeper
{
public:
    tcLuaStyleCurrentKeeper() : m_pStyle(gCurrentStyle) {}
    ~tcLuaStyleCurrentKeeper()
    {
        gCurrentStyle = m_pStyle;
        gCurrentStyleAttribute = nullptr;
    }
    tcLuaStyleCurrentKeeper(const tcLuaStyleCurrentKeeper&) = delete;
    tcLuaStyleCurrentKeeper& operator=(const tcLuaStyleCurrentKeeper&) = delete;

private:
    tcLuaCurrentKeeper m_Objects;
    tcStyle* m_pStyle;
};
