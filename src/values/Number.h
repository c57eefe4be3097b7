#pragma once
// The tagged value of the expression language (SNumber), named variables and
// the variable tables that formulas, traces, runs and code blocks carry.

#include "platform/Text.h"

#include <type_traits>
#include <vector>

// Type codes of SNumber.
enum SNumberType : int {
    NUM_COMPLEX = 0,
    NUM_DOUBLE = 1,
    NUM_INT64 = 2,
    NUM_INT = 3,
    NUM_BOOL = 4,
    // Only inside the evaluator: an operand that refers to an array variable.
    NUM_ARRAY_REF = 5,
};

// A plain value record, copied by value; never allocates. The value slot is
// shared by the types: d is the real part (complex) or the value (double), i64
// the int64, i the int (first four bytes), b the bool (first byte). im is read
// for complex values only. Read the member that matches type, or convert.
struct SNumber {
    int type = NUM_COMPLEX;
    union {
        double d = 0.0;
        long long i64;
        int i;
        bool b;
    };
    double im = 0.0;
};
static_assert(sizeof(SNumber) == 24 && std::is_trivially_copyable_v<SNumber>,
              "SNumber is a fixed-size record copied by value");

// Converts n in place to type; nothing when n is null or already of that type.
// Out-of-range doubles, infinities and NaN become the most negative integer.
void ConvertNumber(SNumber* n, int type);
void CopyNumber(SNumber* dst, const SNumber* src);
// Converts src in place to dst's type, then copies it into dst.
void AssignNumber(SNumber* dst, SNumber* src);
void SetComplexNumber(SNumber* n, double re, double im);
// Leaves the imaginary part as it was.
void SetDoubleNumber(SNumber* n, double v);
void SetInt64Number(SNumber* n, long long v);
void SetIntNumber(SNumber* n, int v);
void SetBoolNumber(SNumber* n, bool v);
// The value as text: numbers with 12 significant digits, complex as 1+2j,
// integers in decimal, bool as "true"/"false"; empty for an unknown type.
AnsiString OutNumber(const SNumber* n);

// A named variable: size 0 is a plain variable (one element), size n >= 1 an
// array of n elements.
struct SVar {
    AnsiString name;
    std::vector<SNumber> elements;
    int size = 0;

    // Grows an array to n elements, the new ones zero of element 0's type;
    // nothing when n is not above size; false when memory runs out.
    bool SetArraySize(int n);
};

// The variable table, oldest entry first. Names need not be unique: the newest
// entry of a name hides the older ones. A pointer to an entry stays valid until
// an AddVar grows the table.
class CVarList {
public:
    CVarList() = default;
    virtual ~CVarList() = default;
    CVarList(const CVarList&) = default;
    CVarList& operator=(const CVarList&) = default;
    CVarList(CVarList&&) = default;
    CVarList& operator=(CVarList&&) = default;

    // Drops every entry and frees the table.
    void ClearVarList();
    // Drops the entries from index n on; the table keeps its capacity.
    void SetSize(int n);
    // Appends a variable of that type with max(size, 1) zero elements; null
    // for an empty name or when memory runs out.
    SVar* AddVar(const char* name, int type, int size);
    SVar* AddVar(const AnsiString& name, int type, int size);
    // The newest entry at index start or above whose name equals name without
    // regard to case; null when none.
    SVar* FindVar(const AnsiString& name, int start);
    const SVar* FindVar(const AnsiString& name, int start) const;

    // Appends "f" and "w" (double), "s" and "p" (complex), in this order.
    void CreateFreqVarlist();
    // Sets entries 0 to 3 for frequency f: f, w = 2 pi f, s = p = j w.
    void SetFreqVarlist(double f);

    int Count() const { return static_cast<int>(table_.size()); }
    int Capacity() const { return static_cast<int>(table_.capacity()); }
    // The entry at index, or null outside 0 to Count() - 1.
    SVar* Var(int index);
    const SVar* Var(int index) const;

private:
    std::vector<SVar> table_;
};
