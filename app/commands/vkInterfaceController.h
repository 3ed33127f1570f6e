// tcInterfaceController: the named interface "controller" of the command
// controller, the receiver of developer and power-user commands from menus
// and links. Unknown methods answer false; a known method answers true even
// when a missing argument, document or window made it do nothing.
#pragma once

#include "scripting/vkInterfaces.h"

class CController;

class tcInterfaceController : public tcInterface
{
public:
    explicit tcInterfaceController(CController* pController) : m_pController(pController) {}
    CController* GetController() const { return m_pController; }

    // The preview toggles write /Preview SmartPreview and EditPreview (the
    // ones they changed), re-create the previews and remind of a restart;
    // "termbase:add_languages" runs only for a user with privilege 100 who
    // may edit entries, on a termbase outside a database, and logs a
    // refusal.
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& aArgs) override;
    // "AttributeSetFlags" and "AttributeToggleFlag" (attribute definition,
    // flags, [document]): only for an attribute of the DTD of an open
    // document (the given one, else the current one), a user who may edit
    // the DTD and no IO that locks the DTD; refusals are logged and change
    // nothing. "SetOptionShowAllFieldsDuringFind" (bool) and
    // "TogglePreviewMaskedEntries" answer true; "OptionsSetFontSize" (size
    // as float or double, font GUID as text) sets the interface font's
    // size, announces the change and saves the options, false for an
    // unknown font or arguments of other kinds. Any other method: false.
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override;

private:
    CController* m_pController;
};
