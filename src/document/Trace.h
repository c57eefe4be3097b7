#pragma once
// A trace: one curve of a graph window and its runs. So far it holds the
// settings that its runs read while points are stored, looked up and cached
// for drawing; the rest of the trace joins it here.

#include "solver/Annotations.h"

#include <memory>

class CData;

class CTrace {
public:
    bool transient = true; // a trace of the transient analysis, else of the AC analysis
    int mode = 0;          // 0 analog, 1 digital, 2 bus
    int ac_out = 0;        // AC output view: 0 magnitude and phase, 1 real part, 2 imaginary part
    double shift = 0.0;    // added to the x of every point read from the runs
    double dig_threshold = 2.5;
    int dig_style = 0;
    int bus_content = -1;
    int bus_bits = 0;  // 0 means all 32 bits
    int data_bits = 0; // bit count found in the data, used when bus_bits is 0

    // Mapping to the pixels of the graph window that drew the trace last:
    // column = x * map_x_factor + map_x_offset, row = value * map_y_factor + map_y_offset.
    double map_x_factor = 0.0;
    double map_y_factor = 0.0;
    double map_x_offset = 0.0;
    double map_y_offset = 0.0;

    int not_drawn = 0; // points stored since the live drawing last looked

    // Copies of the AC graph window's scale switches, made before it draws the trace.
    bool ac_hlog = false;
    bool ac_vlog = false;
    bool ac_db = false;

    std::unique_ptr<CAnnotations> annotations = std::make_unique<CAnnotations>(nullptr);
    CData* current_run = nullptr; // the run with run id 0, receiving new points
};
