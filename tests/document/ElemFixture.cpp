#include "document/ElemFixture.h"

#include "document/CustomElemType.h"
#include "values/XMLNode.h"

#include <cstring>
#include <iterator>

namespace {

const CPin kPins2[] = {CPin({2, 0}, 2, true), CPin({0, 0}, 0, false)};
const CPin kPins2b[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false)};
const CPin kPins3[] = {CPin({0, 0}, 0, false), CPin({2, 0}, 2, true), CPin({1, 1}, 3, false)};
const CPin kPins3b[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false), CPin({1, 1}, 3, false)};
const CPin kPins3c[] = {CPin({0, 1}, 0, true), CPin({2, 1}, 2, false), CPin({1, 0}, 1, false)};
const CPin kPins4[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false), CPin({0, 1}, 0, false),
                       CPin({2, 1}, 2, false)};

const SElemView kViews2[] = {{kPins2, nullptr, nullptr}, {}};
const SElemView kViews3[] = {{kPins3, nullptr, nullptr},
                             {kPins3b, nullptr, nullptr},
                             {kPins3c, nullptr, nullptr},
                             {}};
const SElemView kViews4[] = {{kPins4, nullptr, nullptr}, {kPins2b, nullptr, nullptr}, {}};

const TRect kBody{1, 0, 1, 0};

const SElemModel kModelsCode[] = {
    {"C", MODEL_CODE, nullptr, -1, 0, 0, nullptr},
    {"File", MODEL_CODE_FILE, nullptr, -1, 0, 0, nullptr},
    {},
};

const SElemModel kModelsAmp[] = {
    {"Linear", MODEL_LINEAR, nullptr, -1, 1, 1, nullptr},
    {"Comparator", MODEL_COMPARATOR, nullptr, -1, 1, 1, nullptr},
    {},
};

const SElemModel kModelsMeter[] = {
    {"Amperemeter", MODEL_AMPEREMETER, nullptr, -2, 1, 2, nullptr},
    {},
};

const SElemModel kModelsSource[] = {
    {"V", MODEL_V, nullptr, 0, 1, 3 | 32, nullptr},
    {"DLL", MODEL_DLL, nullptr, -1, 0, 0, nullptr},
    {"File", MODEL_FILE, nullptr, -1, 1, 3, nullptr},
    {"SubCir", MODEL_SUBCIR, nullptr, -2, 0, 0, nullptr},
    {},
};

} // namespace

int CElemFixture::destroyed = 0;

CParam CElemFixture::m_param_r[3] = {
    CParam(CParam::kFormula, "R", "Ohm"),
    CParam(CParam::kText, "Note", nullptr),
    CParam(),
};

const SElemModel CElemFixture::m_models_r[] = {
    {"R", MODEL_R, m_param_r, 0, 0, 7, nullptr},
    {"PWL", MODEL_PWL, nullptr, 0, 2, 7, nullptr},
    {"SubCir", MODEL_SUBCIR, nullptr, -2, 0, 0, nullptr},
    {},
};

const SElemModel CElemFixture::m_models_gate[] = {
    {"Logic", MODEL_LOGIC, nullptr, -2, 0, 1, nullptr},
    {},
};

#define FIXTURE_ROW(code, id, pins, views, models, rule, display)                               \
    SElemType {                                                                                 \
        code, id, CreateCmp<CElemFixture>, pins, &kBody, nullptr, views, models, rule, display, \
            {}, 10000 + id                                                                      \
    }

const SElemType CElemFixture::m_elemtype[14] = {
    FIXTURE_ROW("A_A", 6, 2, kViews2, kModelsMeter, 1, "Amperemeter"),
    FIXTURE_ROW("R_CCR", 54, 4, kViews4, m_models_r, 1, "Current controlled\nresistor"),
    FIXTURE_ROW("_R_R45", 55, 2, kViews2, m_models_r, 2, "Resistor"),
    FIXTURE_ROW("R_R", 51, 2, kViews2, m_models_r, 1, "Resistor"),
    FIXTURE_ROW("R_Pot", 52, 3, kViews3, m_models_r, 1, "Potentiometer"),
    FIXTURE_ROW("C_C", 7, 2, kViews2, m_models_r, 1, "Capacitor"),
    FIXTURE_ROW("V_V", 69, 2, kViews2, kModelsSource, 1, "Voltage source"),
    FIXTURE_ROW("V_VM", 73, 2, kViews2, kModelsSource, 1, "Voltmeter"),
    FIXTURE_ROW("Y_2_AND", 93, 3, kViews4, m_models_gate, 0, "AND gate"),
    FIXTURE_ROW("Y_2_NAND", 112, 3, kViews4, m_models_gate, 0, "NAND gate"),
    FIXTURE_ROW("O_O", 41, 2, kViews2, kModelsAmp, 1, "Amplifier"),
    FIXTURE_ROW("O_O_COMP", 118, 2, kViews2, kModelsAmp, 1, "Comparator"),
    FIXTURE_ROW("X_C", 90, 0, nullptr, kModelsCode, 0, "C-code"),
    FIXTURE_ROW("L_CUSTOM", 37, 0, nullptr, m_models_r, 0, "Custom coupled inductors"),
};

#undef FIXTURE_ROW

const SElemType* FixtureType(const char* code) {
    for (const SElemType& row : CElemFixture::m_elemtype)
        if (std::strcmp(row.code, code) == 0)
            return &row;
    return nullptr;
}

bool CElemFixture::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!node || !SerializeCmpCore(node, params_only))
        return false;
    k = node->AttributeInt("k", k);
    return true;
}

CParam* CElemFixture::GetParams() {
    m_param_r[0].value = &r;
    m_param_r[1].value = &note;
    const SElemModel* row = GetModel();
    return row ? row->params : nullptr;
}

void CElemFixture::CreateCustom() {
    CreateCustomCmp();
    custom->w = 2;
    custom->h = 3;
    custom->left[0] = 7;
    custom->right[0] = 7;
}

void CElemFixture::UpdateCustom() { UpdateCustomCmp(1); }
