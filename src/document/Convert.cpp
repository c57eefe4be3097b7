/*
 * Rewrites the XML tree of a document of version 2 or lower, in place, into the version 3 layout.
 * ConvertToVer3 drives the work: it checks the Version element, gathers components and sheets
 * under a new Cir element, hands components, pictures and traces to their own converters, and
 * renews Version last. A component with an attached subcircuit document leads back into
 * ConvertToVer3, so nested documents are converted depth first. Remarks for the user, or the
 * reason of a failure, gather in one string per thread that all these functions share. A failure
 * stops the work where it is, and changes already made to the tree stay.
 */
#include "document/Convert.h"

#include "platform/CLocale.h"
#include "values/Formula.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

// Holds the remarks of the latest conversion on this thread, one per line, or the reason when it
// failed. Each ConvertToVer3 call clears it first, so a nested call must have the outer text put
// aside.
thread_local AnsiString ConvertToVer3_str;

namespace {

constexpr const char* kWrongFormat = "Wrong file format";

bool IsOneOf(const AnsiString& text, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), std::string_view(text)) != choices.end();
}

// Replaces the text, unlike Note, which appends: after a failure only the reason is left and the
// remarks gathered before it are dropped.
void Fail(const char* reason) {
    ConvertToVer3_str = reason;
}

void Note(const AnsiString& text) {
    ConvertToVer3_str += text;
}

void ReplaceSemicolons(CXMLNode* node, std::string_view attr) {
    AnsiString text = node->GetAttributeSafe(attr, "");
    std::replace(text.begin(), text.end(), ';', ',');
    node->SetAttributeSafe(attr, text);
}

// Callers pass the result of GetNode directly, so a missing element is accepted and nothing is
// swapped. Both values are read before either is written.
void SwapSafe(CXMLNode* node, std::string_view a, std::string_view b) {
    if (!node) return;
    const AnsiString va = node->GetAttributeSafe(a, "");
    const AnsiString vb = node->GetAttributeSafe(b, "");
    node->SetAttributeSafe(a, vb);
    node->SetAttributeSafe(b, va);
}

// The formula under prefix `from` of source appended under prefix `to` of target, through f.
void CopyFormula(CXMLNode* source, std::string_view from, CXMLNode* target, std::string_view to,
                 CFormula& f) {
    // SerializeFormula works in the direction the node's write flag gives: false fills f from the
    // attributes, true writes f out. Both flags are put back afterwards. Source and target may be
    // the same node, as for the PWM model, so reading must be finished and its flag restored
    // before writing starts.
    const bool sourceWrite = source->write;
    const bool targetWrite = target->write;
    source->write = false;
    source->SerializeFormula(from, &f);
    source->write = sourceWrite;
    target->write = true;
    target->SerializeFormula(to, &f);
    target->write = targetWrite;
}

// A two-input or three-input gate of the old kind split by its view: and, or, xor.
void ConvertGate(CXMLNode* cmp, const AnsiString& base, const AnsiString& name, bool xorNote) {
    // The old view held both the gate kind and the drawing: 0 and 1 are AND, 2 and 3 OR, 4 and 5
    // XOR. AND and OR keep the order of their two views, while XOR reverses it: with base Y_2,
    // view 3 gives Y_2_OR with view 1, and view 5 gives Y_2_XOR with view 0. A missing view counts
    // as 0, and other numbers leave type and view as they are.
    const int v = cmp->GetAttributeInt("view", 0);
    int view = v;
    switch (v) {
    case 0:
    case 1:
        cmp->SetAttribute("type", base + "_AND");
        break;
    case 2:
    case 3:
        cmp->SetAttribute("type", base + "_OR");
        view = v - 2;
        break;
    case 4:
    case 5:
        cmp->SetAttribute("type", base + "_XOR");
        view = 5 - v;
        if (xorNote) Note("Functionality of " + name + " (XOR) has changed\n");
        break;
    default:
        break;
    }
    cmp->SetAttributeInt("view", view);
}

