#pragma once
// The ordered list of the components of one circuit: the document's top level or the inside of
// a subcircuit. It owns its components, reads and writes them as the "Cmp" children of a
// "Cmps" element, keeps them sorted (ordinary components by letter and number, R2 before R10,
// then net labels, then variables), names new ones and gives them ids, and finds them by id,
// name or dotted path.

#include "platform/Text.h"
#include "values/Param.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CCmp;
class CDoc;
class CElemSet;
class CFormula;
class CVarList;
class CXMLNode;
struct SNumber;
struct SVar;

class CCmps {
public:
    // The components in sorted order; each owned by the list.
    std::vector<std::unique_ptr<CCmp>> list;
    // The document the list belongs to (for a nested list, the one that loaded it). Not owned.
    CDoc* doc = nullptr;
    // 0 for a document's own list, one more for each subcircuit level inside.
    int depth = 0;

    // An empty list of the document whose other components come from the registry elem_set
    // (the process-wide one unless a test gives its own).
    explicit CCmps(CDoc* owner_doc);
    CCmps(CDoc* owner_doc, const CElemSet& elem_set);
    CCmps(const CCmps&) = delete;
    CCmps& operator=(const CCmps&) = delete;
    virtual ~CCmps();

    void ClearCmps();
    // The registry the list makes its components from; a nested list uses its owner's.
    const CElemSet& GetElemSet() const { return *m_elem_set; }
    int Count() const { return int(list.size()); }
    // The component at position i; null outside the list.
    CCmp* GetAt(int i) const;
    // Appends c without sorting.
    void Add(std::unique_ptr<CCmp> c);
    bool IsEmpty() const { return list.empty(); }

    // Reads or writes the components as the children of node; false only for a null node.
    // Reading makes labels and variables itself and every other type through the registry,
    // restores enciphered elements, reports what it cannot read in the child's error text and
    // sorts at the end; ids, names and nodes stay as stored.
    bool SerializeCmps(CXMLNode* node);
    // Sorts by Compare in the order of a bubble sort that keeps equal components in their
    // present order.
    void ArrangeCmps();
    // Below 0 when a comes before b.
    static int Compare(const CCmp* a, const CCmp* b);

    // Deletes the first component with that id; nothing when none.
    void DeleteCmp(int id);
    // DeleteCmp of each id in turn (a repeated id deletes the components of that id one after
    // the other) in one pass over the list; before(c) is told of each component first.
    void DeleteCmps(const std::vector<std::int32_t>& ids,
                    const std::function<void(CCmp*)>& before = {});
    // The first component with that id; null for id 0 or none.
    CCmp* GetCmp(int id) const;
    // While it lives, GetCmp(id) finds the components by a table of their ids instead of
    // going through the list, for readers that look up every component of a large list (the
    // pictures of a sheet). The list must not change meanwhile.
    class IdIndex {
    public:
        explicit IdIndex(CCmps& cmps);
        ~IdIndex();
        IdIndex(const IdIndex&) = delete;
        IdIndex& operator=(const IdIndex&) = delete;

    private:
        CCmps& cmps_;
        const std::unordered_map<std::int32_t, CCmp*>* outer_;
        std::unordered_map<std::int32_t, CCmp*> ids_;
    };
    // The first component named name without regard to case; null for "" or none.
    CCmp* GetCmp(const AnsiString& name) const;
    // The component named by a dotted path through loaded subcircuits (X1.X2.R5).
    CCmp* GetCmpName(const AnsiString& path) const;

    // prefix followed by the smallest number from 1 that no component's name equals without
    // regard to case.
    AnsiString GetNewName(const AnsiString& prefix) const;
    AnsiString GetNewName(char letter) const;
    // The largest id plus 1 (ids below 1 count as 0).
    int GetNewCmpId() const;

    // A new net label or variable named name, appended and sorted; its id, or -1.
    int AddLabel(const AnsiString& name);
    int AddVariable(const AnsiString& name);
    // A new component of the type, named and numbered, appended and sorted; null when the
    // type is unknown or the component cannot be made.
    CCmp* AddCmp(const AnsiString& code);

