#pragma once
// Test components shared by the solver tests: a resistor, a voltage and a
// current source, a capacitor, an ideal diode through the solver's diode
// primitive, a block output that drives its net, and a component whose
// state flips at every check. Each is made with its name and the nets of its
// pins; none is in the process-wide registry.

#include "document/Cmp.h"

#include <memory>

namespace kx9test {

class CTestCmp : public CCmp {
public:
    CTestCmp(const SElemType* type, const char* cmp_name, int a, int b);
};

// Resistance r between pins 0 and 1, which it joins in the floating-section pass.
class CTestR : public CTestCmp {
public:
    CTestR(const char* cmp_name, int a, int b, double r);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    double r;
};

// x[b] - x[a] = v, with the source current as its extra unknown.
class CTestV : public CTestCmp {
public:
    CTestV(const char* cmp_name, int a, int b, double v);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    AnsiString GetPinName(std::int32_t pin) const override;
    double v;
};

// A current i flowing from a through the source to b.
class CTestI : public CTestCmp {
public:
    CTestI(const char* cmp_name, int a, int b, double i);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    double i;
};

// Capacitance c between pins 0 and 1: c in the second matrix during a
// transient step, omega c in an AC point; its pins are apart in the
// floating-section pass. The other components leave that pass to the base,
// which ties their pins to the reference.
class CTestC : public CTestCmp {
public:
    CTestC(const char* cmp_name, int a, int b, double c);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    double c;
};

// Ideal diode, anode pin 0, cathode pin 1, forward drop vf; state 1 conducts.
class CTestD : public CTestCmp {
public:
    CTestD(const char* cmp_name, int anode, int cathode, double vf);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    bool CheckState(CCalc* calc, bool commit) override;
    bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const override;
    double vf;
};

// A block output "out" on pin 0 (a signal pin) holding its net at v.
class CTestOut : public CTestCmp {
public:
    CTestOut(const char* cmp_name, int net, double v);
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    std::int32_t GetCmpPinType(std::int32_t pin) const override;
    AnsiString GetPinName(std::int32_t pin) const override;
    double v;
};

// A component on two nets that stamps nothing and disagrees with every solution.
class CTestFlip : public CTestCmp {
public:
    CTestFlip(const char* cmp_name, int a, int b);
    bool CheckState(CCalc* calc, bool commit) override;
    bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const override;
};

} // namespace kx9test
