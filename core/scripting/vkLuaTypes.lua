-- Read by tolua++5.1 before the scripting API's packages: wide texts are
-- Lua strings in UTF-8.
_push_functions['std::wstring'] = 'tLuaPushWString'
_is_functions['std::wstring'] = 'tLuaIsWString'
_to_functions['std::wstring'] = 'tLuaToWString'