    // Adds offset to every node number above 0; the largest result, or offset when none.
    int CreateNewNodes(int offset);
    // Every node number from becomes to.
    void ChangeCmpNode(int from, int to);
    // The first-block node numbers of all components in list order, and back.
    std::vector<std::int32_t> SaveNodes() const;
    void RestoreNodes(const std::vector<std::int32_t>& saved);

    // A copy of the parameter row named by a dotted path (R1.R, X1.R2.R through a loaded
    // subcircuit), bound to its component; none when there is no such parameter.
    std::optional<CParam> GetCmpParam(const AnsiString& path);
    // The value of the parameter or code-block variable named by a dotted path. For a
    // parameter, out := its value as a double and the result is out; for a variable, out := a
    // copy of its first element and the result points at that element (at out when the
    // variable lives in a subcircuit loaded from its attachment for this lookup alone). Null
    // when nothing of that name is found.
    SNumber* GetCmpParamValue(const AnsiString& path, SNumber* out);
    // The code-block variable named by a dotted path (B1.x, X1.B1.x); null when none.
    SVar* GetCmpVar(const AnsiString& path);

    // Carries out "path op value": reads (op 0), assigns (20) or combines (the compound codes
    // of find_equal_sign) a parameter, selects the model ("R1.model"), sets element index of a
    // code block's variable, or goes on into a subcircuit: through its loaded list, through its
    // attachment (loaded for this command, and rewritten when the command changed something),
    // else by editing its Cmd text. Returns the component of this list that the path starts
    // with; result and ok say what happened, *number gets the new value when number is given.
    CCmp* ExecuteCommandCmps(int op, const AnsiString& path, int index, AnsiString value,
                             AnsiString& result, bool& ok, CVarList* vars, double* number);
    // The part of a command on element index of a code block's variable. An index outside the
    // variable's elements (it comes from the command text) gives ok false and path +
    // " not found", and nothing is written.
    bool ExecuteVarCommand(SVar* var, int op, int index, const AnsiString& value, CVarList* vars,
                           AnsiString& result, bool& ok, double* number,
                           const AnsiString& path) const;

    // Every enabled component takes its present state as its initial condition; the texts
    // joined as fields (a subcircuit gives its inner components' texts).
    AnsiString SaveCmpsIC();
    // Writes every component as a "Cmp" child of node (its old children deleted), the
    // attachments of loaded subcircuits brought up to date first, level by level.
    bool SerializeDllCmps(CXMLNode* node);

    // Recalculates every formula parameter until nothing changes; true when something did.
    // Formulas that refer to each other in a circle would never settle: after rows + 2
    // passes the ones still changing are marked invalid (their count in *still_changing).
    bool CalculateFormulas(int* still_changing = nullptr);

    // One recalculation of a formula: false when it fails, changed when its value moved.
    using Recalc = std::function<bool(CFormula& f, bool& changed)>;
    // The passes of CalculateFormulas over the given formulas, in order.
    static bool SettleFormulas(const std::vector<CFormula*>& formulas, const Recalc& recalc,
                               int* still_changing);

private:
    // The table of a living IdIndex; null when there is none.
    const std::unordered_map<std::int32_t, CCmp*>* id_index_ = nullptr;
    // The component of this list that a dotted path starts with (null when none), and in rest
    // the path after its first name.
    CCmp* PathHead(const AnsiString& path, AnsiString& rest) const;
    // The model command of ExecuteCommandCmps: reads the model's name, or selects the model of
    // that name.
    void ExecuteModelCommand(CCmp* c, const AnsiString& value, AnsiString& result, bool& ok) const;
    // The parameter command of ExecuteCommandCmps on a copy of the component's row.
    void ExecuteParamCommand(CParam row, int op, const AnsiString& value, AnsiString& result,
                             bool& ok, CVarList* vars, double* number);

    const CElemSet* m_elem_set;
};
