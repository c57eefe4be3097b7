// The "Trace" element: one routine for both directions.

#include "document/AttrCheck.h"
#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Tran.h"
#include "platform/CLocale.h"
#include "solver/Data.h"
#include "values/XMLNode.h"

#include <string_view>

namespace {

// One row pairing a stored number with its word in the file. WordOf searches the rows by number,
// ValueOf by word.
struct SWord {
    int value;
    const char* word;
};

// Every word table lists the written word of a value first; later rows of the
// same value are older words that are only read.
constexpr SWord kKindWords[] = {
    {TRACE_V, "V"},       {TRACE_I, "I"},         {TRACE_P, "P"},
    {TRACE_S, "S"},       {TRACE_VAR, "Var"},     {TRACE_FUNCTION, "Function"},
    {TRACE_Z, "Z"},       {TRACE_GAMMA, "Gamma"}, {TRACE_VSWR, "VSWR"},
    {TRACE_LOOP, "Loop"}, {TRACE_SCOPE, "Scope"}, {TRACE_MATH, "Math"},
    {TRACE_DATA, "Data"},
};

constexpr SWord kModeWords[] = {
    {TRACE_ANALOG, "analog"},
    {TRACE_DIGITAL, "digital"},
    {TRACE_BUS, "bus"},
};

// Values 6 and 11 have two words each: "acrms" is read as 6 but written back as "sd", and
// "movacrms" is read as 11 but written as "movsd". Swapping such rows would change what is
// written.
constexpr SWord kFunctionWords[] = {
    {0, "function"}, {1, "min"},          {2, "max"},          {3, "integral"},  {4, "mean"},
    {5, "rms"},      {6, "sd"},           {6, "acrms"},        {7, "lpf"},       {8, "hpf"},
    {9, "movaver"},  {10, "movrms"},      {11, "movsd"},       {11, "movacrms"}, {12, "regr"},
    {13, "counter"}, {14, "fvconverter"}, {15, "tvconverter"},
};

constexpr SWord kBusFormatWords[] = {
    {0, "bin"}, {1, "oct"}, {2, "hex"}, {3, "dec"}, {4, "txt"},
};

constexpr SWord kAcOutWords[] = {
    {0, "mag_phase"},
    {1, "r"},
    {2, "x"},
};

// Returns the first row that matches, which is why row order decides the written word. A value
// without a row gives an empty word.
template <std::size_t N>
const char* WordOf(const SWord (&table)[N], int value) {
    for (const SWord& row : table)
        if (row.value == value) return row.word;
    return "";
}

// Case matters.
template <std::size_t N>
bool ValueOf(const SWord (&table)[N], const AnsiString& word, int* value) {
    // On failure *value is left alone; SerializeWord then sets the fallback itself.
    for (const SWord& row : table) {
        if (word == row.word) {
            *value = row.value;
            return true;
        }
    }
    return false;
}

// A word-valued attribute. Reading sets value to `initial` first; an unknown
// word gives `fallback` and, when message is not null, replaces the error text
// of errorNode (the element itself when null) with the trace's name, the
// message and the word read.
template <std::size_t N>
void SerializeWord(CXMLNode* node, std::string_view attr, const SWord (&table)[N], int& value,
                   int initial, int fallback, const AnsiString& traceName, const char* message,
                   CXMLNode* errorNode = nullptr) {
    // Writing leaves value unchanged and reports nothing, even for a value the table does not
    // know.
    if (node->write) {
        node->SetAttribute(attr, WordOf(table, value));
        return;
    }
    value = initial;
    // A missing attribute reads as an empty word, which no table holds, so it takes the fallback
    // and, where a message is given, is reported like an unknown word.
    const AnsiString word = node->GetAttribute(attr, "");
    if (ValueOf(table, word, &value)) return;
    value = fallback;
    if (message) (errorNode ? errorNode : node)->error = traceName + message + word;
}

// An attribute that is present but empty counts as missing too.
bool IsMissing(const CXMLNode* node, std::string_view attr) {
    return node->GetAttribute(attr, "").empty();
}

// Each field is passed in and assigned back, so the same statement serves writing and reading. The
// function word has to come first because the switch below selects the parameters by it.
void SerializeFunction(CXMLNode* node, STraceFunctionParams& f, CXMLNode* traceNode,
                       const AnsiString& traceName) {
    // An unknown function is an error of the "Trace" element.
    SerializeWord(node, "func", kFunctionWords, f.func, -1, 0, traceName,
                  " : unknown trace function = ", traceNode);
    f.range = node->AttributeInt("range", f.range);
    f.left = node->AttributeDouble("left", f.left);
    f.right = node->AttributeDouble("right", f.right);
    // Only the parameters of the chosen function are handled, and the fields of the others keep
    // their values. Functions 0, 3, 5 and 6 have nothing beyond range, left and right.
    switch (f.func) {
    case 1:
        f.min_range = node->AttributeBool("min_range", f.min_range);
        break;
    case 2:
        f.max_range = node->AttributeBool("max_range", f.max_range);
        break;
    case 4:
        f.mean_range = node->AttributeBool("mean_range", f.mean_range);
        break;
    case 7:
    case 8:
        f.tc = node->AttributeDouble("tc", f.tc);
        break;
    case 9:
    case 10:
    case 11:
        f.window = node->AttributeDouble("window", f.window);
        break;
    case 12:
        f.order = node->AttributeInt("order", f.order);
        f.reg_range = node->AttributeBool("reg_range", f.reg_range);
        break;
    case 13:
    case 14:
    case 15:
        f.threshold = node->AttributeDouble("threshold", f.threshold);
        f.edge = node->AttributeInt("edge", f.edge);
        break;
    default:
        break;
    }
    using K = AttrKind;
    // Lists the parameters of all functions, whatever func is, so a new parameter has to be added
    // here as well as in the switch.
    CheckAttributes(node, {{"range", K::Int},
                           {"left", K::Double},
                           {"right", K::Double},
                           {"min_range", K::Bool},
                           {"max_range", K::Bool},
                           {"mean_range", K::Bool},
                           {"tc", K::Double},
                           {"window", K::Double},
                           {"order", K::Int},
                           {"reg_range", K::Bool},
                           {"threshold", K::Double},
                           {"edge", K::Int}});
}

// Describes a run without its points: the element carries the id, the point count and the sample
// type, with the scaling only for a nonzero type. ReadRun expects the same attribute names.
void WriteRun(CXMLNode* node, const CData& run) {
    node->CreateAttributeSafe("id", kx9::FormatC("%i", run.run_id));
    node->CreateAttributeInt("size", run.GetCount());
    node->CreateAttributeInt("type", run.GetSampleType());
    if (run.GetSampleType() != 0) {
        node->CreateAttributeDouble("x_zero", run.GetXZero());
        node->CreateAttributeDouble("x_scale", run.GetXStep());
        node->CreateAttributeDouble("y_zero", run.GetYZero());
        node->CreateAttributeDouble("y_scale", run.GetYScale());
        node->CreateAttributeDouble("y_offset", run.GetYOffset());
    }
    // Annotations of run 0 are not written here; the element is also left out when there are none,
    // so no empty "Annotations" appears.
    if (run.run_id != 0 && run.annotations && run.annotations->GetAnnotationsSize() > 0)
        run.annotations->SerializeAnnotations(node->CreateNode("Annotations"));
}

// Reads one "Data" element into a new run; its points come later from the
// trace data file.
void ReadRun(CXMLNode* node, CTrace& trace) {
    // A missing or zero id makes a new run through CreateRunData, while any other id is passed to
    // CreateData. The id read is kept in data_id in both cases.
    const int id = node->GetAttributeInt("id", 0);
    CData* run = id != 0 ? trace.CreateData(id) : trace.CreateRunData(true);
    if (!run) return;
    run->data_id = id;
    // Only records the count the file states; no points are added here.
    run->announced_size = node->GetAttributeInt("size", 0);
    const int type = node->GetAttributeInt("type", 0);
    // Type 0 means points stored as doubles, so no scaling is read. For other types a missing
    // scaling attribute falls back to the run's present value.
    if (type != 0) {
        // A type without a sample width, or scaling the run refuses, leaves
        // the run as points stored as doubles.
        const bool taken =
            SampleWidth(type) > 0 &&
            run->SetSampleType(type, node->GetAttributeDouble("x_zero", run->GetXZero()),
                               node->GetAttributeDouble("x_scale", run->GetXStep()),
                               node->GetAttributeDouble("y_zero", run->GetYZero()),
                               node->GetAttributeDouble("y_scale", run->GetYScale()),
                               node->GetAttributeDouble("y_offset", run->GetYOffset()));
        // The element is marked as wrong, but the run is kept and reading goes on with its
        // annotations.
        if (!taken) node->AddWrongValueError("type");
    }
    if (CXMLNode* child = node->GetNode("Annotations", 0); child && run->annotations)
        run->annotations->SerializeAnnotations(child);
    using K = AttrKind;
    CheckAttributes(node, {{"size", K::Int},
                           {"type", K::Int},
                           {"x_zero", K::Double},
                           {"x_scale", K::Double},
                           {"y_zero", K::Double},
                           {"y_scale", K::Double},
                           {"y_offset", K::Double}});
}

} // namespace