// The subcircuit document attached to a component, converted in place (rule 2).
bool ConvertAttachment(CXMLNode* cmp, const AnsiString& name) {
    // No attachment, or an empty one, counts as success. Only the first child is looked at, as the
    // root of the attached document.
    CXMLNode* attachment = cmp->GetNode("Attachment", 0);
    if (!attachment || attachment->ChildCount() < 1) return true;
    CXMLNode* attached = attachment->GetNode(0);
    // The nested ConvertToVer3 clears the shared text, so the remarks gathered so far for the
    // outer document are kept here and put back below.
    const AnsiString saved = ConvertToVer3_str;
    bool converted = false;
    if (!ConvertToVer3(attached, converted)) return false;
    // An attached document already at version 3 is left as it is. A converted one is written to
    // text first, then its old node is deleted and the text is parsed into a new child; attached
    // must not be used after the deletion.
    if (converted) {
        AnsiString text;
        attached->WriteToString(text);
        attachment->DeleteNode(0);
        CXMLNode* fresh = attachment->CreateNode("");
        if (fresh) {
            fresh->ExecuteNode(text, 0);
            fresh->write = false;
        }
    }
    // The nested remarks are added under the component's name, so for X1 the text gains "X1:"
    // followed by the remarks of its inner document. Deeper levels add their own names in the same
    // way.
    const AnsiString nested = ConvertToVer3_str;
    ConvertToVer3_str = saved;
    if (!nested.empty()) ConvertToVer3_str += name + ":\n" + nested + "\n";
    return true;
}

