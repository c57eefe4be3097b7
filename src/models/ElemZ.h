#pragma once
// The impedance Z(s) = V / I of a two-pole, given as a formula of s, as the ratio of two
// polynomials of order 1 to 5, or by its zeros, poles and gain. An AC point stamps the complex
// impedance at s = j 2 pi f. A transient run realises the polynomials as a chain of the voltage's
// and the current's derivatives; the formula is stamped as its value at s = 0.

#include "models/ElemBase.h"
#include "values/Formula.h"

class CElemZ : public CCmp {
public:
    static constexpr int kCoefficients = 6; // degree 0 to 5
    static constexpr int kStates = 10;      // I', I'', ... then V', V'', ...

    static const SElemType m_elemtype[1];
    static const SElemModel m_models_z[];
    static CParam m_param_z[];
    static CParam m_param_poly1s[];
    static CParam m_param_poly2s[];
    static CParam m_param_poly3s[];
    static CParam m_param_poly4s[];
    static CParam m_param_poly5s[];
    static CParam m_param_roots[];
    static constexpr TRect body_z{1, 0, 1, 0};
    static const CPin pin_z[2];
    static const SElemView view_z[];
    static const SPicture pict_z[];

    AnsiString m_function = "1"; // "z", a formula of s
    CFormula m_b[kCoefficients]; // numerator "b0" ... "b5"
    CFormula m_a[kCoefficients]; // denominator "a0" ... "a5"
    CFormula m_k;                // "Z", the gain of the roots
    AnsiString m_roots;          // "Roots": zero count, zeros (re, im), pole count, poles (re, im)
    AnsiString m_ic;             // "IC": initial derivatives, I' ... then V' ...
    std::int32_t m_n = 0;        // order of the working polynomials
    double m_B[kCoefficients] = {};
    double m_A[kCoefficients] = {};
    double m_state[kStates] = {};

    explicit CElemZ(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;

    // The working polynomials from the roots text and the gain; false after reporting a faulty
    // text.
    bool RootsToPoly(CCalc* calc);

private:
    bool IsPoly() const; // Poly1 to Poly5
    // Whether this run realises the polynomials with derivative unknowns.
    bool HasChain(const CCalc* calc) const;
    bool Init(CCalc* calc);
    bool Stamp(CCalc* calc, double f);
    void StampChain(CCalc* calc);
    bool StampFunction(CCalc* calc);
};
