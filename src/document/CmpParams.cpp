// The parameter lists of a component: copies of the bound table, taken under the table lock,
// so that no caller keeps rows of the shared table across an evaluation or another thread.

#include "document/Cmp.h"
#include "values/Param.h"

namespace {

// The bound table of the component's parameter list; the caller holds a CParamBinding.
CParam* BoundTable(CCmp& cmp) {
    if (cmp.enciphered) return nullptr;
    if (cmp.model == MODEL_SUBCIR) return cmp.subcir.GetParams();
    return cmp.GetParams();
}

} // namespace

CParamRows CCmp::GetParamsList() {
    CParamBinding binding;
    return CParamRows(BoundTable(*this));
}

std::optional<CParam> CCmp::GetParameter(const AnsiString& param_name) {
    CParamBinding binding;
    CParam* row = BoundTable(*this);
    if (!row || !row->name) return std::nullopt;
    if (param_name.empty()) return *row;
    for (; row->name; ++row)
        if (kx9::SameText(row->name, param_name)) return *row;
    return std::nullopt;
}