// Returns false when an attached document fails to convert.
bool ConvertCmp(CXMLNode* cmp) {
    // Type, model and name are copied before anything changes, and every test on type or model
    // below uses these old values. A 'Project' component that becomes 'DLL' therefore gets only
    // its own remark, and no later step mistakes a new name for an old one.
    const AnsiString type = cmp->GetAttribute("type", "");
    const AnsiString model = cmp->GetAttributeSafe("model", "");
    const AnsiString name = cmp->GetAttributeSafe("name", "");

    // A nonzero result means the name is not usable; the name itself is kept and only a remark is
    // made.
    if (is_valid_name(name) != 0) Note(name + " : this name cannot be used in formulas\n");

    if (model == "SubCir") {
        if (CXMLNode* subcir = cmp->GetNode("SubCir", 0)) {
            ReplaceSemicolons(subcir, "ic");
            ReplaceSemicolons(subcir, "cmd");
        }
        if (!ConvertAttachment(cmp, name)) return false;
    } else if (model == "Integral") {
        cmp->SetAttribute("type", "F_INT");
        Note(name + " : model 'Integral' changed to a new component type\n");
    } else if (model == "PWM") {
        // The formula is read under its old prefix and written under the new one on the same
        // component; the old attributes are not removed here.
        CFormula f;
        CopyFormula(cmp, "dfdv", cmp, "fpwm", f);
    } else if (model == "Project") {
        cmp->SetAttribute("model", "DLL");
        Note(name + " : model 'Project' changed to 'DLL'\n");
    } else if (model == "DLL") {
        Note(name + " : use 64-bit DLL for DLL component\n");
    }

    // Only a label that has an initial condition changes its model; its ic text becomes the value
    // v. A label without one stays a plain 'Label'.
    if (type == "label" && model == "Label" && !cmp->GetAttribute("ic", "").empty()) {
        cmp->SetAttribute("model", "IC");
        cmp->SetAttribute("v", cmp->GetAttribute("ic", ""));
        Note(name + " : model 'Label' changed to 'IC'\n");
    }
    if (IsOneOf(type, {"label", "I_I", "V_V"})) {
        if (model == "PWL") {
            cmp->SetAttribute("model", "List");
            Note(name + " : model 'PWL' changed to 'List'\n");
        }
        if (CXMLNode* signal = cmp->GetNode("Signal", 0)) signal->RenameAttribute("pwl", "list");
    }
    // Only the component type changes, to Z_Z; the model stays 'Function' and its formula
    // attribute goes from fs to f.
    if (IsOneOf(type, {"C_C", "L_L", "R_R"}) && model == "Function") {
        cmp->SetAttribute("type", "Z_Z");
        cmp->RenameAttribute("fs", "f");
        Note(name + " : changed to 'Impedance' component type\n");
    }
    if (type == "L_CL") {
        cmp->RenameAttribute("l", "l1");
        cmp->RenameAttribute("k", "k12");
        cmp->RenameAttribute("ic", "ic1");
    }
    if (type == "L_CUSTOM") {
        cmp->RenameAttribute("l", "L1");
        cmp->RenameAttribute("ic", "IC1");
    }
    // A missing and an empty opamp_ic are treated alike, and both become "0".
    if (model == "OpAmp" && cmp->GetAttribute("opamp_ic", "").empty()) {
        cmp->SetAttribute("opamp_ic", "0");
        Note(name + " : added OpAmp IC=0\n");
    }
    if (IsOneOf(type, {"S_S", "S_S3"}) && model == "Switch") {
        // The state moves from attribute a into the model: 1 gives 'On', while any other number or
        // a missing attribute gives 'Off'.
        const bool on = cmp->GetAttributeInt("a", 0) == 1;
        cmp->SetAttribute("model", on ? "On" : "Off");
        Note(name + (on ? " : model 'Switch' changed to model 'On'\n"
                        : " : model 'Switch' changed to model 'Off'\n"));
    }
    if (IsOneOf(type, {"T_NFET", "T_PFET"})) cmp->RenameAttribute("vbe", "vth");

    // Multi-pin blocks: their old views reordered the pins; version 3 has one view and the
    // labels in pin order.
    if (type == "X_B3") {
        const int view = cmp->GetAttributeInt("view", 0);
        CXMLNode* subcir = cmp->GetNode("SubCir", 0);
        // View 2 had the pins turned by one place, so labels A, B, C become B, C, A. All three are
        // read before the first is written, since each is overwritten in turn.
        if (subcir && view == 2) {
            const AnsiString l1 = subcir->GetAttributeSafe("label1", "");
            const AnsiString l2 = subcir->GetAttributeSafe("label2", "");
            const AnsiString l3 = subcir->GetAttributeSafe("label3", "");
            subcir->SetAttributeSafe("label1", l2);
            subcir->SetAttributeSafe("label2", l3);
            subcir->SetAttributeSafe("label3", l1);
        } else if (view == 1) {
            SwapSafe(subcir, "label2", "label3");
        }
        cmp->SetAttributeInt("view", 0);
    }
    if (type == "X_B4") {
        if (cmp->GetAttributeInt("view", 0) == 1)
            SwapSafe(cmp->GetNode("SubCir", 0), "label3", "label4");
        cmp->SetAttributeInt("view", 0);
    }
    if (type == "X_B6") {
        if (cmp->GetAttributeInt("view", 0) == 1)
            SwapSafe(cmp->GetNode("SubCir", 0), "label4", "label6");
        cmp->SetAttributeInt("view", 0);
    }
    if (type == "X_B8") {
        // The two swaps together reverse the last four labels: 5, 6, 7, 8 become 8, 7, 6, 5.
        if (cmp->GetAttributeInt("view", 0) == 1) {
            CXMLNode* subcir = cmp->GetNode("SubCir", 0);
            SwapSafe(subcir, "label5", "label8");
            SwapSafe(subcir, "label6", "label7");
        }
        cmp->SetAttributeInt("view", 0);
    }

    // The two views changed places: 0 becomes 1 and 1 becomes 0. A missing view counts as 0 and so
    // becomes 1.
    if (IsOneOf(type, {"Y_1", "Y_ST"}))
        cmp->SetAttributeInt("view", 1 - cmp->GetAttributeInt("view", 0));
    if (type == "Y_2") ConvertGate(cmp, "Y_2", name, false);
    if (type == "Y_3") ConvertGate(cmp, "Y_3", name, true);
    // The views are split as in ConvertGate, but the kind goes into custom_type and the component
    // type stays. The XOR remark is made only when the gate has a node3 attribute.
    if (type == "Y_CUSTOM") {
        const int v = cmp->GetAttributeInt("view", 0);
        int view = v;
        if (v == 0 || v == 1) {
            cmp->SetAttribute("custom_type", "and");
        } else if (v == 2 || v == 3) {
            cmp->SetAttribute("custom_type", "or");
            view = v - 2;
        } else if (v == 4 || v == 5) {
            cmp->SetAttribute("custom_type", "xor");
            view = 5 - v;
            if (cmp->AttributeExists("node3"))
                Note("Functionality of " + name + " (XOR) may change\n");
        }
        cmp->SetAttributeInt("view", view);
    }
    if (type == "Y_FUNCTION") {
        cmp->SetAttribute("model", "Logic");
        Note(name + " : model changed to 'Logic'\n");
    }
    if (type == "Y_BUS") {
        cmp->SetAttribute("model", "Bus");
        Note(name + " : model changed to 'Bus'\n");
    }
    if (type == "Y_LG") {
        if (model == "V") {
            const bool low = cmp->GetAttributeInt("a", 0) == 0;
            cmp->SetAttribute("model", low ? "Low" : "High");
            Note(name + (low ? " : model 'V' changed to model 'Low'\n"
                             : " : model 'V' changed to model 'High'\n"));
        } else {
            // The old a attribute becomes the view, reversed: a = 1, or no a, gives view 0, and a
            // = 0 gives view 1.
            if (model == "Pulse" || model == "Step") {
                cmp->SetAttributeInt("view", 1 - cmp->GetAttributeInt("a", 1));
                Note(name + " : parameter 'Active' replaced by view\n");
            }
            // Every Y_LG model except 'V' gets a Signal child, and the signal's formulas, list,
            // file and c are copied into it from the component, which keeps its own attributes.
            if (CXMLNode* signal = cmp->CreateNode("Signal")) {
                // One formula value for the three, as the old reader did: a formula missing
                // from the component repeats the one before it.
                CFormula f;
                CopyFormula(cmp, "p", signal, "p", f);
                CopyFormula(cmp, "w", signal, "w", f);
                CopyFormula(cmp, "d", signal, "d", f);
                signal->CreateAttributeSafe("list", cmp->GetAttributeSafe("list", ""));
                signal->CreateAttributeSafe("file", cmp->GetAttributeSafe("file", ""));
                signal->CreateAttributeInt("c", cmp->GetAttributeInt("c", 0));
            }
        }
    }
    // The model is renamed for these controlled types alone; a 'Pulse' model on other types, such
    // as Y_LG, keeps its name.
    if (IsOneOf(type, {"V_VCVS", "V_CCVS", "I_VCCS", "I_CCCS", "S_VCS", "S_CCS", "S_VCS3", "S_CCS3",
                       "S_LCS", "S_LCS3"}) &&
        model == "Pulse") {
        cmp->SetAttribute("model", "One-shot");
        Note(name + " : model 'Pulse' changed to model 'One-shot'\n");
    }
    return true;
}

