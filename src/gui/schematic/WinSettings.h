#pragma once
// The saved settings of a document's windows live with the graph layer, which draws their
// legend and owns their scales.

#include "gui/analysis/WinSettings.h"
