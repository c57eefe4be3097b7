/*
 * Lets one component stand for a whole circuit read from a file or from the component's
 * attachment. CreateSubCir sizes the labels and the parameter table for the pins; at the start of
 * a run InitSubCir loads or reuses the inner component list, applies initial conditions and
 * commands, sets the components up in the solver and joins labelled inner nodes to the owner's
 * pins. Nested subcircuits receive their initial conditions from the level above, and SaveSubCirIC
 * gathers them in the form that is applied again later.
 */
#include "document/SubCir.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Convert.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "platform/CLocale.h"
#include "platform/FileExists.h"
#include "solver/Calc.h"
#include "values/NameValue.h"
#include "values/Param.h"
#include "values/XMLNode.h"

#include <new>

namespace {

// Returns false in every case; the message is reported only when there is both a solver and an
// owner to attach it to.
bool Fail(CCalc* calc, CCmp* owner, const AnsiString& message) {
    if (calc && owner) calc->SetCmpError(owner, message.c_str());
    return false;
}

} // namespace

// Follows Doc, Cir, Cmps and gives null as soon as one level is absent.
CXMLNode* CSubCir::DocCmpsNode(CXMLNode& root) {
    CXMLNode* doc = root.GetNode("Doc", 0);
    CXMLNode* cir = doc ? doc->GetNode("Cir", 0) : nullptr;
    return cir ? cir->GetNode("Cmps", 0) : nullptr;
}

CSubCir::CSubCir(CCmp* owner) : m_owner(owner) {}

CSubCir::~CSubCir() = default;

// An unchanged pin count keeps labels and inner list; a new one discards both and rebuilds the
// table. The rows hold pointers into m_labels and m_pin_names, so neither vector may be resized
// without rebuilding the rows.
void CSubCir::CreateSubCir(std::int32_t n) {
    if (n == m_pin_count) return;
    ClearSubCir();
    m_params = {};
    m_labels = {};
    m_pin_names = {};
    m_pin_count = n;
    const std::size_t pins = n > 0 ? static_cast<std::size_t>(n) : 0;
    m_labels.resize(pins);
    m_pin_names.reserve(pins);
    for (std::size_t i = 0; i < pins; ++i)
        m_pin_names.push_back(kx9::FormatC("Pin%d", static_cast<int>(i + 1)));
    // The rows point straight at the fields, so editing a parameter edits the field.
    m_params.reserve(pins + 4);
    // For two pins the table is File, Pin1, Pin2, Cmd, IC and a closing default row: six rows, the
    // pins + 4 reserved above. With m_symbol_pins set, the pin rows are left out.
    m_params.emplace_back(CParam::kSubcircuitFile, "File", nullptr);
    m_params.back().value = &m_file;
    for (std::size_t i = 0; i < pins && !m_symbol_pins; ++i) {
        m_params.emplace_back(CParam::kText, m_pin_names[i].c_str(), nullptr);
        m_params.back().value = &m_labels[i];
    }
    m_params.emplace_back(CParam::kTextList, "Cmd", nullptr);
    m_params.back().value = &m_cmd;
    m_params.emplace_back(CParam::kTextList, "IC", nullptr);
    m_params.back().value = &m_ic;
    m_params.emplace_back();
}

// Labels are numbered from 1, and only as many are handled as m_labels has entries, so
// CreateSubCir must have set the pin count first.
bool CSubCir::SerializeSubCir(CXMLNode* node) {
    if (!node) return false;
    CXMLNode* child = node->Node("SubCir");
    if (!child) return false;
    m_file = child->AttributeSafe("file", m_file);
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i] =
            child->AttributeSafe(kx9::FormatC("label%d", static_cast<int>(i + 1)), m_labels[i]);
    m_cmd = child->AttributeSafe("cmd", m_cmd);
    m_ic = child->AttributeSafe("ic", m_ic);
    return true;
}