// Numbers 6 and 7 fold into the same texts as 0 and 1. A number without a case, such as 5, or the
// -1 of a missing type gives "unknown".
const char* TraceTypeText(int old) {
    switch (old) {
    case 0:
    case 6:
        return "V";
    case 1:
    case 7:
        return "I";
    case 2:
        return "P";
    case 3:
        return "Var";
    case 4:
        return "Function";
    case 8:
        return "Z";
    case 11:
        return "Gamma";
    case 12:
        return "VSWR";
    case 13:
        return "Scope";
    case 14:
        return "Math";
    case 15:
        return "Loop";
    default:
        return "unknown";
    }
}

// The code is the position in the table, so the order of the names must not change: 3 gives
// "integral" and 15, the last, "tvconverter". Codes outside the table, including -1 for a missing
// one, give "unknown".
const char* MathFunctionText(int code) {
    static constexpr const char* kNames[] = {
        "function", "min",     "max",         "integral",    "mean",   "rms",
        "sd",       "lpf",     "hpf",         "movaver",     "movrms", "movsd",
        "regr",     "counter", "fvconverter", "tvconverter",
    };
    constexpr int count = int(sizeof(kNames) / sizeof(kNames[0]));
    return code >= 0 && code < count ? kNames[code] : "unknown";
}

