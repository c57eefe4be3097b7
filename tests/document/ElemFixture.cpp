/*
 * Provides the static tables and the few overrides behind CElemFixture, the component class that
 * the registry tests create. Each row of m_elemtype points to a list of views, which point to pin
 * arrays, and to a list of models, which may point to parameters. The lists of views and models
 * are ended by an empty entry. CreateCmp<CElemFixture> turns a row into an object, and GetParams
 * then connects the shared parameter table to that object.
 */
#include "document/ElemFixture.h"

#include "document/CustomElemType.h"
#include "values/XMLNode.h"

#include <cstring>
#include <iterator>

namespace {

// The order within an array matters as well as the positions: this pair and the next have pins at
// the same two points, (0,0) and (2,0), but list them the other way round.
const CPin kPins2[] = {CPin({2, 0}, 2, true), CPin({0, 0}, 0, false)};
const CPin kPins2b[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false)};
const CPin kPins3[] = {CPin({0, 0}, 0, false), CPin({2, 0}, 2, true), CPin({1, 1}, 3, false)};
const CPin kPins3b[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false), CPin({1, 1}, 3, false)};
const CPin kPins3c[] = {CPin({0, 1}, 0, true), CPin({2, 1}, 2, false), CPin({1, 0}, 1, false)};
const CPin kPins4[] = {CPin({0, 0}, 0, true), CPin({2, 0}, 2, false), CPin({0, 1}, 0, false),
                       CPin({2, 1}, 2, false)};

// The empty last element marks the end of the views, as no count is stored with them. Without it a
// walk over the list would run past the array.
const SElemView kViews2[] = {{kPins2, nullptr, nullptr}, {}};
const SElemView kViews3[] = {
    {kPins3, nullptr, nullptr}, {kPins3b, nullptr, nullptr}, {kPins3c, nullptr, nullptr}, {}};
// The gate rows use this table. Its two views are the ones that the alias tests switch between, 0
// and 1.
const SElemView kViews4[] = {{kPins4, nullptr, nullptr}, {kPins2b, nullptr, nullptr}, {}};

const TRect kBody{1, 0, 1, 0};

// Fields that are not named keep their default values, and the entry with no name at all ends the
// list.
const SElemModel kModelsCode[] = {
    {.name = "C", .id = MODEL_CODE, .main_value = -1},
    {.name = "File", .id = MODEL_CODE_FILE, .main_value = -1},
    {},
};

// Linear and Comparator share one table because O_O_COMP is turned into O_O with the comparator
// model, which must then be among the models of O_O.
const SElemModel kModelsAmp[] = {
    {.name = "Linear", .id = MODEL_LINEAR, .main_value = -1, .extra = 1, .flags = 1},
    {.name = "Comparator", .id = MODEL_COMPARATOR, .main_value = -1, .extra = 1, .flags = 1},
    {},
};

const SElemModel kModelsMeter[] = {
    {.name = "Amperemeter", .id = MODEL_AMPEREMETER, .extra = 1, .flags = 2},
    {},
};

const SElemModel kModelsSource[] = {
    {.name = "V", .id = MODEL_V, .main_value = 0, .extra = 1, .flags = 3 | 32},
    {.name = "DLL", .id = MODEL_DLL, .main_value = -1},
    {.name = "File", .id = MODEL_FILE, .main_value = -1, .extra = 1, .flags = 3},
    {.name = "SubCir", .id = MODEL_SUBCIR},
    {},
};

} // namespace

// One counter for all objects of the class, and nothing here sets it back. A test has to set it or
// remember its value before it counts.
int CElemFixture::destroyed = 0;

// The entries hold kind, name and unit but no address yet; GetParams fills that in. The empty
// third entry ends the list.
CParam CElemFixture::m_param_r[3] = {
    CParam(CParam::kFormula, "R", "Ohm"),
    CParam(CParam::kText, "Note", nullptr),
    CParam(),
};

// Just the R row names the parameter table. The first entry is also the model that a new component
// starts with, so the order matters.
const SElemModel CElemFixture::m_models_r[] = {
    {.name = "R", .id = MODEL_R, .params = m_param_r, .main_value = 0, .flags = 7},
    {.name = "PWL", .id = MODEL_PWL, .main_value = 0, .extra = 2, .flags = 7},
    {.name = "SubCir", .id = MODEL_SUBCIR},
    {},
};

const SElemModel CElemFixture::m_models_gate[] = {
    {.name = "Logic", .id = MODEL_LOGIC, .flags = 1},
    {},
};

