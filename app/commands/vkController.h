// The controller: the program's command layer. Links in the program's own
// pages reach the command interfaces through it.
#pragma once

#include <string>

class CController
{
public:
    // Runs the calls of a command string carried hex-encoded in a
    // "vantor://COMMANDS_HEX/" link: the payload is the part after
    // "COMMANDS_HEX/", UTF-8 bytes as pairs of hexadecimal digits followed by
    // "?wqt=" and the process's link token. A payload without the token or
    // with any other character runs nothing and is logged. Calls are
    // separated by ';', fields by ',' (double quotes protect commas): kind
    // ("call" in any case: variant call), interface (a handle in decimal or
    // a registered name), method, arguments. A call to no live interface is
    // logged; the other calls still run.
    static void ExecuteCommandsHex(const std::wstring& sPayload);
};
