#pragma once

// The bits of CCalc::commands: the GUI thread ORs them in while a run is paused or going on;
// the worker reads them once a call and clears the bits it read.
struct CalcCommand {
    static constexpr int kTraces = 2;  // the traces are set up again
    static constexpr int kEdited = 4;  // the schematic was edited: the run is rebuilt
    static constexpr int kAll = 65535;  // a new run rebuilds everything
};
