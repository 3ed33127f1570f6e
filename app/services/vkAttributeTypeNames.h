// The interface names of the attribute data types, which the schema editor
// and the schema comparison both show.
#pragma once

// The interface name of a data type 0 to 5; "?" for any other value.
const wchar_t* tGetAttributeDataTypeName(int nType);
