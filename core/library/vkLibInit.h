// Library start-up and shut-down. Both run by themselves when the library is
// loaded and when the process ends; the program never calls them.
#pragma once

void tLibInit();
void tLibDone();
