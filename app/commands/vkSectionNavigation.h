// The commands that move the keyboard focus between the section windows:
// next, previous, first and last, also offered by name as methods of the
// named interface "WindowCommands". GUI thread only.
#pragma once

class tcInterfaceLambda;

void SectionWindowNext();
void SectionWindowPrevious();
void SectionWindowFirst();
void SectionWindowLast();

// Adds the four commands as methods of the "WindowCommands" interface.
void tAddWindowCommandMethods(tcInterfaceLambda* pInterface);
