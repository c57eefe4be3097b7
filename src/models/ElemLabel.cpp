#include "models/ElemLabel.h"

namespace {

const CPin kPins[] = {CPin({0, 0}, 0, true)};
const SElemView kViews[] = {{kPins, nullptr, nullptr}, {}};
const TRect kBody{0, 0, 0, 0};

} // namespace

// The label's models in the order a new label offers them. Parameter tables, extra unknowns
// and symbol texts belong to the label's run behaviour and join with its waveform.
const SElemModel CElemLabel::m_models[] = {
    {"Label", MODEL_LABEL, nullptr, -2, 0, 1, nullptr},
    {"V", MODEL_V, nullptr, -2, 0, 1, nullptr},
    {"Step", MODEL_STEP, nullptr, -2, 0, 1, nullptr},
    {"Single", MODEL_SINGLE, nullptr, -2, 0, 1, nullptr},
    {"Pulse", MODEL_PULSE, nullptr, -2, 0, 1, nullptr},
    {"Clock", MODEL_CLOCK, nullptr, -2, 0, 1, nullptr},
    {"Sin", MODEL_SIN, nullptr, -2, 0, 1, nullptr},
    {"Sweep", MODEL_SWEEP, nullptr, -2, 0, 1, nullptr},
    {"Function", MODEL_FUNCTION, nullptr, -2, 0, 1, nullptr},
    {"List", MODEL_LIST, nullptr, -2, 0, 1, nullptr},
    {"File", MODEL_FILE, nullptr, -2, 0, 1, nullptr},
    {"Trace", MODEL_TRACE, nullptr, -2, 0, 1, nullptr},
    {"IC", MODEL_IC, nullptr, -2, 0, 1, nullptr},
    {"SubCir", MODEL_SUBCIR, nullptr, -2, 0, 1, nullptr},
    {},
};

const SElemType CElemLabel::m_elemtype = {
    "label", 5, CreateCmp<CElemLabel>, 1, &kBody, nullptr, kViews, m_models, 1, "Label", {}, 0,
};

CElemLabel::CElemLabel(const SElemType* type) : CCmp(type) {}

CElemLabel::~CElemLabel() = default;

bool CElemLabel::IsLabel() const {
    return true;
}

bool CElemLabel::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    return node && SerializeCmpCore(node, params_only);
}
