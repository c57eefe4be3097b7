/*
 * Supplies a small code block component for tests, together with builders for the document text
 * that holds it. The block has one parameter, gain, and keeps its state in the variables x and b.
 * Text from the builders is joined and wrapped by Doc, and the attributes that Block writes are
 * the ones SerializeCmp reads back. A set filled by AddTypesWithCodeBlock knows the block next to
 * the ordinary fixture types.
 */
#include "document/SubCirFixture.h"

#include "document/ElemFixture.h"
#include "document/ElemSet.h"
#include "platform/CLocale.h"
#include "values/XMLNode.h"

namespace {

const TRect kBody{1, 0, 1, 0};
const SElemModel kModels[] = {
    {.name = "C", .id = MODEL_CODE, .params = CTestCodeBlock::m_param, .main_value = -1},
    {},
};

} // namespace

// The value pointer stays null until GetParams fills it in.
CParam CTestCodeBlock::m_param[2] = {CParam(CParam::kFormula, "gain", nullptr), CParam()};

const SElemType CTestCodeBlock::m_elemtype = {.code = "X_C",
                                              .type_id = 90,
                                              .createcmp = CreateCmp<CTestCodeBlock>,
                                              .body = &kBody,
                                              .models = kModels,
                                              .display_name = "C-code"};

// The order of these calls fixes the indices: Var(0) is x and Var(1) is b with three elements.
// SerializeCmp and the tests rely on them.
CTestCodeBlock::CTestCodeBlock(const SElemType* type) : CCmp(type) {
    vars.AddVar("x", NUM_DOUBLE, 1);
    vars.AddVar("b", NUM_DOUBLE, 3);
}

bool CTestCodeBlock::SerializeCmp(CXMLNode* node, bool params_only, bool /*with_ic*/) {
    if (!node || !SerializeCmpCore(node, params_only)) return false;
    node->SerializeFormula("gain", &gain);
    SNumber& x = vars.Var(0)->elements[0];
    // The present value is passed as the fallback for a node without x0.
    x.d = node->AttributeDouble("x0", x.d);
    return true;
}

// The table is shared by every block and is redirected to this one's gain on each call, so use the
// result before asking another block for its own.
CParam* CTestCodeBlock::GetParams() {
    m_param[0].value = &gain;
    return m_param;
}

AnsiString CTestCodeBlock::SaveIC(bool /*store*/) {
    return kx9::FormatC("x=%g", X());
}

// The block has to be added first, because the first row of a code is the one that stays.
void AddTypesWithCodeBlock(CElemSet& set) {
    set.AddType(&CTestCodeBlock::m_elemtype);
    for (const SElemType& row : CElemFixture::m_elemtype)
        set.AddType(&row); // the fixture's own X_C is refused as a second row of that code
}

namespace subcir_docs {

// The component text goes in as it is, so callers pass finished elements and escape special
// characters themselves.
std::string Doc(const std::string& cmps) {
    return R"(<KX9><Version ver="3" rev="12" core="59" build="0" date="08/21/2022" ID="0" />)"
           "<Doc><Cir><Cmps>" +
           cmps + "</Cmps></Cir></Doc></KX9>";
}

std::string Label(const char* name, int id, int node) {
    return kx9::FormatC(R"(<Cmp type="label" id="%d" name="%s" node0="%d" model="Label" />)", id,
                        name, node);
}

std::string Two(const char* type, const char* name, int id, int n0, int n1) {
    return kx9::FormatC(R"(<Cmp type="%s" id="%d" name="%s" node0="%d" node1="%d" model="R" />)",
                        type, id, name, n0, n1);
}

std::string Block(const char* name, int id, double gain, double x) {
    return kx9::FormatC(R"(<Cmp type="X_C" id="%d" name="%s" model="C" gain="%g" x0="%g" />)", id,
                        name, gain, x);
}

// The attached text, if there is any, becomes the content of an Attachment element inside the
// component, after its SubCir element.
std::string Sub(const char* name, int id, int n0, int n1, const char* file, const char* label1,
                const char* label2, const std::string& attached) {
    std::string text =
        kx9::FormatC(R"(<Cmp type="R_R" id="%d" name="%s" node0="%d" node1="%d" )"
                     R"(model="SubCir"><SubCir file="%s" label1="%s" label2="%s" />)",
                     id, name, n0, n1, file, label1, label2);
    if (!attached.empty()) text += "<Attachment>" + attached + "</Attachment>";
    return text + "</Cmp>";
}

} // namespace subcir_docs
