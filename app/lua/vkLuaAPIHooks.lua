-- Read by tolua++5.1 before each package of the scripting API (lua/api.pkg,
-- shell/vkShellScriptBindings.pkg).

-- Wide texts are UTF-8 Lua strings in every form: zero-terminated wide
-- strings, standard wide strings and the toolkit's strings, as values,
-- references and in/out results. The generator knows narrow strings only,
-- so wide pointers are renamed the way it renames char* before it parses.
function preprocess_hook(p)
  p.code = string.gsub(p.code, "([^%w_])wchar_t%s*%*", "%1_wcstring ")
  -- Unsigned parameters convert through 64 bits, then modulo 2^32.
  p.code = string.gsub(p.code, "([^%w_])unsigned%s+int([^%w_])", "%1_vkuint%2")
end

_basic['_wcstring'] = 'wstring'
_basic['std::wstring'] = 'wstring'
_basic['wstring'] = 'wstring'
_basic['wxString'] = 'wstring'
_basic_ctype.wstring = 'tcLuaWPush'
_basic['_vkuint'] = 'number'
-- Byte results that may hold zero bytes are pushed with their length.
_basic['tcLuaBytes'] = 'lbytes'
_basic_ctype.lbytes = 'tcLuaBytes'

-- An element outside 0..size-1 reads as nil and is never written. Only an
-- object the script made with new may be deleted by it; every deleted
-- object's references in Lua are emptied.
function pre_call_hook(f)
  if f.name == 'delete' then
    output('  if (!tLuaTakeScriptOwned(self)) tolua_error(tolua_S, "\'delete\' refused: the object is not the script\'s own", NULL);')
  elseif f.lname == '.geti' then
    output('  if (!tLuaInRange(self, index)) { lua_pushnil(tolua_S); return 1; }')
  elseif f.lname == '.seti' then
    output('  if (!tLuaInRange(self, index)) return 0;')
  end
end

function post_call_hook(f)
  if f.name == 'new' and f.lname == 'new' then
    output('  tLuaMarkNewObject(tolua_S);')
  elseif f.name == 'delete' then
    output('  tLuaForgetObject(self);')
  end
end

-- An entry that a hand-written function stands behind (tLua<Class>_<Name>)
-- reports its Lua name in its errors.
function output_error_hook(sFormat, sName)
  if type(sName) == 'string' then
    sName = string.gsub(sName, '^tLua%w+_', '')
  end
  return string.format(sFormat, sName)
end
