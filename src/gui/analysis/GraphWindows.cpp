/*
 * Builds the transient or the AC graph window and hands its ownership to the caller.
 */
#include "gui/analysis/FreqWinForm.h"
#include "gui/analysis/GraphWinBase.h"
#include "gui/analysis/TranWinForm.h"

std::unique_ptr<CGraphWin> MakeGraphWindow(QMdiArea* area, CGuiDoc* doc, bool transient) {
    if (transient) return std::make_unique<TTranWinForm>(area, doc);
    return std::make_unique<TFreqWinForm>(area, doc);
}
