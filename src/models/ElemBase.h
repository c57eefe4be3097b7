#pragma once
// What every element unit shares: binding of the static descriptor tables, the common part of
// SerializeCmp, the parameter checks (document/ParamChecks.h), the solver's modes as a model
// sees them, the 45-degree variants, the initial-condition messages, state texts and the range
// of a piecewise-linear state. A unit keeps its tables at the top and overrides only the CCmp
// operations its models change (Cmp.h gives the base answer to every other one).
//
// A unit's static tables: types, models, views and pictures are constant data; pins are
// constexpr; descriptor tables are built by the unit's static initialisation and registered
// with ElemSet by a file-scope ElemTypeRegistration.

#include "document/Cmp.h"
#include "document/ElemSet.h"
#include "document/ElemType.h"
#include "document/Palette.h"
#include "document/ParamChecks.h"
#include "solver/Calc.h"
#include "solver/PWL.h"
#include "values/Formula.h"
#include "values/PWLText.h"
#include "values/Param.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CCustomElemType;
class CVarList;
class CXMLNode;

namespace elem {

// The first step of a row's path in a table that several classes share: the member of
// whichever of these classes the component is (kEither<&CElemS::m_active, &CElemCS::m_active>).
// The members reach values of one type; on a component of none of the classes the row stays
// unbound.
template <auto... Members>
struct SEither {};
template <auto... Members>
inline constexpr SEither<Members...> kEither{};

namespace detail {

template <class>
struct SMemberOf;
template <class Class, class Type>
struct SMemberOf<Type Class::*> {
    using type = Class;
};

template <class>
struct SIsEither : std::false_type {};
template <auto... Members>
struct SIsEither<SEither<Members...>> : std::true_type {};

// object as the class of a member: a component turned into its own class.
template <class Class, class Object>
constexpr Class& As(Object& object) {
    if constexpr (std::is_base_of_v<Object, Class>)
        return static_cast<Class&>(object);
    else
        return object;
}

// One step of a path: a data member, a member function that gives the next object, or an
// index into an array.
template <auto Step, class Object>
constexpr decltype(auto) Apply(Object& object) {
    using StepType = decltype(Step);
    if constexpr (std::is_member_object_pointer_v<StepType>)
        return (As<typename SMemberOf<StepType>::type>(object).*Step);
    else if constexpr (std::is_member_function_pointer_v<StepType>)
        return (As<typename SMemberOf<StepType>::type>(object).*Step)();
    else
        return (object[Step]);
}

// A step's result as a pointer: a pointer is followed.
template <class Result>
constexpr auto* Address(Result&& result) {
    if constexpr (std::is_pointer_v<std::remove_reference_t<Result>>)
        return result;
    else
        return &result;
}

// What path reaches from object; null when object or a pointer on the way is null.
template <auto Step, auto... Rest, class Object>
constexpr auto* Reach(Object* object) {
    using Next = std::remove_reference_t<decltype(*Address(Apply<Step>(*object)))>;
    Next* next = object ? Address(Apply<Step>(*object)) : nullptr;
    if constexpr (sizeof...(Rest) == 0)
        return next;
    else
        return Reach<Rest...>(next);
}

// A value object as a row's value pointer: a table by its text part, as a kPWL row reads it.
template <class Type>
void* Erased(Type* value) {
    if constexpr (std::is_base_of_v<CPWLText, Type>)
        return static_cast<CPWLText*>(value);
    else
        return value;
}

template <auto... Rest, auto Member, auto... Others>
void* FromEither(CCmp& cmp, SEither<Member, Others...>) {
    using Class = typename SMemberOf<decltype(Member)>::type;
    if (auto* own = dynamic_cast<Class*>(&cmp)) return Erased(Reach<Member, Rest...>(own));
    if constexpr (sizeof...(Others) == 0)
        return nullptr;
    else
        return FromEither<Rest...>(cmp, SEither<Others...>{});
}

// The value object that path reaches in a component, as a row's value pointer; null when the
// path reaches none.
template <auto First, auto... Rest>
void* ValueAt(CCmp& cmp) {
    if constexpr (SIsEither<std::remove_cv_t<decltype(First)>>::value)
        return FromEither<Rest...>(cmp, First);
    else
        return Erased(Reach<First, Rest...>(&cmp));
}

template <auto Member, auto... Rest>
using MemberPathType = std::remove_pointer_t<decltype(Reach<Member, Rest...>(
    std::declval<typename SMemberOf<decltype(Member)>::type*>()))>;

template <auto... Rest, auto First, auto... Others>
auto EitherType(SEither<First, Others...>) {
    using Type = MemberPathType<First, Rest...>;
    static_assert((std::is_same_v<Type, MemberPathType<Others, Rest...>> && ...),
                  "the classes' members reach values of one type");
    return std::type_identity<Type>{};
}

template <auto First, auto... Rest>
auto PathType() {
    if constexpr (SIsEither<std::remove_cv_t<decltype(First)>>::value)
        return EitherType<Rest...>(First);
    else
        return std::type_identity<
            std::remove_pointer_t<decltype(Reach<First, Rest...>(std::declval<CCmp*>()))>>{};
}

} // namespace detail

// Whether a row of kind can edit a value of type Type (the types of CParam's kind codes).
template <class Type>
constexpr bool KindHolds(std::int32_t kind) {
    switch (kind) {
    case CParam::kFormula:
        return std::is_same_v<Type, CFormula>;
    case CParam::kChoice:
        return std::is_same_v<Type, SText>;
    case CParam::kOnOff:
    case CParam::kYesNo:
    case CParam::kHighLow:
        return std::is_same_v<Type, std::int32_t>;
    case CParam::kPWL:
        return std::is_base_of_v<CPWLText, Type>;
    default:
        return CParam::IsTextKind(kind) && std::is_same_v<Type, AnsiString>;
    }
}

// The type of the value that path reaches in a component.
template <auto... Path>
using ValueType = typename decltype(detail::PathType<Path...>())::type;

// A row of a static parameter table together with the value it edits, reached from the
// component by path: &CElemR::m_r; &CElemZ::m_b, 2; &CCmp::GetSignal, &CSignal::m_d. The row's
// name is written here only, and GetParams binds the row through BindModelParams. A kind that
// cannot edit the value's type does not compile.
template <auto... Path>
consteval CParam Row(CParam::Kind kind, const char* name, const char* unit) {
    if (!KindHolds<ValueType<Path...>>(kind)) throw "the row's kind does not edit its value";
    return CParam(kind, name, unit, &detail::ValueAt<Path...>);
}

// Points every row of table that names its member (Row) at that member of cmp; the table.
// Callers hold a CParamBinding.
CParam* BindRows(CCmp& cmp, CParam* table);
// BindRows on the table of the component's present model (the first model row when the model
// matches none): what a unit's GetParams returns; null for a model without parameters.
CParam* BindModelParams(CCmp& cmp);
// The first step of every SerializeCmp: false for a null node or a failed common part.
bool SerializeCommon(CCmp& cmp, CXMLNode* node, bool params_only);

// The solver's modes in CALC_STAMP.
inline bool IsDynamic(const CCalc* calc) {
    return calc->integration != 0;
}
inline bool IsAC(const CCalc* calc) {
    return calc->integration != 0 && !calc->transient;
}
inline bool IsSecondPass(const CCalc* calc) {
    return calc->stamp_pass != 0;
}

// How a controlled source of gain k with the gain-bandwidth f1 is stamped in the present
// solution: off (its output 0) for k = 0 or f1 not above 0; without lag for an infinite f1;
// with its lag in a dynamic solution; held at the initial value held (NaN: none) in a static
// one, else without lag.
enum class ELagMode { kOff, kPlain, kLagged, kHeld };
ELagMode LagMode(const CCalc* calc, double k, double f1, double held);
// The lag of such a source in the row of its output unknown: tau = |k| / (2 pi f1), times the
// angular frequency in an AC point. An infinite gain, whose row holds the control at 0, takes
// 1 / (2 pi f1): the output then integrates the control, the limit of the finite lag.
void StampLag(CCalc* calc, int row, double k, double f1);

// CCalc::CheckDState on the ideal diode whose state is bit i of mask (junctions of a
// transistor, the four diodes of a bridge); with commit the bit takes the new state.
bool CheckDiodeBit(CCalc* calc, bool commit, std::int32_t& mask, int i, int cathode, int anode,
                   int branch, double drop);

// A stamping call that failed: the solver's text gets the component's name in front; false.
inline bool StampFailed(CCalc* calc, CCmp* cmp) {
    return calc->SetCmpError(cmp, nullptr);
}

// CALC_TO_45 turns a component of the straight row into the variant row, CALC_FROM_45 back;
// any other type or code leaves it alone. Always true.
bool Switch45(CCmp& cmp, std::int32_t op, const SElemType& straight, const SElemType& variant);

// CALC_STAMP_FLOATING: the group numbers of the pins in pin order (pins joined inside the model
// share a number, 0 ties a pin to the reference); pins beyond the list stay 0.
void SetGroups(CCmp& cmp, std::initializer_list<std::int32_t> groups);
// The groups of a passive two-pole on pins 0 and 1 with an optional control input on pins 2
// and 3: a voltage input keeps its pins apart, a current input joins them.
enum class EControl { kNone, kVoltage, kCurrent };
void SetPassiveGroups(CCmp& cmp, EControl control);

// The initial-condition search's message: the error text becomes the component's full name and
// the tail (" : IC added", " : IC removed"); false, so that the search solves again.
bool ReportIC(CCalc* calc, const CCmp& cmp, const char* tail);
// The initial-condition rule for one state value of a reactive element: a known value goes when
// drop holds (" : IC removed"), an unknown one becomes 0 when add holds (" : IC added"); true
// when the value stays as it is.
bool ReviewIC(CCalc* calc, const CCmp& cmp, double& state, bool drop, bool add);

// The zero-volt short from node c to node d, with unknown k, through which a current-controlled
// element senses its control current; stamped in every mode. False after reporting a failure.
bool StampSenseShort(CCalc* calc, CCmp& cmp, int c, int d, int k);

// CheckZone of a controlled reactive element: the segment follows the control quantity. A
// committed change rescales state to present x old slope / new slope, so that the charge or flux
// stays, and asks the solver to compute the initial state again; a new slope of 0 leaves it.
void FollowControlZone(CCalc* calc, CPWL& table, double control, double present, bool commit,
                       double& state, bool& changed);

// One state double and the IC parameter that takes it.
struct SStateIC {
    const char* state_name; // "v"
    const char* ic_name;    // "IC"
    CFormula* ic;
};

// SaveIC from a state text: empty for an empty state; without store the IC names, with store
// each IC set to its exact state value and the name=value pairs that were set.
AnsiString SaveICFromState(const AnsiString& state, bool store,
                           std::initializer_list<SStateIC> items);
AnsiString SaveICFromState(const AnsiString& state, bool store, const SStateIC* items,
                           std::size_t count);

// The variables of a model's expression of the time "t" and one input "x"; x stands where
// CCalc::LinearizeFunction reads the first input, and the entries between them have names
// that no expression can spell.
void CreateInputVars(CVarList& vars);
void SetInputVars(CVarList& vars, double t, double x);
// The same for a model of several inputs: "t", then input k at position 3k + 4 under its name.
// An input without a name gets one that no expression can spell, so that the positions hold.
void CreateInputVars(CVarList& vars, const std::vector<AnsiString>& names);
// Input k's variable := v (the time is input -1).
void SetInputVar(CVarList& vars, int k, double v);

// The editor's labels of a piecewise-linear table: its argument, slope, slope characteristic
// and (empty for none) integrated characteristic; inverse when slopes are reciprocals.
void SetPWLLabels(CPWL& table, const char* arg, const char* slope, const char* title,
                  const char* function, bool inverse = false);

// The segment range of a built table as a model's discrete state; true when there are several.
bool PWLRange(const CPWL& table, std::int32_t& min, std::int32_t& max);

// A parameter table whose names are made when a custom symbol changes: the rows point into names
// that the table owns, and the table always ends with the end row.
class CGeneratedParams {
public:
    CGeneratedParams() { m_rows.emplace_back(); }
    CGeneratedParams(const CGeneratedParams&) = delete;
    CGeneratedParams& operator=(const CGeneratedParams&) = delete;