void ConvertTrace(CXMLNode* trace, bool transient) {
    const int id = trace->GetAttributeInt("id", -1);
    // The number must be read before the next line overwrites the attribute with text; the math
    // step below still needs it.
    const int oldType = trace->GetAttributeInt("type", -1);
    trace->SetAttribute("type", TraceTypeText(oldType));
    // Every old math trace gets its function as text: version 3 reads no numeric code.
    if (oldType == 14) {
        if (CXMLNode* function = trace->GetNode("Function", 0))
            function->SetAttribute("func", MathFunctionText(function->GetAttributeInt("func", -1)));
    }
    // Version 3 keeps the expression in expr and a separate title in name. A trace that already
    // has expr takes its title from tracename. Without expr, a negative or missing id gives an
    // empty expression, and otherwise the old name was the expression and moves to expr, leaving
    // an empty title.
    if (trace->AttributeExists("expr")) {
        trace->RenameAttribute("tracename", "name");
    } else if (id < 0) {
        trace->CreateAttributeSafe("expr", "");
    } else {
        trace->RenameAttribute("name", "expr");
        trace->CreateAttributeSafe("name", "");
    }
    // A title that only repeats the expression is emptied.
    if (trace->GetAttributeSafe("name", "") == trace->GetAttributeSafe("expr", ""))
        trace->SetAttributeSafe("name", "");
    if (transient) {
        // Modes other than 1 and 2, and a missing mode, become "analog". In the same way a
        // bus_format outside 0 to 4 becomes "dec", the text that 3 also gives.
        const int mode = trace->GetAttributeInt("mode", -1);
        trace->SetAttribute("mode", mode == 2 ? "bus" : mode == 1 ? "digital" : "analog");
        static constexpr const char* kFormats[] = {"bin", "oct", "hex", "dec", "txt"};
        const int format = trace->GetAttributeInt("bus_format", -1);
        trace->SetAttribute("bus_format", format >= 0 && format <= 4 ? kFormats[format] : "dec");
        // The numbering starts one lower in version 3: 1 becomes 0, and a missing value, counted
        // as 0, becomes -1.
        trace->SetAttributeInt("bus_content", trace->GetAttributeInt("bus_content", 0) - 1);
    } else {
        const int out = trace->GetAttributeInt("out1", -1);
        trace->SetAttribute("ac_out", out == 3 ? "r" : out == 4 ? "x" : "mag_phase");
    }
    trace->RenameAttribute("tool", "tools");
}

// Splits the "x,y" text of the VC element in two: "120,-40" gives center_x 120 and center_y -40,
// while "120" gives center_x alone. The old attribute stays.
void ConvertSheetCenter(CXMLNode* sheet) {
    CXMLNode* vc = sheet->GetNode("VC", 0);
    if (!vc) return;
    const AnsiString center = vc->GetAttribute("center", "");
    if (center.empty()) return;
    int x = 0;
    int y = 0;
    // A number that is not there gets no attribute.
    const int read = kx9::SscanfC(center.c_str(), "%d,%d", &x, &y);
    if (read >= 1) vc->CreateAttributeDouble("center_x", x);
    if (read >= 2) vc->CreateAttributeDouble("center_y", y);
}

} // namespace

