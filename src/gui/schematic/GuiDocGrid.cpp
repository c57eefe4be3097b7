// The value grids that the graph windows ask the document for.

#include "gui/schematic/GuiDoc.h"
#include "platform/gui/Canvas.h"

bool CGuiDoc::DrawTranGrid(kx9::CCanvas*, TRect, CWinSettings*, int) {
    return false;
}

void CGuiDoc::DrawACGrid(kx9::CCanvas*, TRect, CWinSettings*, bool) {}

void CGuiDoc::DrawACPhaseGrid(kx9::CCanvas*, TRect, CWinSettings*, int) {}

void CGuiDoc::DrawACVertGrid(kx9::CCanvas*, TRect, CWinSettings*, int) {}
