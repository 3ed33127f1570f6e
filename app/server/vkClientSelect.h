// The IO type "wqclient": the document another running instance serves,
// opened through its document server. Light on purpose: the shell's
// registration table includes it.
#pragma once

#include <string>

class tcIO;

// A new served-document source with its default address; the caller owns it.
tcIO* tAllocateClientIO();
// Asks for the serving computer's name and port (/wqClient Server and
// Port) and gives the address "http://" + server + ":" + port +
// "/jsonrpc/". False when cancelled; sOut is then left as it was.
bool tSelectDatasource_WQClient(std::wstring& sOut);
