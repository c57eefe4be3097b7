#pragma once
// The piecewise-linear table that every component embeds: the table text of a PWL model with
// the labels of its editor and, during a run, the segments built from the text.

#include "platform/Text.h"

#include <cstdint>
#include <vector>

class CCmp;

class CPWL {
public:
    CCmp* m_owner = nullptr;         // the embedding component; not owned
    AnsiString m_text = "1.0";       // the table text; XML "pwl"
    AnsiString m_arg_label;          // name of the argument ("V", "I")
    AnsiString m_slope_label;        // name and unit of the slope ("R, Ohm")
    AnsiString m_table_title;        // title of the slope characteristic ("R(V)")
    AnsiString m_function_title;     // title of the integrated characteristic ("I(V)")
    std::int32_t m_base = 0;         // number of the lowest segment
    std::int32_t m_top = 0;          // number of the highest segment
    bool m_inverse = false;          // slopes entered as reciprocals
    AnsiString m_editor_function;    // XML "pwlf"
    std::int32_t m_editor_mode = 0;  // XML "pwlm": 0 table title, 1 function title
    AnsiString m_built_text;         // the text of the present table
    std::int32_t m_count = 0;        // number of segments
    std::vector<double> m_x;         // lower boundary of segment i (i >= 1)
    std::vector<double> m_k;         // slope of segment i
    std::vector<double> m_u;         // offset of segment i

    explicit CPWL(CCmp* owner = nullptr) : m_owner(owner) {}
    CPWL(const CPWL&) = delete;
    CPWL& operator=(const CPWL&) = delete;
    virtual ~CPWL() = default;

    // Frees the segments of the last run; the texts stay.
    void ClearPWL();
};