    void Clear();
    // Appends a row named name, bound to value.
    void Add(std::int32_t kind, std::string name, const char* unit, void* value);
    CParam* Table() { return m_rows.data(); }
    std::size_t Count() const { return m_rows.size() - 1; }
    const char* Name(std::size_t row) const { return m_rows[row].name; }

private:
    std::deque<std::string> m_names; // stable addresses for the rows' names
    std::vector<CParam> m_rows;
};

// Custom coil symbols (coupled inductors and transformers). A new symbol has two coils: width
// 1, height 2, pins in rows 0 and 1 on both sides.
void CreateCoilSymbol(CCmp& cmp);
// Lays the pins out from the custom symbol, pairs them into coils (pin 2k the lower end, pin
// 2k + 1 the upper one) and draws the core, the coils, their dots and numbers; the number of
// coils. A component without a custom symbol has none.
std::int32_t LayOutCoils(CCmp& cmp);
// The nodes of coil k: its current enters end0 and the coil voltage is V(end1) - V(end0). The
// lower pin is end 0, the upper one when the coil carries a dot.
void CoilEnds(const CCmp& cmp, std::int32_t coil, int& end0, int& end1);
// Group numbers of a custom coil symbol: coil k gets k + 1.
void SetCoilGroups(CCmp& cmp, std::int32_t coils);

// Custom block symbols. The stub of a pin: 16 units from its grid point into the body.
void AddPinStub(std::vector<SPicture>& picture, const CPin& pin);
// The frame of a block whose left pins are inputs, its other pins outputs and, when clocked,
// its last pin (on the bottom edge) the clock: the body with a gap at the clock, every pin's
// stub and the clock's lead; view 0 marks the clock with a rising-edge triangle, view 1 with a
// falling one. The symbol is laid out already.
void DrawBlockFrame(CCustomElemType& symbol, bool clocked);

} // namespace elem
