#pragma once
// The menu that opens the analysis settings window at one of its pages, as the schematic and
// graph windows offer it in their menus, tool-bar drop-downs and pop-up menus.

class CGuiDoc;
class CWinSettings;
class QMenu;
class QString;
class QWidget;

// Items "Simulation", "Add traces", "Format traces" and "Screen" (the pages 0 to 3 of the
// shell's open_settings hook) for the analysis of ws; the items are enabled while the hook is
// set. The menu belongs to parent.
QMenu* MakeSettingsMenu(CGuiDoc* doc, CWinSettings* ws, const QString& title, QWidget* parent);
