// The one call that the destructors of the model's scriptable classes make,
// so that a scripting layer can forget every reference it handed out to the
// object (a later use then fails cleanly instead of reaching freed memory).
#pragma once

// Called with the address of an object being destroyed, on the thread that
// destroys it; set once by the program, null by default.
typedef void (*tfModelObjectDeleted)(const void* pObject);
void tSetModelObjectDeletedHook(tfModelObjectDeleted fHook);

void tModelObjectDeleted(const void* pObject);
