#pragma once
// The palette: every placeable element type's code and type id, in the order the component bar
// shows them. The type ids are written here only: an element unit takes its ids from the
// palette by code (palette::TypeId), and the registry refuses a row whose id is not its code's.

#include <cstdint>
#include <string_view>

namespace palette {

struct SEntry {
    std::string_view code;
    std::int32_t type_id;
};

inline constexpr SEntry kEntries[] = {
    {"R_R", 51},       {"R_Pot", 52},       {"R_VCR", 53},    {"R_CCR", 54},      {"_R_R45", 55},
    {"C_C", 7},        {"C_VCC", 8},        {"C_CCC", 9},     {"_C_C45", 10},     {"L_L", 35},
    {"L_VCL", 38},     {"L_CCL", 39},       {"L_CL", 36},     {"L_CUSTOM", 37},   {"_L_L45", 40},
    {"D_D", 11},       {"D_Z", 12},         {"D_ZS", 13},     {"D_BR", 17},       {"D_RING", 18},
    {"D_LCT", 16},     {"D_VCT", 14},       {"D_CCT", 15},    {"_D_D45", 19},     {"_D_Z45", 20},
    {"_D_ZS45", 21},   {"V_V", 69},         {"V_CV", 70},     {"V_VCVS", 71},     {"V_CCVS", 72},
    {"V_VM", 73},      {"I_I", 31},         {"I_CI", 32},     {"I_VCCS", 33},     {"I_CCCS", 34},
    {"S_S", 56},       {"S_S3", 57},        {"_S_S45", 64},   {"S_LCS", 62},      {"S_VCS", 58},
    {"S_CCS", 59},     {"S_LCS3", 63},      {"S_VCS3", 60},   {"S_CCS3", 61},     {"A_A", 6},
    {"O_O", 41},       {"O_O_COMP", 118},   {"O_OD", 42},     {"O_OD_COMP", 119}, {"O_REF", 50},
    {"O_FD", 49},      {"O_VC", 46},        {"O_CV", 47},     {"O_CC", 48},       {"O_OS", 43},
    {"O_VCG", 44},     {"O_CCG", 45},       {"T_TNPN", 65},   {"T_TPNP", 66},     {"T_NFET", 67},
    {"T_PFET", 68},    {"X_Delay", 81},     {"F_1", 22},      {"F_1C", 23},       {"F_2", 24},
    {"F_2C", 25},      {"F_CUSTOM", 26},    {"F_INT", 27},    {"F_INTR", 28},     {"F_S", 29},
    {"F_Z", 30},       {"W_W", 74},         {"W_T2", 75},     {"W_T3", 76},       {"W_CUSTOM", 77},
    {"W_WM", 78},      {"Y_1", 92},         {"Y_1_NOT", 111}, {"Y_2_AND", 93},    {"Y_2_NAND", 112},
    {"Y_2_OR", 94},    {"Y_2_NOR", 113},    {"Y_2_XOR", 95},  {"Y_2_XNOR", 114},  {"Y_3_AND", 96},
    {"Y_3_NAND", 115}, {"Y_3_OR", 97},      {"Y_3_NOR", 116}, {"Y_3_XOR", 98},    {"Y_3_XNOR", 117},
    {"Y_CUSTOM", 99},  {"Y_FUNCTION", 104}, {"Y_FF", 100},    {"Y_RS", 101},      {"Y_JK", 102},
    {"Y_ST", 103},     {"Y_LG", 106},       {"Y_CLG", 107},   {"Y_VCLG", 108},    {"Y_CCLG", 109},
    {"Y_BUS", 105},    {"X_Line", 82},      {"X_SH", 79},     {"X_DC", 80},       {"X_B2", 83},
    {"X_B3", 84},      {"X_B4", 85},        {"X_B6", 86},     {"X_B8", 87},       {"X_CUSTOM", 88},
    {"X_KX9", 89},     {"X_C", 90},         {"X_DLL", 91},    {"Z_Z", 110},
};

// The type id that the palette gives code. A code that the palette lacks does not compile.
consteval std::int32_t TypeId(std::string_view code) {
    for (const SEntry& entry : kEntries)
        if (entry.code == code) return entry.type_id;
    throw "the palette has no type of this code";
}

} // namespace palette
