#pragma once
// The piecewise-linear table that every component embeds: the table text of a PWL model with
// the labels of its editor and, during a run, the segments built from the text.
//
// The text is k0, x1, k1, ..., xm, km: slopes and the breakpoints between them. Without a
// breakpoint at 0 it describes the positive half and the table is mirrored about the origin;
// with one it is the whole characteristic. Segment numbers count from the segment that holds
// the argument 0 (number 0), and the owner's discrete state is the present segment.

#include "platform/Text.h"
#include "values/PWLText.h"
#include "values/Param.h"

#include <cstdint>
#include <vector>

class CCalc;
class CCmp;

class CPWL : public CPWLText {
public:
    CCmp* m_owner = nullptr;   // the embedding component; not owned
    AnsiString m_arg_label;    // name of the argument ("V", "I")
    AnsiString m_slope_label;  // name and unit of the slope ("R, Ohm")
    AnsiString m_table_title;  // title of the slope characteristic ("R(V)")
    // Title of the integrated characteristic ("I(V)"). When set, the table also builds the
    // offsets of the integrated function and checks the slopes.
    AnsiString m_function_title;
    std::int32_t m_base = 0;        // number of the lowest segment
    std::int32_t m_top = 0;         // number of the highest segment
    bool m_inverse = false;         // slopes entered as reciprocals
    AnsiString m_editor_function;   // XML "pwlf"
    std::int32_t m_editor_mode = 0; // XML "pwlm": 0 table title, 1 function title
    AnsiString m_built_text;        // the text of the present table
    std::int32_t m_count = 0;       // number of segments
    std::vector<double> m_x;        // lower boundary of segment i (i >= 1)
    std::vector<double> m_k;        // slope of segment i
    std::vector<double> m_u;        // offset of segment i: F = k v + u within it

    explicit CPWL(CCmp* owner = nullptr) : m_owner(owner) {}
    CPWL(const CPWL&) = delete;
    CPWL& operator=(const CPWL&) = delete;
    ~CPWL() override = default;

    // Frees the segments of the last run; the texts stay.
    void ClearPWL();
    // Builds the segments from m_text, unless they were built from that very text already (the
    // owner's state is then kept). A fault is reported against the owner through calc and
    // gives false.
    bool InitPWL(CCalc* calc);
    // Whether v lies in another segment than the owner's state; with commit the state moves
    // there, stopping at segment 0 when it would cross from one side of the origin to the
    // other. A value on a breakpoint belongs to the segment above it.
    bool CheckPWL(double v, bool commit);
    // The slope and offset of the segment of the owner's state; a null pointer is not written.
    // A state outside the table reads its nearest end segment, and an unbuilt table gives 0.
    void GetKU(double* k, double* u) const;
    // The segment number that holds v.
    std::int32_t FindSegment(double v) const;

private:
    bool Fail(CCalc* calc, const AnsiString& message);
};

// The table of a kPWL parameter row, bound to a component's table.
inline CPWL* PWLOf(const CParam& row) {
    return static_cast<CPWL*>(row.PWLText());
}
