// Pages of a notebook laid out before the notebook is first shown.
#pragma once

class wxBookCtrlBase;

// Gives every page of the book the size of the book's page area and lays
// it out. Pages made after the book was sized (or added while it was
// hidden) otherwise keep the toolkit's placeholder size until first shown,
// and their lists, check boxes and buttons are then allocated below the
// least size the toolkit can draw them in. Books inside the pages are laid
// out the same way. Call it once the book itself has its size (after the
// window's Layout).
void tLayOutBookPages(wxBookCtrlBase* pBook);
