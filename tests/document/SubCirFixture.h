#pragma once
// Test material for subcircuits and dotted paths: a stand-in for a C-code block (type X_C, id 90)
// in the tests of dotted paths through the component list and subcircuits: a formula parameter
// "gain" stored as attribute "gain", the variables x (a scalar, stored as attribute "x0") and b
// (three elements) reached through GetVarList, and an initial condition x=<x>. Kept out of the
// process-wide registry.

#include "document/Cmp.h"
#include "values/Formula.h"
#include "values/Number.h"
#include "values/Param.h"

#include <string>

class CElemSet;

class CTestCodeBlock : public CCmp {
public:
    static const SElemType m_elemtype;
    static CParam m_param[2];

    explicit CTestCodeBlock(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    CVarList* GetVarList() override { return &vars; }
    AnsiString SaveIC(bool store) override;

    double X() const { return vars.Var(0)->elements[0].d; }

    CFormula gain;
    CVarList vars;
};

// The test element unit's rows with this block in the place of its X_C.
void AddTypesWithCodeBlock(CElemSet& set);

// Texts of subcircuit documents, as the writer gives them.
namespace subcir_docs {

// A version-3 document whose "Cmps" element holds cmps.
std::string Doc(const std::string& cmps);
// A net label on one net.
std::string Label(const char* name, int id, int node);
// A two-pin component of the test unit (R_R, C_C) with model R.
std::string Two(const char* type, const char* name, int id, int n0, int n1);
// The code block with its gain and x.
std::string Block(const char* name, int id, double gain, double x);
// A two-pin subcircuit component (type R_R) with its file and labels, and an attached
// document when attached is not empty.
std::string Sub(const char* name, int id, int n0, int n1, const char* file, const char* label1,
                const char* label2, const std::string& attached = "");

} // namespace subcir_docs
