#pragma once
// A small element unit for the tests of the component base and the registry: a few rows with
// real palette codes (kept out of the process-wide registry) and a model class that uses the
// base behaviour except where a test needs a model's own part.

#include "document/Cmp.h"
#include "document/ElemType.h"
#include "values/Formula.h"
#include "values/Param.h"

#include <cstdint>

class CElemFixture : public CCmp {
public:
    // Rows in an order that differs from the palette's.
    static const SElemType m_elemtype[14];
    static const SElemModel m_models_r[];
    static const SElemModel m_models_gate[];

    // The model's own attribute "k", written after the common part.
    std::int32_t k = 0;
    // The parameters of the R model.
    CFormula r;
    AnsiString note;
    static CParam m_param_r[3];
    // Counts destructions, to see that deleting through CCmp* reaches the model.
    static int destroyed;

    explicit CElemFixture(const SElemType* type) : CCmp(type) {}
    ~CElemFixture() override { ++destroyed; }

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    // The custom symbol of X_C: width 2, height 3, three pins on each side.
    void CreateCustom() override;
    void UpdateCustom() override;

    // Lets a test point the base's waveform pointer at something.
    void SetSignal(CSignal* signal) { m_signal = signal; }
};

// Index of a row of CElemFixture::m_elemtype by its code.
const SElemType* FixtureType(const char* code);