// Handles both directions, chosen by node->write. The order matters: name is read before the word
// attributes because their error texts quote it, and cmp_id and kind before the blocks that depend
// on them. transient is not read here, so it must be set beforehand. Unknown words are noted on
// the node and do not change the result; only a null node returns false.
bool CTrace::SerializeTrace(CXMLNode* node, bool withData) {
    if (!node) return false;

    cmp_id = node->AttributeInt("id", cmp_id);
    expr = node->AttributeSafe("expr", expr);
    name = node->AttributeSafe("name", name);
    color = node->AttributeColor("color", color);
    selected = node->AttributeBool("sel", selected);
    plot = node->AttributeBool("plot", plot);
    window = node->AttributeInt("window", window);
    table = node->AttributeBool("table", table);
    storage = node->AttributeBool("storage", storage);
    tools = node->AttributeInt("tools", tools);

    // An unknown or missing type becomes a voltage trace, TRACE_V, with an error on the element.
    SerializeWord(node, "type", kKindWords, kind, -1, TRACE_V, name, " : unknown trace type = ");
    if (transient)
        SerializeWord(node, "mode", kModeWords, mode, -1, TRACE_ANALOG, name,
                      " : unknown trace mode = ");

    // Only math traces with cmp_id 0 carry a "Function" element. Its word errors are put on the
    // trace element, which is why node is passed along with child.
    if (kind == TRACE_MATH && cmp_id == 0) {
        if (CXMLNode* child = node->Node("Function"))
            SerializeFunction(child, function, node, name);
    }

    if (transient) {
        // Elements without a threshold may give two logic levels instead, and the threshold
        // becomes their midpoint: levels 5 and 0 give 2.5. This happens only on reading; writing
        // stores dig_threshold alone.
        if (!node->write && IsMissing(node, "dig_threshold")) {
            const CTran* tran = GetTran();
            const CDoc* doc = tran ? tran->doc : nullptr;
            // Without a document the levels of a new document stand in.
            const double high = node->GetAttributeDouble("dig_high", doc ? doc->logic_high : 5.0);
            const double low = node->GetAttributeDouble("dig_low", doc ? doc->logic_low : 0.0);
            dig_threshold = (high + low) * 0.5;
        } else {
            dig_threshold = node->AttributeDouble("dig_threshold", dig_threshold);
        }
        scale = node->AttributeDouble("scale", scale);
        mid = node->AttributeDouble("mid", mid);
        dig_style = node->AttributeInt("dig_style", dig_style);
        SerializeWord(node, "bus_format", kBusFormatWords, bus_format, -1, 3, name,
                      " : unknown trace bus format = ");
        bus_bits = node->AttributeInt("bus_bits", bus_bits);
        bus_content = node->AttributeInt("bus_content", bus_content);
        bus_fp = node->AttributeInt("bus_fp", bus_fp);
        bus_text = node->AttributeSafe("bus_text", bus_text);
        shift = node->AttributeDouble("shift", shift);
        xy = node->AttributeBool("xy", xy);
    } else {
        phase_width = node->AttributeInt("phase_width", phase_width);
        // The null message makes a missing or unknown word read as 0 without an error, unlike
        // bus_format, which falls back to 3 and reports it.
        SerializeWord(node, "ac_out", kAcOutWords, ac_out, 0, 0, name, nullptr);
    }

    width = node->AttributeInt("width", width);
    scale_history = node->AttributeSafe("scale_history", scale_history);
    simple_line = node->AttributeBool("simple_line", simple_line);
    simple_dp = node->AttributeBool("simple_dp", simple_dp);
    line = node->AttributeInt("line", line);
    marker = node->AttributeInt("marker", marker);
    marker_style = node->AttributeInt("marker_style", marker_style);
    marker_size = node->AttributeInt("marker_size", marker_size);
    fft_div = node->AttributeBool("fft_div", fft_div);

    // Before writing, the trace's annotations are refreshed from the current run, so writing also
    // changes the trace. This has to come before the size test, which decides whether an element
    // is created.
    if (node->write) {
        if (current_run && current_run->annotations && annotations)
            annotations->CopyAnnotations(current_run->annotations.get());
        if (annotations && annotations->GetAnnotationsSize() > 0)
            annotations->SerializeAnnotations(node->CreateNode("Annotations"));
    } else if (CXMLNode* child = node->GetNode("Annotations", 0); child && annotations) {
        // Reading fills the trace's own annotations only; those of single runs are read in
        // ReadRun.
        annotations->SerializeAnnotations(child);
    }

    // Math traces store no run list unless their cmp_id is -1; for other kinds withData alone
    // decides.
    if (withData && !(kind == TRACE_MATH && cmp_id != -1)) {
        if (node->write) {
            if (CXMLNode* list = node->CreateNode("DataList")) {
                // Empty slots in runs are skipped, so the number of "Data" elements can be smaller
                // than the size of runs.
                for (const auto& run : runs)
                    if (run) WriteRun(list->CreateNode("Data"), *run);
            }
        } else if (CXMLNode* list = node->GetNode("DataList", 0)) {
            // GetNode starts the scan and GetNextNode continues it on the same list node. ReadRun
            // works on the child, so it does not disturb the position.
            for (CXMLNode* child = list->GetNode("Data", 0); child; child = list->GetNextNode())
                ReadRun(child, *this);
        }
    }

    using K = AttrKind;
    // Names the integer and boolean attributes shared by all traces. Word attributes are absent
    // because SerializeWord reports them itself. A new numeric attribute needs an entry here and a
    // statement above.
    CheckAttributes(node, {{"id", K::Int},
                           {"sel", K::Bool},
                           {"plot", K::Bool},
                           {"window", K::Int},
                           {"table", K::Bool},
                           {"storage", K::Bool},
                           {"tools", K::Int},
                           {"width", K::Int},
                           {"simple_line", K::Bool},
                           {"simple_dp", K::Bool},
                           {"line", K::Int},
                           {"marker", K::Int},
                           {"marker_style", K::Int},
                           {"marker_size", K::Int},
                           {"fft_div", K::Bool}});
    // The remaining checks follow the split made above: an AC trace has only phase_width to add,
    // and a transient one the list below.
    if (!transient) {
        CheckAttributes(node, {{"phase_width", K::Int}});
        return true;
    }
    // Includes dig_high and dig_low, which are accepted on reading as the source of the threshold
    // although they are never written here.
    CheckAttributes(node, {{"dig_threshold", K::Double},
                           {"dig_high", K::Double},
                           {"dig_low", K::Double},
                           {"scale", K::Double},
                           {"mid", K::Double},
                           {"dig_style", K::Int},
                           {"bus_bits", K::Int},
                           {"bus_content", K::Int},
                           {"bus_fp", K::Int},
                           {"shift", K::Double},
                           {"xy", K::Bool}});
    return true;
}
