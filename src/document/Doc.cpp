/*
 * Builds a document from its components, solver, transient analysis and AC analysis, and moves the
 * whole to or from an XML tree. SerializeDoc leads: it hands the component list and the traces to
 * their owners, then passes the settings nodes to the functions below it. The same functions read
 * and write, with the node's write flag deciding where the two directions differ. The rest works
 * on the finished document: copying parameters within a group, finding files through the library
 * folders, and computing reflection from the reference impedance z0.
 */
#include "document/Doc.h"

#include "document/AttrCheck.h"
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Tran.h"
#include "platform/CLocale.h"
#include "platform/FileExists.h"
#include "platform/StringList.h"
#include "solver/Calc.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

std::atomic<int> CDoc::newDocCount{0};

// The counter is atomic, so documents created on different threads get different numbers. It is
// raised before use: the first name is "kx1".
CDoc::CDoc() : doc_name("kx" + kx9::FormatC("%i", ++newDocCount)) {
    cmps = std::make_unique<CCmps>(this);
    calc = std::make_unique<CCalc>(this);
    tran = std::make_unique<CTran>(this, true);
    freq = std::make_unique<CTran>(this, false);
}

// The components first: they may still refer to the solver while they go. The analyses
// last: the components' delay histories and the solver's matrices are counted in them.
CDoc::~CDoc() {
    // The explicit resets fix the order here, whatever order the members are declared in.
    cmps.reset();
    calc.reset();
    tran.reset();
    freq.reset();
}

// Any exception, from memory running out or from the constructor of a part, becomes a null result,
// which the caller has to check for.
std::unique_ptr<CDoc> _CreateDoc() {
    try {
        return std::make_unique<CDoc>();
    } catch (...) {
        return nullptr;
    }
}

// Only a null node or a failing component list gives false, and the latter stops before the
// analyses are reached. Absent sections are skipped, and the results of the settings functions are
// ignored, so a missing "Settings" or "Advanced" node is no failure.
bool CDoc::SerializeDoc(CXMLNode* node, bool tran_data, bool freq_data) {
    if (!node) return false;
    if (CXMLNode* cir = node->Node("Cir")) {
        if (CXMLNode* list = cir->Node("Cmps")) {
            if (!cmps->SerializeCmps(list)) return false;
        }
    }
    // Each analysis: its trace list, then its run settings.
    if (CXMLNode* child = node->Node("Tran")) {
        tran->SerializeTran(child, tran_data);
        SerializeTranSettings(child->Node("Settings"));
    }
    if (CXMLNode* child = node->Node("Freq")) {
        freq->SerializeTran(child, freq_data);
        SerializeFreqSettings(child->Node("Settings"));
    }
    SerializeAdvancedSettings(node->Node("Advanced"));

    CXMLNode* libs = node->Node("Libraries");
    // Without this node the library list stays as it was.
    if (!libs) return true;
    TStringList lines;
    if (libs->write) {
        SetStringListText(&lines, libraries);
        for (const AnsiString& line : lines) {
            // Blank lines are dropped and the others trimmed, so the list read back can be shorter
            // than the text it was written from.
            const AnsiString folder = kx9::Trim(line);
            if (folder.empty()) continue;
            if (CXMLNode* lib = libs->CreateNode("Library"))
                lib->CreateAttributeSafe("name", folder);
        }
    } else {
        // Each child counts as a library whatever its element name, and the result replaces the
        // former list.
        for (int i = 0; i < libs->ChildCount(); ++i)
            lines.Add(libs->GetNode(i)->GetAttributeSafe("name", ""));
        libraries = GetStringListText(&lines);
    }
    return true;
}

bool CDoc::SerializeTranSettings(CXMLNode* node) {
    if (!node) return false;
    using K = AttrKind;
    // The table covers the numeric and boolean attributes; the two "_f" attributes are plain text
    // and aren't listed. Each call below passes the present value in and stores what comes back,
    // so one line serves both directions.
    CheckAttributes(node, {{"start", K::Double},
                           {"screen", K::Double},
                           {"step", K::Double},
                           {"pause_trigger", K::Bool},
                           {"start_trigger", K::Bool}});
    start = node->AttributeDouble("start", start);
    screen = node->AttributeDouble("screen", screen);
    step = node->AttributeDouble("step", step);
    pause_trigger = node->AttributeBool("pause_trigger", pause_trigger);
    pause_trigger_f = node->AttributeSafe("pause_trigger_f", pause_trigger_f);
    start_trigger = node->AttributeBool("start_trigger", start_trigger);
    start_trigger_f = node->AttributeSafe("start_trigger_f", start_trigger_f);
    return true;
}

