/*
 * Reads, writes and converts the tagged number SNumber and keeps tables of named variables built
 * from it. ConvertNumber reads the old value through one of the As functions before a setter
 * overwrites the shared slot and the tag. CVarList works like a stack: AddVar appends, FindVar
 * searches from the newest entry back, SetSize cuts off the end. AddVar and SetArraySize report
 * lack of memory as null or false. CreateFreqVarlist has to fill an empty list before
 * SetFreqVarlist, which writes by position.
 */
#include "values/Number.h"

#include "platform/CLocale.h"
#include "values/NumText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// The bool of the value slot by its first byte, whatever was stored there.
bool SlotBool(const SNumber& n) {
    unsigned char byte = 0;
    // Reading n.b while its byte holds something other than 0 or 1 would be undefined behaviour,
    // so the raw byte is copied out; a byte of 2 gives true.
    std::memcpy(&byte, reinterpret_cast<const unsigned char*>(&n.d), 1);
    return byte != 0;
}

// Truncation toward zero; outside the range, infinities and NaN give the most
// negative value.
long long TruncToInt64(double v) {
    // Casting a double that does not fit is undefined, hence the test first. 2^63 is one above the
    // largest value and is excluded, -2^63 still fits, and NaN fails both comparisons.
    if (v >= -0x1p63 && v < 0x1p63) return static_cast<long long>(v);
    return std::numeric_limits<long long>::min();
}

int TruncToInt(double v) {
    // The bounds are open because the fraction is cut off: -2147483648.5 still truncates to
    // -2147483648.
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int>(v);
    return std::numeric_limits<int>::min();
}

// The low 32 bits, wrapping modulo 2^32.
int Low32(long long v) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(v)));
}

// NUM_ARRAY_REF does not count as known, so ConvertNumber changes only the tag when it is on
// either side.
bool KnownType(int type) {
    return type >= NUM_COMPLEX && type <= NUM_BOOL;
}

// The value of a known type read as each target type (complex: its real part).
double AsDouble(const SNumber& n) {
    switch (n.type) {
    case NUM_INT64:
        return static_cast<double>(n.i64);
    case NUM_INT:
        return n.i;
    case NUM_BOOL:
        return SlotBool(n) ? 1.0 : 0.0;
    default:
        return n.d;
    }
}

long long AsInt64(const SNumber& n) {
    switch (n.type) {
    case NUM_INT64:
        return n.i64;
    case NUM_INT:
        return n.i;
    case NUM_BOOL:
        return SlotBool(n) ? 1 : 0;
    default:
        return TruncToInt64(n.d);
    }
}

// The two wide sources differ outside the int range: the int64 4294967301 wraps to 5, while the
// same number as a double gives the most negative int.
int AsInt(const SNumber& n) {
    switch (n.type) {
    case NUM_INT64:
        return Low32(n.i64);
    case NUM_INT:
        return n.i;
    case NUM_BOOL:
        return SlotBool(n) ? 1 : 0;
    default:
        return TruncToInt(n.d);
    }
}

// != 0 is true for NaN as well.
bool AsBool(const SNumber& n) {
    switch (n.type) {
    case NUM_COMPLEX:
        // Either part makes a complex number true, so 0+2j is true here although AsDouble reads it
        // as 0.
        return n.d != 0.0 || n.im != 0.0;
    case NUM_DOUBLE:
        return n.d != 0.0;
    case NUM_INT64:
        return n.i64 != 0;
    case NUM_INT:
        return n.i != 0;
    default:
        return SlotBool(n);
    }
}

} // namespace

void SetComplexNumber(SNumber* n, double re, double im) {
    if (!n) return;
    n->type = NUM_COMPLEX;
    n->d = re;
    n->im = im;
}

void SetDoubleNumber(SNumber* n, double v) {
    if (!n) return;
    n->type = NUM_DOUBLE;
    n->d = v;
}

void SetInt64Number(SNumber* n, long long v) {
    if (!n) return;
    n->type = NUM_INT64;
    n->i64 = v;
}

void SetIntNumber(SNumber* n, int v) {
    if (!n) return;
    n->type = NUM_INT;
    n->i64 = 0;
    n->i = v;
}

void SetBoolNumber(SNumber* n, bool v) {
    if (!n) return;
    n->type = NUM_BOOL;
    n->i64 = 0;
    n->b = v;
}

void ConvertNumber(SNumber* n, int type) {
    if (!n || n->type == type) return;
    if (!KnownType(type) || !KnownType(n->type)) {
        n->type = type;
        return;
    }
    switch (type) {
    case NUM_COMPLEX:
        // The argument is computed from the old slot before the setter runs. im is set to 0
        // because a value of another type may still carry an old one.
        SetComplexNumber(n, AsDouble(*n), 0.0);
        break;
    case NUM_DOUBLE:
        SetDoubleNumber(n, AsDouble(*n));
        break;
    case NUM_INT64:
        SetInt64Number(n, AsInt64(*n));
        break;
    case NUM_INT:
        SetIntNumber(n, AsInt(*n));
        break;
    case NUM_BOOL:
        SetBoolNumber(n, AsBool(*n));
        break;
    }
}