// The pair of code and type_id must agree with the palette, or the registry refuses the row. The
// size 14 is also in the class declaration: with fewer rows the rest would be empty, and their
// null code would break the comparison in FixtureType. X_C and L_CUSTOM name no pins or views.
const SElemType CElemFixture::m_elemtype[14] = {
    {.code = "A_A",
     .type_id = 6,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 2,
     .body = &kBody,
     .views = kViews2,
     .models = kModelsMeter,
     .orientation_rule = 1,
     .display_name = "Amperemeter",
     .help_id = 10000 + 6},
    {.code = "R_CCR",
     .type_id = 54,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 4,
     .body = &kBody,
     .views = kViews4,
     .models = m_models_r,
     .orientation_rule = 1,
     .display_name = "Current controlled\nresistor",
     .help_id = 10000 + 54},
    {.code = "_R_R45",
     .type_id = 55,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 2,
     .body = &kBody,
     .views = kViews2,
     .models = m_models_r,
     .orientation_rule = 2,
     .display_name = "Resistor",
     .help_id = 10000 + 55},
    {.code = "R_R",
     .type_id = 51,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 2,
     .body = &kBody,
     .views = kViews2,
     .models = m_models_r,
     .orientation_rule = 1,
     .display_name = "Resistor",
     .help_id = 10000 + 51},
    {.code = "R_Pot",
     .type_id = 52,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 3,
     .body = &kBody,
     .views = kViews3,
     .models = m_models_r,
     .orientation_rule = 1,
     .display_name = "Potentiometer",
     .help_id = 10000 + 52},
    {.code = "C_C",
     .type_id = 7,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 2,
     .body = &kBody,
     .views = kViews2,
     .models = m_models_r,
     .orientation_rule = 1,
     .display_name = "Capacitor",
     .help_id = 10000 + 7},
    {.code = "V_V",
     .type_id = 69,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 2,
     .body = &kBody,
     .views = kViews2,
     .models = kModelsSource,
     .orientation_rule = 1,
     .display_name = "Voltage source",
     .help_id = 10000 + 69},
    {.code = "V_VM",
     .type_id = 73,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 2,
     .body = &kBody,
     .views = kViews2,
     .models = kModelsSource,
     .orientation_rule = 1,
     .display_name = "Voltmeter",
     .help_id = 10000 + 73},
    {.code = "Y_2_AND",
     .type_id = 93,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 3,
     .body = &kBody,
     .views = kViews4,
     .models = m_models_gate,
     .display_name = "AND gate",
     .help_id = 10000 + 93},
    {.code = "Y_2_NAND",
     .type_id = 112,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 3,
     .body = &kBody,
     .views = kViews4,
     .models = m_models_gate,
     .display_name = "NAND gate",
     .help_id = 10000 + 112},
    {.code = "O_O",
     .type_id = 41,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 2,
     .body = &kBody,
     .views = kViews2,
     .models = kModelsAmp,
     .orientation_rule = 1,
     .display_name = "Amplifier",
     .help_id = 10000 + 41},
    {.code = "O_O_COMP",
     .type_id = 118,
     .createcmp = CreateCmp<CElemFixture>,
     .pins = 2,
     .body = &kBody,
     .views = kViews2,
     .models = kModelsAmp,
     .orientation_rule = 1,
     .display_name = "Comparator",
     .help_id = 10000 + 118},
    {.code = "X_C",
     .type_id = 90,
     .createcmp = CreateCmp<CElemFixture>,
     .body = &kBody,
     .models = kModelsCode,
     .display_name = "C-code",
     .help_id = 10000 + 90},
    {.code = "L_CUSTOM",
     .type_id = 37,
     .createcmp = CreateCmp<CElemFixture>,
     .body = &kBody,
     .models = m_models_r,
     .display_name = "Custom coupled inductors",
     .help_id = 10000 + 37},
};

// Finds the row by an exact comparison, case included, and returns its address in the static
// table. Tests can therefore compare this pointer with the one held by a registry or a component.
const SElemType* FixtureType(const char* code) {
    for (const SElemType& row : CElemFixture::m_elemtype)
        if (std::strcmp(row.code, code) == 0) return &row;
    return nullptr;
}

// The null check comes first, so the common part never sees a null node, and if the common part
// fails k stays as it was.
bool CElemFixture::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!node || !SerializeCmpCore(node, params_only)) return false;
    // One call serves reading and writing: k goes in as the current value and the result is stored
    // back.
    k = node->AttributeInt("k", k);
    return true;
}

CParam* CElemFixture::GetParams() {
    // The table is static, so this points it at the members of the object asked last. Values must
    // be used before GetParams is called on another object, or they are taken from that one.
    m_param_r[0].value = &r;
    m_param_r[1].value = &note;
    const SElemModel* row = GetModel();
    // Without a current model the result is null, and a model without parameters passes on its own
    // params field.
    return row ? row->params : nullptr;
}

void CElemFixture::CreateCustom() {
    // Has to come first, because the lines below write through custom.
    CreateCustomCmp();
    custom->w = 2;
    custom->h = 3;
    // 7 is binary 111, one bit for each of the three pins on a side, which matches the height of
    // 3.
    custom->left[0] = 7;
    custom->right[0] = 7;
}

void CElemFixture::UpdateCustom() {
    UpdateCustomCmp(1);
}
