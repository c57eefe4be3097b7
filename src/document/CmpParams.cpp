// The parameter lists of a component. Callers hold a CParamBinding while they use the rows.

#include "document/Cmp.h"
#include "values/Param.h"

CParam* CCmp::GetParamsList() {
    if (enciphered)
        return nullptr;
    if (model == MODEL_SUBCIR)
        return subcir.GetParams();
    return GetParams();
}

CParam* CCmp::GetParameter(const AnsiString& param_name) {
    if (enciphered)
        return nullptr;
    CParam* rows = GetParamsList();
    if (!rows || !rows[0].name)
        return nullptr;
    if (param_name.empty())
        return rows;
    for (CParam* row = rows; row->name; ++row)
        if (kx9::SameText(row->name, param_name))
            return row;
    return nullptr;
}