void CopyNumber(SNumber* dst, const SNumber* src) {
    if (!dst || !src) return;
    *dst = *src;
}

void AssignNumber(SNumber* dst, SNumber* src) {
    if (!dst || !src) return;
    // This changes src as well: with an int dst and a double src of 3.7, both end up as the int 3.
    ConvertNumber(src, dst->type);
    *dst = *src;
}

AnsiString OutNumber(const SNumber* n) {
    if (!n) return AnsiString();
    switch (n->type) {
    case NUM_COMPLEX: {
        // The sign is written separately and the imaginary size printed positive, as in 1-2j. An
        // imaginary part of zero or NaN fails both tests and is not shown.
        AnsiString s = sprintf3(n->d, 12);
        if (n->im > 0.0)
            s += "+" + sprintf3(n->im, 12) + "j";
        else if (n->im < 0.0)
            s += "-" + sprintf3(-n->im, 12) + "j";
        return s;
    }
    case NUM_DOUBLE:
        return sprintf3(n->d, 12);
    case NUM_INT64:
        return kx9::FormatC("%lli", n->i64);
    case NUM_INT:
        return kx9::FormatC("%i", n->i);
    case NUM_BOOL:
        return SlotBool(*n) ? "true" : "false";
    default:
        return AnsiString();
    }
}

bool SVar::SetArraySize(int n) {
    if (n <= size) return true;
    const std::size_t old_count = elements.size();
    // A plain variable already has one element, so growing it from size 0 to 1 only changes size
    // and keeps its value.
    if (static_cast<std::size_t>(n) <= old_count) {
        size = n;
        return true;
    }
    try {
        SNumber zero;
        if (!elements.empty()) zero.type = elements[0].type;
        elements.resize(static_cast<std::size_t>(n), zero);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    size = n;
    return true;
}

void CVarList::ClearVarList() {
    std::vector<SVar>().swap(table_);
}

void CVarList::SetSize(int n) {
    if (n < 0 || n >= Count()) return;
    table_.erase(table_.begin() + n, table_.end());
}

SVar* CVarList::AddVar(const char* name, int type, int size) {
    if (!name || !*name) return nullptr;
    try {
        SVar var;
        var.name = name;
        SNumber zero;
        zero.type = type;
        var.elements.assign(static_cast<std::size_t>(size > 1 ? size : 1), zero);
        var.size = size;
        // Room is added ten entries at a time. This step moves the entries, after which pointers
        // from earlier AddVar, FindVar or Var calls no longer hold.
        if (table_.size() == table_.capacity()) table_.reserve(table_.size() + 10);
        table_.push_back(std::move(var));
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    return &table_.back();
}

SVar* CVarList::AddVar(const AnsiString& name, int type, int size) {
    return AddVar(name.c_str(), type, size);
}

const SVar* CVarList::FindVar(const AnsiString& name, int start) const {
    if (start < 0) start = 0;
    for (int k = Count() - 1; k >= start; --k) {
        if (kx9::SameText(table_[static_cast<std::size_t>(k)].name, name))
            return &table_[static_cast<std::size_t>(k)];
    }
    return nullptr;
}

SVar* CVarList::FindVar(const AnsiString& name, int start) {
    // Without as_const the call would pick this same overload and recurse without end.
    return const_cast<SVar*>(std::as_const(*this).FindVar(name, start));
}

void CVarList::CreateFreqVarlist() {
    AddVar("f", NUM_DOUBLE, 0);
    AddVar("w", NUM_DOUBLE, 0);
    AddVar("s", NUM_COMPLEX, 0);
    AddVar("p", NUM_COMPLEX, 0);
}

void CVarList::SetFreqVarlist(double f) {
    // Addressed by position: the list must start with the four variables.
    if (Count() < 4) return;
    // For f = 50 this is 100 * 3.14159265358 = 314.159265358, which becomes w and the imaginary
    // part of s and p.
    const double omega = (f + f) * 3.14159265358;
    table_[0].elements[0].d = f;
    table_[1].elements[0].d = omega;
    for (std::size_t k = 2; k < 4; ++k) {
        table_[k].elements[0].d = 0.0;
        table_[k].elements[0].im = omega;
    }
}

SVar* CVarList::Var(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return &table_[static_cast<std::size_t>(index)];
}

const SVar* CVarList::Var(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &table_[static_cast<std::size_t>(index)];
}
