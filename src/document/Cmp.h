#pragma once
// The base class of every component of a circuit and the model interface through which the
// solver, the document and the user interface drive it.

#include "document/ElemType.h"
#include "document/SubCir.h"
#include "platform/Text.h"
#include "solver/PWL.h"
#include "values/Param.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CCalc;
class CCmps;
class CCustomElemType;
class CSignal;
class CVarList;
class CXMLNode;

// Operation codes of CCmp::CalcFunc.
enum CALC_OP : std::int32_t {
    CALC_INIT = 0,          // initialise the model for a run
    CALC_CLEAR = 1,         // release the model's run data
    CALC_GET_STATE = 2,     // take the model's state from the solution
    CALC_UNUSED_3 = 3,      // not issued
    CALC_CHECK_IC = 4,      // check the initial condition
    CALC_STAMP = 5,         // stamp the model into the matrices
    CALC_OUTPUTS = 6,       // compute the model's outputs at t
    CALC_SOURCES = 7,       // compute the model's sources for t + dt
    CALC_UNUSED_8 = 8,      // not issued
    CALC_ACCEPT = 9,        // a time point was accepted
    CALC_PAUSE = 10,        // the run pauses
    CALC_UPDATE_INPUTS = 11, // update inputs and clocks
    CALC_AC_LINEARISE = 12, // linearise for the AC analysis
    CALC_STAMP_SECOND = 13, // second stamping pass
    CALC_STAMP_FLOATING = 14, // stamping pass of floating sections
    CALC_TO_45 = 15,        // turn into the 45-degree variant of the type
    CALC_FROM_45 = 16,      // turn back from the 45-degree variant
};

// A circuit-tool action on a model's parameters; nothing in the system issues one.
struct SCirTools {
    std::int32_t tool = 0; // 1 initial conditions, 4 and 5 value scaling
    std::int32_t options = 0;
    double factor = 1.0;
};

class CCmp {
public:
    // The component list that holds the component; set by the registry's NewCmp and by the
    // solver when it initialises a run. Not owned.
    CCmps* owner = nullptr;
    // The registry row, or the record embedded in custom once the component has one.
    const SElemType* type = nullptr;
    // The component's own copy of its type for a custom symbol; null when it has none.
    std::unique_ptr<CCustomElemType> custom;
    std::int32_t id = 0; // unique within a document's component list, 1 and up; 0 none
    std::int32_t type_id = 0;
    AnsiString name;
    AnsiString descr;
    std::int32_t model = 0; // MODEL_ID
    std::int32_t view = 0;  // index into the type's view list
    AnsiString group;       // empty: no group
    bool group_ic = false;  // the group also shares initial conditions
    CSubCir subcir;         // used when model is MODEL_SUBCIR
    CPWL pwl;               // used when model is MODEL_PWL
    std::int32_t aux_int = 0; // logic function of a custom gate
    bool aux_flag = false;
    double aux_word = 0.0;
    bool enciphered = false; // read from an enciphered element: parameters hidden
    AnsiString file_name;    // file from which an enciphered component came
    AnsiString parent_path;  // full name of the enclosing subcircuit component
    std::int32_t run_model = 0; // the model with which the solver last initialised it
    std::int32_t state_aux = 0;
    std::int32_t state = 0;
    std::int32_t saved_state = 0;
    bool run_flag = false;
    bool forced = false;
    bool ic_excluded = false;
    AnsiString attachment; // document, data file, C file or DLL hex text
    bool zone_flag = false;
    // Number of pins; -1 until the node array is made.
    std::int32_t node_count = -1;
    // 2 x node_count entries: first the pins' nets (negative: unconnected; during a run the
    // solver's node numbers), then a block the models use during a run.
    std::vector<std::int32_t> nodes;
    std::int32_t extra_count = 0;
    std::int32_t first_extra = 0;

    // Throws std::bad_alloc when the node array cannot be made, so that a factory gives null
    // rather than a component without pins.
    explicit CCmp(const SElemType* elem_type);
    CCmp(const CCmp&) = delete;
    CCmp& operator=(const CCmp&) = delete;

