#pragma once
// Parameter descriptors: one row describes one parameter of a component model (its kind, name,
// unit and the value object inside the component) and turns that value into text and back.
//
// Every model keeps a static table of rows, ended by a default-constructed row; each row names
// the member of the component that holds its value (elem::Row), and the model's GetParams
// points the rows' value pointers at those members of one component and returns the table. A
// table is shared by every component of its model class, and any later GetParams of the class,
// on this thread (an evaluation that reads another component's parameter) or another one (a
// second document's run), points it elsewhere. So nobody holds rows of the shared table: the
// component's GetParamsList and GetParameter bind the table under the CParamBinding lock and
// hand out copies (CParamRows, one CParam), which stay bound to their component for as long as
// they are kept, whatever is evaluated meanwhile.
//
//     for (CParam& p : cmp->GetParamsList())
//         list.push_back(p.GetText());

#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

class CCmp;
class CDoc;
class CVarList;
class CFormula;
class CPWLText;
struct SText;

// Holds the process-wide lock of the shared parameter tables for its lifetime: whoever calls a
// model's GetParams directly holds one until it has copied or finished with the rows.
// Recursive. It is the innermost lock: while holding it, evaluate nothing, take no other lock
// and make no synchronous call into another thread.
class CParamBinding {
public:
    CParamBinding();
    ~CParamBinding();
    CParamBinding(const CParamBinding&) = delete;
    CParamBinding& operator=(const CParamBinding&) = delete;

    // Whether the calling thread holds a binding now; for checks in GetParams.
    static bool HeldByThisThread();
};

class CParam;

// The row of the parameter that a name in a formula refers to (R1.R), a copy bound to its
// component, or none when the name is no parameter. The component list answers it.
using ParamLookup = std::function<std::optional<CParam>(const AnsiString& name)>;

class CParam {
public:
    // Kind codes; the value object each one points at is in brackets.
    enum Kind : std::int32_t {
        kEnd = 0,            // the row that ends a table
        kText = 1,           // plain text [AnsiString]
        kExpression = 2,     // expression of the model, such as a source function [AnsiString]
        kTextList = 3,       // text list edited line by line [AnsiString]
        kSourceList = 4,     // value list of a voltage source or net label [AnsiString]
        kLogicList = 5,      // list of a logic generator [AnsiString]
        kSwitchList = 6,     // list of a switch [AnsiString]
        kTable = 7,          // table of a function block [AnsiString]
        kTable2 = 8,         // the same in the second table model [AnsiString]
        kSubcircuitFile = 9, // file name of a subcircuit document [AnsiString]
        kDataFile = 10,      // file name of a data file [AnsiString]
        kDllFile = 11,       // file name of a DLL [AnsiString]
        kCFile = 12,         // file name of a C source [AnsiString]
        kFormula = 13,       // numeric value or formula [CFormula]
        kChoice = 14,        // choice among fixed texts [SText]
        kOnOff = 15,         // switch shown as On / Off [int32 0 or 1]
        kYesNo = 16,         // switch shown as Yes / No [int32 0 or 1]
        kHighLow = 17,       // logic level shown as High / Low [int32 0 or 1]
        kPWL = 18,           // piecewise-linear table, as its table text [CPWLText]
        kCode = 19,          // C code [AnsiString]
        kRoots = 20,         // zeros and poles of a transfer function [AnsiString]
        kTrace = 21,         // name of a trace that feeds a voltage source [AnsiString]
    };

    std::int32_t kind = kEnd;
    const char* name = nullptr; // not owned
    const char* unit = nullptr; // unit or label shown beside the value; not owned, may be null
    // The value object inside the component, bound by GetParams; its type follows from the kind.
    // In the shared table valid until the next GetParams on it; in a copy as long as the
    // component lives. Never owned.
    void* value = nullptr;
    // GetText of a kind-13 row gives the formula text instead of the value text.
    bool show_formula = false;
    // The row's value object in a component of the table's class, which GetParams binds; null
    // in a row whose value pointer is set by hand.
    void* (*member)(CCmp& cmp) = nullptr;

    // The end row. The rows are literal and trivially destructible, so the models' static
    // tables are filled in by the compiler, not by code run at every program start.
    constexpr CParam() = default;
    // A row of a static table; GetParams sets its value pointer.
    constexpr CParam(std::int32_t row_kind, const char* row_name, const char* row_unit)
        : kind(row_kind), name(row_name), unit(row_unit) {}
    // A row of a static table with the member that holds its value (elem::Row writes it).
    constexpr CParam(std::int32_t row_kind, const char* row_name, const char* row_unit,
                     void* (*row_member)(CCmp&))
        : kind(row_kind), name(row_name), unit(row_unit), member(row_member) {}

    // The value as text.
    AnsiString GetText() const;

    // Sets the value from a text, trimmed first. Returns "" and ok true when the text was
    // accepted, else "Error : " and the message, ok false. Formulas are evaluated with doc and
    // vars and write the calling thread's m_global_errstr. A live formula of a kind-13 row is
    // first checked for circular references through lookup, which the component list gives
    // (no lookup, no check); a circular one is refused and marked invalid.
    AnsiString SetText(const AnsiString& text, CDoc* doc, bool& ok, CVarList* vars = nullptr,
                       const ParamLookup& lookup = {});

    // The numeric value: the formula's (0 when invalid), a choice's index, a switch's 0 or 1;
    // 0 for the text kinds.
    double GetDoubleValue() const;

    // The value object as its type; null when the row is unbound.
    AnsiString* Text() const { return static_cast<AnsiString*>(value); }
    CFormula* Formula() const { return static_cast<CFormula*>(value); }
    SText* Choice() const { return static_cast<SText*>(value); }
    std::int32_t* Switch() const { return static_cast<std::int32_t*>(value); }
    // A kPWL row holds its table as the table's text part (solver/PWL.h's PWLOf gives the
    // whole table).
    CPWLText* PWLText() const { return static_cast<CPWLText*>(value); }

    // Whether the kind's value object is an AnsiString.
    static constexpr bool IsTextKind(std::int32_t k) {
        return (k >= kText && k <= kCFile) || (k >= kCode && k <= kTrace);
    }
};
static_assert(std::is_trivially_destructible_v<CParam>);

// A copy of a component's parameter table taken while the table was bound to it, end row
// included, so the rows keep pointing at that component. No rows and false for a component
// without a table.
class CParamRows {
public:
    CParamRows() = default;
    // Copies table up to its end row; a null table gives none.
    explicit CParamRows(const CParam* table);

    // Whether there was a table (it may still have no rows).
    explicit operator bool() const { return !m_rows.empty(); }
    // The rows without the end row.
    std::size_t size() const { return m_rows.empty() ? 0 : m_rows.size() - 1; }
    CParam* begin() { return m_rows.data(); }
    CParam* end() { return m_rows.data() + size(); }
    const CParam* begin() const { return m_rows.data(); }
    const CParam* end() const { return m_rows.data() + size(); }
    // The first row, the end row after the last; null without a table.
    CParam* data() { return m_rows.empty() ? nullptr : m_rows.data(); }
    // The row named name without regard to case, "" the first row; null when none.
    CParam* Find(const AnsiString& name);

private:
    std::vector<CParam> m_rows;
};

// False with "Circular reference" in m_global_errstr when text refers to target, directly or
// through the formulas of the formula parameters it names; true otherwise, also without a
// lookup or with an empty text. A loop that does not pass through target ends too.
bool check_circular_ref(const CFormula* target, const AnsiString& text, const ParamLookup& lookup);
