// Command records: what a menu item shows (title, help text, icon, check
// state) and what choosing it does (a method of a named interface with
// stored arguments, or a plain function). Records nest into trees; a tree
// becomes a pop-up menu or a submenu.
#pragma once

#include "scripting/vkInterfaces.h"

#include <map>
#include <string>
#include <vector>

// tsCommandDesc is one command, a submenu or a separator, by value.
// Property keys: "description" (help text), "icon" (full path of a PNG
// image), "checked" (a check item; "ON"/"OFF", read with tStrIsTrueHelper).
// Kinds, as the menu builders read them: a separator has no interface, no
// method, no function and no children; a submenu has children; a function
// command has m_pfnFunction; an interface command has a method name, called
// with the variant arguments when there are any or m_bCallNew is set, else
// with the string arguments.
struct tsCommandDesc
{
    tsCommandDesc() = default;
    // An interface command with an empty title and nothing else.
    tsCommandDesc(tcInterface* pInterface, const std::string& sMethod)
        : m_sMethod(sMethod), m_pInterface(pInterface)
    {
    }

    std::wstring m_sTitle;
    std::vector<std::wstring> m_asArgs;
    std::vector<tcVariant> m_aVarArgs;
    bool m_bCallNew = false;
    void (*m_pfnFunction)() = nullptr;
    std::map<std::wstring, std::wstring> m_Properties;
    std::string m_sMethod;
    // Not owned; must outlive every menu built from the record.
    tcInterface* m_pInterface = nullptr;
    std::vector<tsCommandDesc> m_aChildren;
};

// tsInterfaceCall is the stored call of one command identifier.
struct tsInterfaceCall
{
    // Not owned.
    tcInterface* m_pInterface = nullptr;
    // False: ICallMethod with m_asArgs; true: ICallMethodNew with m_aVarArgs.
    bool m_bVariant = false;
    std::string m_sMethod;
    std::vector<std::wstring> m_asArgs;
    std::vector<tcVariant> m_aVarArgs;
};

// A binding map: command identifier to its stored call.
using tcInterfaceCallMap = std::map<int, tsInterfaceCall>;

// The one insert rule of every binding map: the identifier's entry (made
// when absent) gets the interface, the method and the one argument list of
// its form; the other list stays as it was.
void tStoreInterfaceCall(tcInterfaceCallMap& map, int nID, tcInterface* pInterface, const std::string& sMethod,
                         const std::vector<std::wstring>& asArgs);
void tStoreInterfaceCall(tcInterfaceCallMap& map, int nID, tcInterface* pInterface, const std::string& sMethod,
                         const std::vector<tcVariant>& aVarArgs);

// "vantor://COMMANDS_HEX/" followed by the command text as UTF-8, each byte
// two upper-case hexadecimal digits, and the process's link token suffix.
std::wstring tMakeCommandsHexLink(const std::wstring& sCommands);