    // The model interface, in the order of the virtual table. A model overrides what it needs.
    virtual ~CCmp();
    virtual bool IsLabel() const;
    virtual bool IsVariable() const;
    virtual void CreateCustom();
    virtual void UpdateCustom();
    // Reads or writes the whole component element; every model calls SerializeCmpCore first.
    virtual bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic);
    // Binds the current model's shared parameter table to this component and returns it;
    // null when there are no parameters. The table is shared by every component of the class,
    // so callers use GetParamsList or GetParameter, which copy it under the table lock.
    virtual CParam* GetParams();
    virtual bool CheckParams(CCalc* calc);
    virtual std::int32_t GetCmpPinType(std::int32_t pin) const;
    virtual std::int32_t CreateExtraNodes(CCalc* calc, std::int32_t first);
    virtual std::int32_t GetExtraNode(std::int32_t i) const;
    virtual AnsiString GetPinName(std::int32_t pin) const;
    virtual bool CalcFunc(CCalc* calc, std::int32_t op, double t);
    virtual AnsiString GetState() const;
    virtual AnsiString SaveIC(bool store);
    virtual bool CheckZone(CCalc* calc, bool commit, bool& changed);
    virtual void CalcNewStep(CCalc* calc, double t, double& next, double& max_step, double& cap);
    virtual bool GetTraceNodes(CCalc* calc, std::int32_t kind, std::int32_t& first_node,
                               std::int32_t& second_node, std::int32_t& extra, double& r);
    virtual void GetTraceData(CCalc* calc, std::int32_t kind, double* a, double* b);
    virtual void CirTools(SCirTools* tools);
    virtual bool GetMinMaxState(std::int32_t& min, std::int32_t& max) const;
    virtual void SetStartState(std::int32_t start_state);
    virtual bool CheckState(CCalc* calc, bool commit);
    virtual bool PlusMinusView(std::int32_t delta);
    virtual std::int32_t GetCmpPicts() const;
    // The variable list of a C-code or DLL block, which dotted paths (B1.x) reach; null for
    // every other component.
    virtual CVarList* GetVarList();
    // Whether CheckState, from any state, changes nothing but the state and answers false only
    // for the state the solution asks for: a switching search may then start from states it
    // guessed. A model that overrides CheckState says so here too.
    virtual bool StateFollowsSolution() const;

    // The first character of the type code, or its second when the code begins with '_'.
    char GetLetter() const;
    // The type's model row whose id equals model; the first row when none does.
    const SElemModel* GetModel() const;
    // Whether the model row whose id equals model carries the marks (EPassMarks); a model that
    // matches no row of its type gets no such promise.
    bool RowMarks(EPassMarks marks) const;
    // Whether the stamps keep to the kStampsByState mark of the model row in this run: a
    // component withdraws it for parameters under which its stamp reads more.
    virtual bool StampsByState() const;
    // Whether the component's state is its waveform's, which its stamps read; StateFromWaveform
    // sets it so before a stamping pass is looked for among the kept ones.
    virtual bool StateFollowsWaveform() const { return false; }
    virtual void StateFromWaveform() {}
    // Whether each entry of the component's AC stamp is a value fixed over a sweep plus omega
    // times another, following from nothing but omega, its parameters and the operating point
    // it was linearised at (not t, nor the frequency variables): a sweep whose components all
    // stamp so stamps twice and writes each point's values from those two.
    virtual bool StampsACForm() const;
    // Whether the present model may carry an attachment.
    bool CanAttach() const;
    // A copy of the parameter rows, bound to this component for as long as it is kept: none
    // when enciphered; the subcircuit's table for MODEL_SUBCIR; else GetParams().
    CParamRows GetParamsList();
    // A copy of the row of GetParamsList() named name without regard to case; "" gives the
    // first row; none when no row matches.
    std::optional<CParam> GetParameter(const AnsiString& param_name);
    // parent_path + "." + name inside a subcircuit, else name.
    AnsiString GetFullName() const;
    // Disabled components take no part in a run: no node array yet, or every pin unconnected.
    bool IsDisabled() const;
    // Releases the run data of the embedded subcircuit and table.
    void ClearCmp();
    // The embedded waveform of the source, label, switch and generator types that own one.
    CSignal* GetSignal() const;
    // Makes the node array for count pins (all zero) and sizes the subcircuit object. Throws
    // std::bad_alloc on failure, leaving the component without a node array (disabled).
    void CreateCmpNodes(std::int32_t count);
    // Copies the model part of source (model, subcircuit and table data, attachment, the
    // model's own attributes) through a scratch XML node; the identity stays.
    void CopyGroupParams(CCmp* source, bool with_ic);
    // Gives the component its own copy of its type record for a custom symbol: models, display
    // name, help id, plus-minus mode and label points.
    void CreateCustomCmp();
    // Lays out the custom symbol with the given number of views and resizes the node array.
    void UpdateCustomCmp(std::int32_t views);
    // Reads or writes the common part of the component element; node is not null.
    bool SerializeCmpCore(CXMLNode* node, bool params_only);

protected:
    // Signal-owning models point this at their embedded waveform right after constructing it.
    CSignal* m_signal = nullptr;
};

// The factory of an element unit: a component of class T for the type, or null when
// allocation or construction fails.
template <class T>
std::unique_ptr<CCmp> CreateCmp(const SElemType* type) noexcept {
    try {
        return std::make_unique<T>(type);
    } catch (...) {
        return nullptr;
    }
}