bool ConvertToVer3(CXMLNode* root, bool& converted) {
    converted = false;
    ConvertToVer3_str.clear();
    if (!root) {
        Fail(kWrongFormat);
        return false;
    }
    CXMLNode* version = root->GetNode("Version", 0);
    int id = 0;
    if (version) {
        // A document above version 2 is a success with converted still false and no remarks. A
        // missing Version element or ver attribute counts as old and is converted.
        if (version->GetAttributeInt("ver", -1) > 2) return true;
        // The ID is kept now because the Version element is cleared at the end, and it is written
        // back there.
        id = version->GetAttributeInt("ID", 0);
    }
    // Set before the structure is checked, so converted can be true together with a false result;
    // callers must look at the result first.
    converted = true;

    CXMLNode* doc = root->GetNode("Doc", 0);
    if (!doc) {
        Fail(kWrongFormat);
        return false;
    }
    // This test comes before the first change to the tree, so such a document is refused
    // untouched.
    if (doc->AttributeExists("Encr1")) {
        Fail("Encrypted file cannot be automatically converted to a new format");
        return false;
    }
    if (CXMLNode* properties = doc->GetNode("Properties", 0))
        properties->CreateAttributeInt("save", doc->GetAttributeInt("save", 0));

    CXMLNode* calc = doc->GetNode("Calc", 0);
    if (!calc) {
        Fail(kWrongFormat);
        return false;
    }
    calc->RenameNode("Advanced");

    CXMLNode* cir = doc->CreateNode("Cir");
    CXMLNode* cmps = doc->GetNode("Cmps", 0);
    if (!cir || !cmps) {
        Fail(kWrongFormat);
        return false;
    }
    cmps->MoveNode(doc, cir);
    // The general reason set here replaces the remarks so far, and also the reason that a failing
    // attached document left in the shared text.
    if (!ConvertCmpsToVer3(cmps)) {
        Fail("Error converting components to Ver.3");
        return false;
    }

    CXMLNode* sheets = cir->CreateNode("Sheets");
    if (!sheets) {
        Fail(kWrongFormat);
        return false;
    }
    // MoveNode takes the sheet out of doc, so asking for the first "Sheet" again finds the next
    // one, and the loop ends when none is left.
    while (CXMLNode* sheet = doc->GetNode("Sheet", 0)) {
        sheet->MoveNode(doc, sheets);
        ConvertSheetCenter(sheet);
        if (CXMLNode* pcts = sheet->GetNode("Pcts", 0)) ConvertPctsToVer3(pcts);
    }

    // The transient and frequency parts are both optional, and a missing Traces element is
    // accepted as an empty list.
    if (CXMLNode* tran = doc->GetNode("Tran", 0)) {
        ConvertTracesToVer3(tran->GetNode("Traces", 0), true);
        if (CXMLNode* settings = tran->GetNode("Settings", 0)) {
            settings->RenameAttribute("rununtil", "pause_trigger");
            settings->RenameAttribute("rununtilf", "pause_trigger_f");
        }
    }
    if (CXMLNode* freq = doc->GetNode("Freq", 0))
        ConvertTracesToVer3(freq->GetNode("Traces", 0), false);

    // Version is renewed only after all other steps, so a conversion that fails earlier leaves the
    // old number in place. The write flag is carried across ClearNode.
    if (version) {
        const bool write = version->write;
        version->ClearNode();
        version->write = write;
    } else {
        version = root->CreateNode("Version");
        if (!version) {
            Fail(kWrongFormat);
            return false;
        }
    }
    // With ver at 3 a further call returns at once, so converting the same tree twice does no harm
    // to already changed views and numbers.
    version->CreateAttributeInt("ver", 3);
    version->CreateAttributeInt("rev", 12);
    version->CreateAttributeInt("core", 59);
    version->CreateAttributeInt("build", 0);
    version->CreateAttribute("date", "08/21/2022");
    version->CreateAttributeInt("ID", id);
    return true;
}

// Stops at the first component that fails, which happens only through an attached document; the
// components before it are already converted. A null list is an empty one.
bool ConvertCmpsToVer3(CXMLNode* cmps) {
    if (!cmps) return true;
    for (int i = 0; i < cmps->ChildCount(); ++i) {
        if (!ConvertCmp(cmps->GetNode(i))) return false;
    }
    return true;
}

bool ConvertPctsToVer3(CXMLNode* pcts) {
    if (!pcts) return true;
    for (int i = 0; i < pcts->ChildCount(); ++i) {
        CXMLNode* pct = pcts->GetNode(i);
        AnsiString type = pct->GetAttribute("type", "");
        if (type == "line") {
            type = "wire";
        } else if (type == "pict") {
            // The general "pict" type and its number become one type text: "pict" with number 1
            // gives "pict_rect". Number 3 is split by the vars flag, and an unlisted number leaves
            // "pict" as it is.
            switch (pct->GetAttributeInt("pict", 0)) {
            case 0:
                type = "pict_line";
                break;
            case 1:
                type = "pict_rect";
                break;
            case 2:
                type = "pict_oval";
                break;
            case 3:
                type = pct->GetAttributeBool("vars", false) ? "pict_vars" : "pict_text";
                break;
            default:
                break;
            }
        }
        pct->SetAttribute("type", type);
        if (pct->GetAttributeInt("format", 0) == -1) pct->SetAttributeInt("param_format", 5);
        // Positive numbers move up by one, so 2 becomes 3, while 0 and a missing value stay. This
        // must come before the attribute is renamed to value_formula below.
        const int formula = pct->GetAttributeInt("formula", 0);
        if (formula > 0) pct->SetAttributeInt("formula", formula + 1);
        pct->RenameAttribute("values", "params");
        pct->RenameAttribute("subcir", "subcir_labels");
        pct->RenameAttribute("formula", "value_formula");
    }
    return true;
}

// The transient flag chooses which display attributes ConvertTrace rewrites: mode and bus settings
// when true, ac_out when false.
bool ConvertTracesToVer3(CXMLNode* traces, bool transient) {
    if (!traces) return true;
    for (int i = 0; i < traces->ChildCount(); ++i)
        ConvertTrace(traces->GetNode(i), transient);
    return true;
}
