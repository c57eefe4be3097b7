#include "document/Cmp.h"

#include "document/CustomElemType.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

CCmp::CCmp(const SElemType* elem_type) : type(elem_type), subcir(this), pwl(this) {
    type_id = type->type_id;
    if (type->models)
        model = type->models[0].id;
    CreateCmpNodes(type->pins);
}

// The node array, then the custom type, then the members in reverse order.
CCmp::~CCmp() {
    nodes = {};
    custom.reset();
}

bool CCmp::IsLabel() const { return false; }

bool CCmp::IsVariable() const { return false; }

void CCmp::CreateCustom() {}

void CCmp::UpdateCustom() {}

bool CCmp::SerializeCmp(CXMLNode* /*node*/, bool /*params_only*/, bool /*with_ic*/) {
    return true;
}

CParam* CCmp::GetParams() { return nullptr; }

bool CCmp::CheckParams(CCalc* /*calc*/) { return true; }

std::int32_t CCmp::GetCmpPinType(std::int32_t /*pin*/) const { return 1; }

std::int32_t CCmp::CreateExtraNodes(CCalc* /*calc*/, std::int32_t first) {
    const SElemModel* row = GetModel();
    extra_count = row ? row->extra : 0;
    first_extra = extra_count > 0 ? first : 0;
    return extra_count;
}

std::int32_t CCmp::GetExtraNode(std::int32_t i) const { return first_extra + i; }

AnsiString CCmp::GetPinName(std::int32_t /*pin*/) const { return {}; }

bool CCmp::CalcFunc(CCalc* /*calc*/, std::int32_t /*op*/, double /*t*/) { return true; }

AnsiString CCmp::GetState() const { return {}; }

AnsiString CCmp::SaveIC(bool /*store*/) { return {}; }

bool CCmp::CheckZone(CCalc* /*calc*/, bool /*commit*/, bool& /*changed*/) { return true; }

void CCmp::CalcNewStep(CCalc* /*calc*/, double /*t*/, double& /*next*/, double& /*max_step*/,
                       double& /*cap*/) {}

// A pin that the component does not have gives the node -1 (none).
bool CCmp::GetTraceNodes(CCalc* /*calc*/, std::int32_t /*kind*/, std::int32_t& first_node,
                         std::int32_t& second_node, std::int32_t& extra, double& r) {
    first_node = node_count > 0 ? nodes[0] : -1;
    second_node = node_count > 1 ? nodes[1] : -1;
    extra = first_extra;
    r = 0.0;
    return true;
}

void CCmp::GetTraceData(CCalc* /*calc*/, std::int32_t /*kind*/, double* a, double* b) {
    if (a)
        *a = 0.0;
    if (b)
        *b = 0.0;
}

void CCmp::CirTools(SCirTools* /*tools*/) {}

bool CCmp::GetMinMaxState(std::int32_t& /*min*/, std::int32_t& /*max*/) const { return false; }

void CCmp::SetStartState(std::int32_t /*start_state*/) {}

bool CCmp::CheckState(CCalc* /*calc*/, bool /*commit*/) { return false; }

// The state never changes.
bool CCmp::StateFollowsSolution() const {
    return true;
}

bool CCmp::PlusMinusView(std::int32_t delta) {
    std::int32_t count = 0;
    if (type->views)
        while (type->views[count].pins)
            ++count;
    if (count == 0) {
        // A symbol without views has nothing to step through.
        view = 0;
        return false;
    }
    view += delta;
    if (view < 0) {
        view = count - 1;
        return true;
    }
    if (view >= count) {
        view = 0;
        return true;
    }
    return false;
}

std::int32_t CCmp::GetCmpPicts() const { return 0; }

CVarList* CCmp::GetVarList() { return nullptr; }

char CCmp::GetLetter() const {
    const char* code = type->code;
    if (!code || !code[0])
        return '\0';
    return code[0] == '_' ? code[1] : code[0];
}

const SElemModel* CCmp::GetModel() const {
    const SElemModel* rows = type->models;
    if (!rows)
        return nullptr;
    for (const SElemModel* row = rows; row->name; ++row)
        if (row->id == model)
            return row;
    return rows;
}

bool CCmp::RowMarks(EPassMarks marks) const {
    const SElemModel* row = GetModel();
    return row && row->id == model && HasMarks(row->passes, marks);
}

bool CCmp::StampsByState() const {
    return RowMarks(EPassMarks::kStampsByState);
}

bool CCmp::StampsACForm() const {
    return false;
}

bool CCmp::CanAttach() const {
    return model == MODEL_FILE || model == MODEL_SUBCIR || model == MODEL_DLL ||
           model == MODEL_CODE_FILE;
}

AnsiString CCmp::GetFullName() const {
    if (parent_path.empty())
        return name;
    return parent_path + "." + name;
}

bool CCmp::IsDisabled() const {
    if (node_count == 0)
        return false;
    if (node_count < 0)
        return true;
    return std::all_of(nodes.begin(), nodes.begin() + node_count,
                       [](std::int32_t n) { return n < 0; });
}

void CCmp::ClearCmp() {
    subcir.ClearSubCir();
    pwl.ClearPWL();
}

CSignal* CCmp::GetSignal() const {
    // Every type whose class embeds a waveform.
    static constexpr std::int32_t kSignalTypes[] = {
        5,                      // label
        31, 32, 69, 70,         // I_I, I_CI, V_V, V_CV
        56, 57, 64,             // S_S, S_S3, _S_S45
        58, 59, 60, 61, 62, 63, // S_VCS, S_CCS, S_VCS3, S_CCS3, S_LCS, S_LCS3
        106, 107, 108, 109,     // Y_LG, Y_CLG, Y_VCLG, Y_CCLG
    };
    const bool owns = std::find(std::begin(kSignalTypes), std::end(kSignalTypes), type_id) !=
                      std::end(kSignalTypes);
    return owns ? m_signal : nullptr;
}

void CCmp::CreateCmpNodes(std::int32_t count) {
    if (node_count == count)
        return;
    nodes = {};
    node_count = -1;
    if (count > 0)
        nodes.assign(2 * static_cast<std::size_t>(count), 0);
    node_count = count;
    subcir.CreateSubCir(count > 0 ? count : 0);
}

void CCmp::CopyGroupParams(CCmp* source, bool with_ic) {
    if (!source)
        return;
    CXMLNode scratch("Cmp");
    source->SerializeCmp(&scratch, true, with_ic);
    scratch.write = false;
    SerializeCmp(&scratch, true, with_ic);
}

void CCmp::CreateCustomCmp() {
    auto fresh = std::make_unique<CCustomElemType>(type->code);
    fresh->record.models = type->models;
    fresh->record.display_name = type->display_name;
    fresh->record.help_id = type->help_id;
    // The schematic places the name and value labels and flips the symbol by these.
    fresh->record.orientation_rule = type->orientation_rule;
    fresh->record.label_points = type->label_points;
    type = &fresh->record;
    custom = std::move(fresh); // the old custom type, if any, goes only now
}

void CCmp::UpdateCustomCmp(std::int32_t views) {
    if (!custom)
        return;
    custom->UpdateCustomElemType(views);
    CreateCmpNodes(custom->record.pins);
}