bool CDoc::SerializeFreqSettings(CXMLNode* node) {
    if (!node) return false;
    using K = AttrKind;
    CheckAttributes(node, {{"type", K::Int},
                           {"from", K::Double},
                           {"to", K::Double},
                           {"points", K::Int},
                           {"scale", K::Int},
                           {"id", K::Int},
                           {"alg", K::Int},
                           {"dcop", K::Bool},
                           {"fhl", K::Bool},
                           {"fmr", K::Double},
                           {"fsh", K::Bool}});
    ac_type = node->AttributeInt("type", ac_type);
    ac_list = node->AttributeSafe("list", ac_list);
    ac_test = node->AttributeSafe("test", ac_test);
    ac_from = node->AttributeDouble("from", ac_from);
    ac_to = node->AttributeDouble("to", ac_to);
    ac_points = node->AttributeInt("points", ac_points);
    ac_scale = node->AttributeInt("scale", ac_scale);
    ac_source = node->AttributeInt("id", ac_source);
    ac_alg = node->AttributeInt("alg", ac_alg);
    // Value 2 is not kept: the node gets an error message, the setting becomes 0, and the rest of
    // the settings are still handled.
    if (ac_alg == 2) {
        AddNodeError(node, "Z-transform method not supported");
        ac_alg = 0;
    }
    ac_dcop = node->AttributeBool("dcop", ac_dcop);
    ac_faf = node->AttributeSafe("faf", ac_faf);
    ac_fhl = node->AttributeBool("fhl", ac_fhl);
    ac_fmr = node->AttributeDouble("fmr", ac_fmr);
    ac_fsh = node->AttributeBool("fsh", ac_fsh);
    return true;
}

bool CDoc::SerializeAdvancedSettings(CXMLNode* node) {
    if (!node) return false;
    using K = AttrKind;
    CheckAttributes(node, {{"dc", K::Bool},
                           {"sbs", K::Bool},
                           {"to", K::Int},
                           {"zero", K::Double},
                           {"ise", K::Bool},
                           {"z0re", K::Double},
                           {"z0im", K::Double},
                           {"cs", K::Bool},
                           {"s_m", K::Int},
                           {"s_cs", K::Double},
                           {"s_cf", K::Double},
                           {"so", K::Bool},
                           {"low", K::Double},
                           {"high", K::Double},
                           {"thr", K::Double}});
    dc = node->AttributeBool("dc", dc);
    sbs = node->AttributeBool("sbs", sbs);
    timeout = node->AttributeInt("to", timeout);
    zero = node->AttributeDouble("zero", zero);
    ise = node->AttributeBool("ise", ise);
    // The two parts travel as separate attributes and are joined only after both calls, so z0 is
    // never half updated.
    const double re = node->AttributeDouble("z0re", z0.real());
    const double im = node->AttributeDouble("z0im", z0.imag());
    z0 = {re, im};
    zparam = node->AttributeSafe("zparam", zparam);
    if (node->write) {
        node->CreateAttributeBool("cs", step_mode == STEP_CONSTANT);
        // Stored one lower than the mode: mode 4 is written as 3 and read back as 3 + 1. For the
        // constant mode the 1 is a filler, since "cs" takes precedence on reading.
        node->CreateAttributeInt("s_m", step_mode > 0 ? step_mode - 1 : 1);
        static constexpr const char* kNames[][2] = {
            {"s_fs", "s_ff"}, {"s_os", "s_of"}, {"s_as", "s_af"}, {"s_cs", "s_cf"}};
        // All four pairs are written, though reading takes back only the last. Row mode - 1 of the
        // table belongs to the mode, as the constant mode has no names.
        for (int mode = STEP_FAST; mode <= STEP_CUSTOM; ++mode) {
            node->CreateAttributeDouble(kNames[mode - 1][0], step_min_factor[mode]);
            node->CreateAttributeDouble(kNames[mode - 1][1], step_restart_factor[mode]);
        }
    } else {
        // "cs" wins over "s_m". With neither present the mode is 1 + 1 = 2, and a stored 9 becomes
        // 10 and is clamped to STEP_CUSTOM.
        if (node->GetAttributeBool("cs", false)) {
            step_mode = STEP_CONSTANT;
        } else {
            // Widened: a stored "s_m" may be the largest int.
            const std::int64_t mode = std::int64_t(node->GetAttributeInt("s_m", 1)) + 1;
            step_mode = std::int32_t(std::clamp<std::int64_t>(mode, STEP_CONSTANT, STEP_CUSTOM));
        }
        // Modes 1 to 3 always run with their fixed factors; only the custom pair is read.
        step_min_factor[STEP_CUSTOM] =
            node->GetAttributeDouble("s_cs", step_min_factor[STEP_CUSTOM]);
        step_restart_factor[STEP_CUSTOM] =
            node->GetAttributeDouble("s_cf", step_restart_factor[STEP_CUSTOM]);
    }
    so = node->AttributeBool("so", so);
    logic_low = node->AttributeDouble("low", logic_low);
    logic_high = node->AttributeDouble("high", logic_high);
    logic_threshold = node->AttributeDouble("thr", logic_threshold);
    return true;
}