namespace {

// A new inner list one level below the owner's list, made from the owner's registry.
std::unique_ptr<CCmps> NewInnerList(const CCmp* owner, CDoc* doc) {
    // Running out of memory becomes a null result, which ReadInnerList turns into an error text.
    // The depth set here is what InitSubCir later compares with its limit.
    try {
        const CCmps* outer = owner ? owner->owner : nullptr;
        auto cmps = outer ? std::make_unique<CCmps>(doc, outer->GetElemSet())
                          : std::make_unique<CCmps>(doc);
        cmps->depth = outer ? outer->depth + 1 : 1;
        return cmps;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

bool CSubCir::LoadSubCir(CCalc* calc) {
    AnsiString error;
    if (!ReadSubCir(calc ? calc->doc : nullptr, error)) return Fail(calc, m_owner, error);
    return true;
}

bool CSubCir::ReadSubCir(CDoc* doc, AnsiString& error) {
    std::unique_ptr<CXMLNode> root;
    try {
        root = std::make_unique<CXMLNode>("KX9");
    } catch (const std::bad_alloc&) {
        error = "Wrong file format";
        return false;
    }
    // An attachment takes precedence over the file name, which is used only when the attachment is
    // empty.
    if (m_owner->attachment.empty()) {
        const AnsiString full = doc ? doc->GetFullFileName(m_file, ".kx9") : AnsiString();
        if (full.empty() || !kx9::FileExists(full)) {
            error = "Can't open file " + m_file;
            return false;
        }
        if (!root->ReadFromFile(full)) {
            error = root->GetNodeError();
            return false;
        }
    } else {
        root->ExecuteNode(m_owner->attachment, 0);
        root->write = false;
    }
    // This has to come before the conversion and the reading, so that such a document is refused
    // with its own message and no inner list is made from it.
    if (const CXMLNode* d = root->GetNode("Doc", 0); d && d->AttributeExists("Encr1")) {
        error = "Encrypted subcircuit not allowed";
        return false;
    }
    bool converted = false;
    if (!ConvertToVer3(root.get(), converted)) {
        error = ConvertToVer3_str;
        return false;
    }
    if (const char* message = ReadInnerList(*root, doc)) {
        error = message;
        return false;
    }
    // Records the node numbers as loaded, because a run changes them and InitSubCir needs the
    // originals to set up the same list again.
    m_saved_nodes = m_cmps->SaveNodes();
    return true;
}

const char* CSubCir::ReadInnerList(CXMLNode& root, CDoc* doc) {
    CXMLNode* cmps_node = DocCmpsNode(root);
    if (!cmps_node) return "Wrong file format";
    m_cmps = NewInnerList(m_owner, doc);
    if (!m_cmps) return "No enough memory";
    cmps_node->write = false;
    m_cmps->SerializeCmps(cmps_node);
    return nullptr;
}

// The old list is dropped first, so a failed load leaves no inner list instead of a stale one.
bool CSubCir::LoadAttachment(CDoc* doc) {
    m_cmps.reset();
    CXMLNode root("KX9");
    root.ExecuteNode(m_owner->attachment, 0);
    root.write = false;
    return ReadInnerList(root, doc) == nullptr;
}

// The steps depend on their order: commands run after the initial conditions and can override
// them, formulas are calculated once both have changed the parameters, and pins are joined last,
// after the inner components are set up. calc may be null until InitCmps, where that ends the
// set-up with false.
bool CSubCir::InitSubCir(CCalc* calc) {
    if (m_cmps && m_file == m_loaded_file) {
        // A run set up again after a paused edit keeps the list; the run renumbered its nodes.
        m_cmps->RestoreNodes(m_saved_nodes);
    } else {
        ClearSubCir();
        if (m_owner->attachment.empty() && m_file.empty())
            return Fail(calc, m_owner, "No file name");
        const CCmps* outer = m_owner->owner;
        // Each inner list lies one level deeper than the one around it, so a file that includes
        // itself reaches this limit instead of recursing without end.
        if (outer && outer->depth >= kMaxDepth)
            return Fail(calc, m_owner,
                        kx9::FormatC("Subcircuits nested more than %d levels deep: a subcircuit "
                                     "may include itself",
                                     kMaxDepth));
        if (!LoadSubCir(calc)) return false;
        m_loaded_file = m_file;
        for (const auto& c : m_cmps->list)
            c->run_model = 0;
    }

    const AnsiString path = m_owner->GetFullName();
    for (const auto& c : m_cmps->list) {
        c->parent_path = path;
        // ApplyInitialConditions appends to the inner text, so without this clearing a second
        // set-up would add the same fields again.
        if (c->model == MODEL_SUBCIR) c->subcir.m_ic.clear();
    }

    ApplyInitialConditions(calc ? calc->doc : nullptr);
    if (!ApplyCommands(calc)) return false;
    m_cmps->CalculateFormulas();
    if (!calc || !calc->InitCmps(m_cmps.get())) return false;
    return JoinPins(calc);
}

// Each field is split at its first dot. "C1.IC=5" sets parameter IC of C1, while "X1.C1.IC=5" with
// X1 a subcircuit passes "C1.IC=5" on to it. Fields that name no known component or parameter are
// skipped without an error.
void CSubCir::ApplyInitialConditions(CDoc* doc) {
    const int count = m_ic.empty() ? 0 : get_csv_count(m_ic);
    for (int i = 0; i < count; ++i) {
        const AnsiString field = get_csv(m_ic, i);
        const std::size_t dot = field.find('.');
        if (dot == AnsiString::npos) continue;
        CCmp* c = m_cmps->GetCmp(kx9::Trim(field.substr(0, dot)));
        if (!c) continue;
        const AnsiString rest = field.substr(dot + 1);
        if (c->model == MODEL_SUBCIR) {
            // Passed down: the inner subcircuit applies it when its turn comes.
            add_csv_string(c->subcir.m_ic, "", rest);
            continue;
        }
        AnsiString param;
        AnsiString value;
        parse_name_value(rest, param, value);
        // A field without "=" names no parameter (an empty name would pick the first row).
        if (param.empty()) continue;
        std::optional<CParam> row = c->GetParameter(param);
        if (!row) continue;
        // Removes the enclosing braces: "{1,2}" becomes "1,2". The length test leaves "{}" as it
        // is.
        if (value.size() > 2 && value.front() == '{') value = value.substr(1, value.size() - 2);
        bool ok = true;
        row->SetText(value, doc, ok, nullptr); // a refused value is ignored
    }
}

// Commands run in the order of the list, and the first one refused ends the set-up; those before
// it stay applied.
bool CSubCir::ApplyCommands(CCalc* calc) {
    const int count = m_cmd.empty() ? 0 : get_csv_count(m_cmd);
    for (int i = 0; i < count; ++i) {
        AnsiString name;
        AnsiString value;
        parse_name_value(get_csv(m_cmd, i), name, value);
        if (name.empty()) continue;
        int index = 0;
        // For "R[2]" the bracket is at 1 and the last character at 3, so one character is cut out:
        // index 2 and name "R". A name ending in "[" gets index 0.
        if (const std::size_t open = name.find('['); open != AnsiString::npos) {
            const std::size_t last = name.size() - 1;
            index = last > open ? kx9::ToIntDef(name.substr(open + 1, last - open - 1), 0) : 0;
            name.resize(open);
        }
        AnsiString result;
        bool ok = true;
        m_cmps->ExecuteCommandCmps(ASSIGN_SET, name, index, value, result, ok, nullptr, nullptr);
        if (!ok) return Fail(calc, m_owner, result);
    }
    return true;
}

// Joins the first node of the inner component named by a pin's label to the owner's node of that
// pin. Pins without a label stay unconnected, and pins beyond the owner's node count are ignored.
// calc must not be null, which InitSubCir has checked.
bool CSubCir::JoinPins(CCalc* calc) {
    for (std::int32_t pin = 0; pin < m_pin_count && pin < m_owner->node_count; ++pin) {
        const AnsiString& label = m_labels[std::size_t(pin)];
        if (label.empty()) continue;
        const CCmp* inner = m_cmps->GetCmp(label);
        // A component without pins has no net to join.
        if (!inner || inner->node_count < 1)
            return Fail(calc, m_owner, "Label '" + label + "' not found");
        if (!calc->AddNodeChange(inner->nodes[0], m_owner->nodes[std::size_t(pin)]))
            return Fail(calc, m_owner, "No enough memory");
    }
    return true;
}

// Rebuilds m_ic from the inner components, leaving out disabled ones. Nested subcircuits do the
// same first, and each level puts its component's name in front, giving "X1.C1.IC=5", which
// ApplyInitialConditions takes apart one level at a time.
AnsiString CSubCir::SaveSubCirIC() {
    m_ic.clear();
    if (!m_cmps) return m_ic;
    m_cmps->SaveCmpsIC();
    for (const auto& c : m_cmps->list) {
        if (c->IsDisabled()) continue;
        const AnsiString text =
            c->model == MODEL_SUBCIR ? c->subcir.SaveSubCirIC() : c->SaveIC(true);
        const int count = text.empty() ? 0 : get_csv_count(text);
        // A component can return several fields, and each needs the name in front, as they are
        // applied one by one.
        for (int i = 0; i < count; ++i) {
            const AnsiString field = kx9::Trim(get_csv(text, i));
            if (!field.empty()) add_csv_string(m_ic, "", c->name + "." + field);
        }
    }
    return m_ic;
}

// With the list gone, the next InitSubCir has to load again, even if the file name is the same.
void CSubCir::ClearSubCir() {
    m_cmps.reset();
    m_saved_nodes = {};
    m_loaded_file.clear();
}

// The pointer leads into m_params and becomes invalid when CreateSubCir rebuilds the table for
// another pin count.
CParam* CSubCir::GetParams() {
    return m_params.empty() ? nullptr : m_params.data();
}
