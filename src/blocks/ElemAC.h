#pragma once
// Transfer-function blocks from an input voltage to an output voltage: the s-domain F_S,
// H(s) = (b0 + b1 s + ... + bn s^n) / (a0 + a1 s + ... + an s^n), and the z-domain F_Z in
// powers of 1/z, given as a formula, as coefficients of order 1 to 5 or (F_S) as a gain with
// zeros and poles. The AC analysis stamps H at its frequency; in a transient run F_S with
// coefficients is a differential equation over the derivatives of its output and input, with
// a formula its gain at zero frequency, and F_Z copies its input.

#include "models/ElemBase.h"
#include "models/PolyRoots.h"
#include "values/Formula.h"
#include "values/Number.h"

#include <complex>

class CElemAC : public CCmp {
public:
    static constexpr int kStates = 11;

    static const SElemType m_elemtype[2];
    static const SElemModel m_models_fs[];
    static const SElemModel m_models_fz[];
    static CParam m_param_fs[];
    static CParam m_param_fz[];
    static CParam m_param_poly1s[];
    static CParam m_param_poly2s[];
    static CParam m_param_poly3s[];
    static CParam m_param_poly4s[];
    static CParam m_param_poly5s[];
    static CParam m_param_poly1z[];
    static CParam m_param_poly2z[];
    static CParam m_param_poly3z[];
    static CParam m_param_poly4z[];
    static CParam m_param_poly5z[];
    static CParam m_param_roots[];
    static constexpr TRect body_f{1, 0, 2, 0};
    static const CPin pin_f[2];
    static const SElemView view_f[];
    static const SPicture pict_fs[];
    static const SPicture pict_fz[];

    AnsiString m_func = "1"; // "f": the formula of H
    CFormula m_b[6];         // "b0" ... "b5"
    CFormula m_a[6];         // "a0" ... "a5"
    CFormula m_k;            // "K" of Roots
    AnsiString m_roots;      // "Roots"
    AnsiString m_ic;         // "IC": the state values, comma-separated
    // s0 the output, s1 ... s5 the input's derivatives, s6 ... s10 the output's.
    double m_state[kStates] = {};
    elem::SRationalPoly m_poly; // the working polynomials and their order
    double m_gain = 0.0;        // F_S Function in a transient run: H at zero frequency
    CVarList m_vars;            // f, w, s, p, and z for F_Z

    explicit CElemAC(const SElemType* type);

    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    bool CheckParams(CCalc* calc) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first) override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetState() const override;
    AnsiString SaveIC(bool store) override;
    bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                       std::int32_t& second_node, std::int32_t& extra, double& r) override;

    // Builds the working polynomials from the roots; false with the component's message.
    bool RootsToPoly(CCalc* calc);

private:
    bool IsS() const;
    bool IsPolyModel() const;    // Poly1 to Poly5
    bool HasDerivatives() const; // F_S with coefficients: the differential equation
    bool Initialise(CCalc* calc);
    bool Stamp(CCalc* calc, double f);
    void StampEquation(CCalc* calc);
    bool StampAC(CCalc* calc, double f);
    bool Evaluate(CCalc* calc, const AnsiString& text, bool use_calc, std::complex<double>& v);
};
