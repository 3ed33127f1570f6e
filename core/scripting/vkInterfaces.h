// Named interfaces: objects whose methods are called by name, so that menus,
// links, scripts and other modules can run a command in a module they do
// not link against. The caller knows only the interface's name, the
// method's name and the arguments. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// tcVariant is one argument or result of a variant call: a kind that says
// which member holds the value, the value itself and a text. A plain value
// type, copied freely.
class tcVariant
{
public:
    // Kinds read by the calling rules; any other kind counts as text.
    enum : int32_t
    {
        KIND_BOOL = 0,
        KIND_TEXT = 1,
        KIND_POINTER = 2,
        KIND_INT = 3,
        KIND_FLOAT = 5,
        KIND_DOUBLE = 6,
        KIND_EMPTY = 7,
        KIND_EMPTY2 = 8,
    };

    // The empty variant (kind 7).
    tcVariant() = default;
    explicit tcVariant(bool b) : m_nKind(KIND_BOOL) { m_Value.b = b; }
    explicit tcVariant(int32_t n) : m_nKind(KIND_INT) { m_Value.n = n; }
    explicit tcVariant(void* p) : m_nKind(KIND_POINTER) { m_Value.p = p; }
    explicit tcVariant(float f) : m_nKind(KIND_FLOAT) { m_Value.f = f; }
    explicit tcVariant(double d) : m_nKind(KIND_DOUBLE) { m_Value.d = d; }
    explicit tcVariant(const std::wstring& s) : m_nKind(KIND_TEXT), m_sText(s) {}
    explicit tcVariant(const wchar_t* s) : m_nKind(KIND_TEXT), m_sText(s ? s : L"") {}

    // Which member holds the value.
    int32_t GetKind() const { return m_nKind; }
    // The value read as the kind's type, whatever the kind is.
    bool GetBool() const { return m_Value.b; }
    int32_t GetInt() const { return m_Value.n; }
    void* GetPointer() const { return m_Value.p; }
    float GetFloat() const { return m_Value.f; }
    double GetDouble() const { return m_Value.d; }
    const std::wstring& GetText() const { return m_sText; }

    // The text a string-argument method receives for this variant: "" for
    // the empty kinds, "t" or "f" for a boolean, a signed decimal integer,
    // the pointer in decimal, a float or double in shortest decimal form,
    // and the text for every other kind.
    std::wstring ToArgString() const;

    int32_t m_nKind = KIND_EMPTY;
    // 64 bits: a boolean in the first byte, a 32-bit integer, a float, a
    // double or a pointer.
    // The whole word comes first so that a new variant starts at zero.
    union
    {
        uint64_t u;
        bool b;
        int32_t n;
        float f;
        double d;
        void* p;
    } m_Value{};
    std::wstring m_sText;
};

// tcInterface is the base of every named interface. An interface that takes
// string arguments overrides ICallMethod; one that takes typed arguments
// overrides ICallMethodNew.
class tcInterface
{
public:
    // Leaves the live-interface table, so that no handle outlives it.
    virtual ~tcInterface();
    // Runs the named method with string arguments; true when the method
    // exists and succeeded. The base knows no method.
    virtual bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs);
    // Runs the named method with variant arguments. The base passes the call
    // on to ICallMethod (TmpPassthroughWrapperCall).
    virtual tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs);
    // Runs a method without arguments: ICallMethod with an empty list.
    virtual bool ICallMethod0(const std::string& sMethod);

    // The variants written as strings, in order, for ICallMethod; the result
    // is a boolean variant with ICallMethod's answer and an empty text.
    tcVariant TmpPassthroughWrapperCall(const std::string& sMethod, const std::vector<tcVariant>& aArgs);
    // ICallMethodNew with no arguments, and with one.
    tcVariant ICallMethodNew0(const std::string& sMethod);
    tcVariant ICallMethodNew1(const std::string& sMethod, const tcVariant& arg);
};

// tcInterfaceRegistry is the process-wide map from interface name to
// interface. Names are compared byte by byte ("OpenAI" and "openai" are two
// names). The map does not own the interfaces: whoever registers one
// unregisters it before deleting it. No lock: main thread only.
class tcInterfaceRegistry
{
public:
    // Sets the entry for the name; an earlier interface under that name is
    // neither deleted nor told.
    static void RegisterNamedInterface(const std::string& sName, tcInterface* pInterface);
    // Removes the entry; an unknown name does nothing.
    static void UnregisterNamedInterface(const std::string& sName);
    // The registered interface, or null.
    static tcInterface* FindNamedInterface(const std::string& sName);
    // The interface's ICallMethod; false for an unknown name.
    static bool ICallMethodInNamedInterface(const std::string& sName, const std::string& sMethod,
                                            const std::vector<std::wstring>& asArgs);
    // The interface's ICallMethod with an empty list (not its ICallMethod0);
    // false for an unknown name.
    static bool ICallMethodInNamedInterface0(const std::string& sName, const std::string& sMethod);
};

// The live-interface table: handles by which pages rendered by this process
// name an interface in their links. A handle is assigned on first request
// from a counter that starts at 1 and is never reused; it is written in
// decimal and never stored in a file. Any thread (one lock).

// The interface's handle, entering it in the table on the first request;
// 0 for null.
std::uint64_t tGetInterfaceHandle(tcInterface* pInterface);
// The same in decimal, as links carry it.
std::wstring tGetInterfaceHandleText(tcInterface* pInterface);
// The live interface with that handle, or null.
tcInterface* tFindInterfaceByHandle(std::uint64_t nHandle);
// Removes the interface's entry; nothing for one that has no handle.
void tReleaseInterfaceHandle(tcInterface* pInterface);
