#pragma once
// The shell's hooks that the Components and Variables windows answer together: their running
// (read-only) mode, the text pending in their parameter lists accepted, and rows dropped before
// the component behind them goes.

// Sets the hooks (to the windows that exist then, ElemWinForm and VarWinForm) or clears them.
void SetToolWindowHooks(bool set);
