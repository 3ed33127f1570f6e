// The sockets of a curl transfer, opened so that no child process the
// program starts (a web view's own process, a tool) inherits them.
#pragma once

// Makes every socket the handle opens close-on-exec; pCURL is a CURL*.
void tCURLOpenSocketsCloseOnExec(void* pCURL);