// Pushes the parameters of c to the other components with the same group text. An empty group
// means no group; without that test all ungrouped components would be treated as one.
void CDoc::UpdateGroup(CCmp* c) {
    if (!c || c->group.empty()) return;
    for (const auto& other : cmps->list)
        if (other.get() != c && other->group == c->group) other->CopyGroupParams(c, c->group_ic);
}

namespace {

bool EndsWithSeparator(const AnsiString& text) {
    // Emptiness is tested first because back() on an empty string is undefined. Both slashes
    // count, so a stored folder ending in a backslash gets no second separator.
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

} // namespace

// The first existing file wins, in this order: the name as given, the document's folder, then for
// each library line the folder as written and the same folder below the document's. Nothing found
// gives an empty text.
AnsiString CDoc::GetFullFileName(AnsiString name, const AnsiString& ext) const {
    if (name.empty()) return {};
    // The extension is only a default: "a" with ".txt" becomes "a.txt", while "a.dat" stays.
    if (!ext.empty() && extract_file_ext(name).empty()) name = change_file_ext(name, ext);
    // One leading backslash becomes a blank that Trim then removes, so "\sub" is looked up as the
    // relative "sub". The order matters: trimming first would leave the blank in the name.
    if (!name.empty() && name.front() == '\\') name.front() = ' ';
    name = kx9::Trim(name);
    if (kx9::FileExists(name)) return name;
    AnsiString folder;
    if (!file_name.empty()) {
        folder = extract_file_path(file_name);
        if (kx9::FileExists(folder + name)) return folder + name;
    }
    TStringList lines;
    SetStringListText(&lines, libraries);
    for (const AnsiString& line : lines) {
        AnsiString lib = kx9::Trim(line);
        if (lib.empty()) continue;
        // Folders are joined with this platform's separator; one a stored line ends with stays.
        if (!EndsWithSeparator(lib)) lib += '/';
        if (kx9::FileExists(lib + name)) return lib + name;
        // For a document in "/p/" and a library line "lib", "a.txt" is tried as "lib/a.txt" and
        // then "/p/lib/a.txt". An unsaved document has no folder and skips the second try.
        if (!folder.empty() && kx9::FileExists(folder + lib + name)) return folder + lib + name;
    }
    return {};
}

// Computes (Z - conj(z0)) / (Z + z0), which is why the imaginary part of z0 is added in the
// numerator too. The result is 0 at Z = conj(z0); with z0 = 50, Z = 100 gives 50 / 150 = 0.333.
// When Z + z0 is exactly 0 it returns false and leaves the outputs untouched. Either output
// pointer may be null.
bool CDoc::Gamma(double re, double im, double* g_re, double* g_im) const {
    const double a = z0.real();
    const double b = z0.imag();
    const std::complex<double> den(re + a, im + b);
    if (den.real() == 0.0 && den.imag() == 0.0) return false;
    const std::complex<double> g = std::complex<double>(re - a, im + b) / den;
    if (g_re) *g_re = g.real();
    if (g_im) *g_im = g.imag();
    return true;
}

double CDoc::VSWR(double re, double im) const {
    double g_re = 0.0;
    double g_im = 0.0;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (!Gamma(re, im, &g_re, &g_im)) return kInf;
    const double m = std::abs(std::complex<double>(g_re, g_im));
    // Full reflection would divide by zero: Z = 0 with z0 = 50 gives a magnitude of 1 and so
    // infinity. For Z = 100 the magnitude is 1/3 and the ratio (4/3) / (2/3) = 2. A magnitude
    // above 1 makes the ratio negative.
    if (m == 1.0) return kInf;
    return (1.0 + m) / (1.0 - m);
}
