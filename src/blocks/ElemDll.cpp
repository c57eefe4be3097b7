/*
 * Drives a circuit block through functions looked up in a shared object. CALC_INIT reaches Init,
 * which rebuilds the variable list, drops any library still held, loads the new one, lays out the
 * data array with its guard slots, runs the IC text and calls the init function. CalculateY then
 * puts the input node values into the array and has CallData run the main function; Release undoes
 * it all on CALC_CLEAR, in CreateCustom and in the destructor. Index k means the same quantity in
 * m_vars and m_data, and the copying between them rests on that. The consent callback, the private
 * folder and the file counter are shared by the blocks of the process.
 */
#include "blocks/ElemDll.h"

#include "blocks/CCNode.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "platform/DlError.h"
#include "platform/FileExists.h"
#include "platform/RegularFile.h"
#include "platform/StaleFiles.h"
#include "values/Compare.h"
#include "values/NameValue.h"
#include "values/NumText.h"
#include "values/TextFile.h"
#include "values/XMLNode.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace {

enum : std::int32_t { kTypeDll = palette::TypeId("X_DLL") };

constexpr SPicture M = 'm', L = 'l', R = 'r', T = 't';

// Guards consent_callback, which one thread may replace while an analysis thread reads it through
// ConsentCallback.
std::mutex consent_mutex;
AttachedDllConsent consent_callback;

// The process's own folder for attached libraries: made once with mode 0700, removed at exit
// when empty; what a killed process left goes when the next one makes its folder.
class CPrivateFolder {
public:
    ~CPrivateFolder() {
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    // The folder with a trailing "/", or empty when it cannot be made.
    AnsiString Get() {
        // Held over both the test and the creation, so that two threads asking at once get the
        // same folder instead of making two.
        std::lock_guard lock(mutex_);
        // A failed attempt leaves path_ empty, so the next call tries again.
        if (path_.empty()) {
            std::error_code ec;
            std::string temp = std::filesystem::temp_directory_path(ec).string();
            if (ec) temp = "/tmp";
            path_ = kx9::MakePrivateFolder(temp);
        }
        return path_.empty() ? AnsiString() : path_ + "/";
    }

private:
    std::mutex mutex_;
    std::string path_;
};

CPrivateFolder private_folder;
// Counts over all blocks of the process, which share one folder; atomic because blocks may be
// loading on different threads.
std::atomic<int> temp_counter{0};

// Class, byte order and machine of an ELF file; false when it is none.
bool ReadElfKind(const char* file, unsigned char kind[4]) {
    // Twenty bytes reach just past the machine field: 16 identification bytes, 2 for the file
    // type, 2 for the machine.
    unsigned char header[20];
    const kx9::FileHandle f =
        kx9::OpenRegularFile(file, std::numeric_limits<std::size_t>::max()).file;
    if (!f) return false;
    const std::size_t n = std::fread(header, 1, sizeof header, f.get());
    // The length is tested first, so bytes that were not read are never compared. The signature is
    // split into two literals because "\x7fE" would take the E as another hex digit.
    if (n < sizeof header || std::memcmp(header,
                                         "\x7f"
                                         "ELF",
                                         4) != 0)
        return false;
    kind[0] = header[4];  // class: 32 or 64 bit
    kind[1] = header[5];  // byte order
    kind[2] = header[18]; // machine, in the file's byte order
    kind[3] = header[19];
    return true;
}

AnsiString Code(const char* text, int code) {
    return AnsiString(text) + std::to_string(code);
}

} // namespace

void SetAttachedDllConsent(AttachedDllConsent consent) {
    std::lock_guard lock(consent_mutex);
    consent_callback = std::move(consent);
}

// Copied and compared as eight raw bytes, never as a double, so the rules for comparing
// floating-point values play no part.
const std::uint64_t CElemDll::kGuard = 0x9E3779B97F4A7C15ull;

const SPicture CElemDll::pict_dll[] = {M,  0,  0,  L,  16, 0,  M,  0,   32,  L,   16, 32, M,
                                       0,  64, L,  16, 64, M,  96, 0,   L,   80,  0,  M,  96,
                                       32, L,  80, 32, M,  96, 64, L,   80,  64,  R,  16, -16,
                                       80, 80, T,  48, 34, 30, 0,  'd', 'l', 'l', 0,  0};

// The empty row ends the table, so new parameters go before it.
CParam CElemDll::m_param_dll[] = {elem::Row<&CElemDll::m_dll>(CParam::kDllFile, "DLL", nullptr),
                                  elem::Row<&CElemDll::m_init>(CParam::kText, "Init", nullptr),
                                  elem::Row<&CElemDll::m_main>(CParam::kText, "Main", nullptr),
                                  elem::Row<&CElemDll::m_pause>(CParam::kText, "Pause", nullptr),
                                  elem::Row<&CElemDll::m_exit>(CParam::kText, "Exit", nullptr),
                                  elem::Row<&CElemDll::m_ic>(CParam::kTextList, "IC", nullptr),
                                  {}};

const SElemModel CElemDll::m_models_dll[] = {
    {.name = "DLL", .id = MODEL_DLL, .params = m_param_dll},
    {},
};

const SElemType CElemDll::m_elemtype[1] = {
    {.code = "X_DLL",
     .type_id = kTypeDll,
     .createcmp = CreateCmp<CElemDll>,
     .body = &body_custom,
     .picture = pict_dll,
     .models = m_models_dll,
     .display_name = "DLL",
     .label_points = {{{.name = {0, -28}, .value = {0, -28}},
                       {.name = {6, -30}, .value = {6, -30}},
                       {.name = {0, -28}, .value = {0, -28}},
                       {.name = {6, -30}, .value = {6, -30}}}},
     .help_id = 10820},
};

// Its construction at program start registers the type; no other code here refers to it.
static const ElemTypeRegistration registration(CElemDll::m_elemtype);

CElemDll::CElemDll(const SElemType* elem_type) : CCodeBlock(elem_type) {}

// Covers a block destroyed while its library is still loaded: the exit function runs and the
// temporary file goes.
CElemDll::~CElemDll() {
    Release();
}

void CElemDll::CreateCustom() {
    CCodeBlock::CreateCustom();
    Release();
    m_dll.clear();
    m_main.clear();
    m_init.clear();
    m_pause.clear();
    m_exit.clear();
}

// The stored names are not the parameter labels: "Main" is kept as "dll_code", for example.
// Renaming one here would lose the value in documents already saved. The IC text is touched only
// when with_ic is set.
bool CElemDll::SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) {
    if (!elem::SerializeCommon(*this, node, params_only)) return false;
    m_dll = node->AttributeSafe("dll", m_dll);
    m_init = node->AttributeSafe("dll_init", m_init);
    m_main = node->AttributeSafe("dll_code", m_main);
    m_pause = node->AttributeSafe("dll_pause", m_pause);
    m_exit = node->AttributeSafe("dll_exit", m_exit);
    if (with_ic) m_ic = node->AttributeSafe("ic", m_ic);
    return true;
}

CParam* CElemDll::GetParams() {
    return elem::BindModelParams(*this);
}

// Pin numbers index m_vars directly, which works because BuildVariables adds the inputs first and
// the outputs next. A pin without a variable gets an empty name.
AnsiString CElemDll::GetPinName(std::int32_t pin) const {
    const SVar* v = m_vars.Var(pin);
    return v ? v->name : AnsiString();
}

AnsiString CElemDll::OutputName(int i) const {
    return GetPinName(m_inputs + i);
}

// Reads m_vars and not m_data, so it gives the start value, or what the IC text or the last
// successful CallData left there.
bool CElemDll::OutputValue(int i, double& value) const {
    const SVar* v = m_vars.Var(m_inputs + i);
    if (!v) return false;
    value = v->elements[0].d;
    return true;
}

AnsiString CElemDll::GetFileErrorText() const {
    return kx9::DlErrorText();
}

// The order of adding fixes the layout the library sees: inputs, outputs, variables. With two
// inputs, one output and one variable, all named differently, they take indices 0 and 1, 2, and 3.
// Changing the order would break existing libraries as well as the pin lookups above.
void CElemDll::BuildVariables() {
    m_vars.ClearVarList();
    const CCustomElemType* c = custom.get();
    const AnsiString in_names = c ? c->in_names : AnsiString();
    const AnsiString out_names = c ? c->out_names : AnsiString();
    const AnsiString var_names = c ? c->var_names : AnsiString();
    TStringList vars;
    SetStringListCommaText(&vars, var_names);
    m_variables = vars.Count();
    for (int i = 0; i < m_inputs; i++)
        m_vars.AddVar(ListName(in_names, i, "unnamed_in_" + std::to_string(i + 1)), NUM_DOUBLE, 0);
    // Outputs and variables may carry a start value: "k=2.5".
    auto add_valued = [this](const AnsiString& list, int i, const AnsiString& fallback) {
        const AnsiString item = ListName(list, i, fallback);
        AnsiString name;
        AnsiString value;
        AnsiString index;
        double start = 0.0;
        // "k=2.5" gives the name k and the start 2.5; an item without an equal sign is a name as a
        // whole and starts at 0.
        if (find_equal_sign(item, name, value, index) == ASSIGN_NONE || name.empty()) {
            name = item;
        } else {
            // The index goes back into the name: "y[2]=1" makes one scalar called "y[2]", not an
            // element of an array y.
            if (!index.empty()) name += "[" + index + "]";
            // A start value that can't be read counts as 0 and raises no error.
            if (!indig(value, start)) start = 0.0;
        }
        if (SVar* v = m_vars.AddVar(name, NUM_DOUBLE, 0)) SetDoubleNumber(&v->elements[0], start);
    };
    for (int i = 0; i < m_outputs; i++)
        add_valued(out_names, i, "unnamed_out_" + std::to_string(i + 1));
    for (int i = 0; i < m_variables; i++)
        add_valued(var_names, i, "unnamed_var_" + std::to_string(i + 1));
}

// Candidates form the outer loop and places the inner one. For "filter.dll" every folder is
// searched for that name before any is searched for "filter.so", so a .dll in a library folder
// wins over a .so beside the document.
AnsiString CElemDll::FindLibrary(const CDoc* doc, const AnsiString& stored) {
    const AnsiString name = kx9::Trim(stored);
    if (name.empty()) return {};
    std::vector<AnsiString> candidates;
    const AnsiString ext = extract_file_ext(name);
    if (ext.empty()) {
        candidates.push_back(name + ".so");
    } else {
        candidates.push_back(name);
        if (kx9::SameText(ext, ".dll"))
            candidates.push_back(name.substr(0, name.size() - ext.size()) + ".so");
    }
    // Without a document there is neither folder nor library list, and only an absolute name can
    // be found.
    const AnsiString folder = doc ? extract_file_path(doc->file_name) : AnsiString();
    TStringList libraries;
    if (doc) SetStringListText(&libraries, doc->libraries);
    // Gives a full path with "." and ".." removed by text alone, so "/a/b/../x.so" becomes
    // "/a/x.so". As the result contains a slash, dlopen takes it as a file and does not search the
    // system's library folders.
    auto found = [](const std::filesystem::path& p) {
        return kx9::FileExists(p.string())
                   ? std::filesystem::absolute(p).lexically_normal().string()
                   : AnsiString();
    };
    for (const AnsiString& candidate : candidates) {
        const std::filesystem::path path(candidate);
        if (path.is_absolute()) {
            if (AnsiString full = found(path); !full.empty()) return full;
            continue;
        }
        // Relative names never resolve against the working folder.
        if (!folder.empty())
            if (AnsiString full = found(std::filesystem::path(folder) / path); !full.empty())
                return full;
        for (const AnsiString& line : libraries) {
            const std::filesystem::path lib(kx9::Trim(line));
            if (lib.empty()) continue;
            // A relative library folder is taken from the document's folder, and is skipped while
            // the document has none.
            if (lib.is_absolute()) {
                if (AnsiString full = found(lib / path); !full.empty()) return full;
            } else if (!folder.empty()) {
                if (AnsiString full = found(std::filesystem::path(folder) / lib / path);
                    !full.empty())
                    return full;
            }
        }
    }
    return {};
}

// False also when either file can't be read as ELF; dlopen then reports what is wrong. Class and
// byte order are compared together with the machine bytes, so those need no conversion. A 32-bit
// library under a 64-bit program already differs in the first byte.
bool CElemDll::IsForeignObject(const AnsiString& file) {
    unsigned char own[4];
    unsigned char theirs[4];
    if (!ReadElfKind(file.c_str(), theirs) || !ReadElfKind("/proc/self/exe", own)) return false;
    return std::memcmp(own, theirs, sizeof own) != 0;
}

// Used for pause and exit, which have no way to report failure. Release also runs from the
// destructor, where an escaping exception would end the program.
void CElemDll::CallQuietly(VoidFunc f) {
    if (!f) return;
    try {
        f();
    } catch (...) {
    }
}

// The order matters: the exit function needs its code still loaded, and the pointers are void once
// dlclose has run. Each part is emptied as it is released, so a second call finds nothing to do.
void CElemDll::Release() {
    if (m_handle) {
        CallQuietly(m_exit_func);
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
    m_init_func = m_main_func = nullptr;
    m_exit_func = m_pause_func = nullptr;
    // An empty array also tells CalculateY that no library is ready.
    m_data = {};
    if (!m_temp_file.empty()) {
        ::unlink(m_temp_file.c_str());
        m_temp_file.clear();
    }
}

namespace {

// Returns a copy so that the callback runs without the lock. Held during the call, the lock would
// block SetAttachedDllConsent until the user's answer came.
AttachedDllConsent ConsentCallback() {
    std::lock_guard lock(consent_mutex);
    return consent_callback;
}

} // namespace

// An attachment takes precedence over a file name, as in LoadLibrary. Its size counts hex digits,
// so a 10-byte library gives "attached 20" and the hash. std::hash may give other values in
// another run of the program, so keys are comparable only within one.
AnsiString CElemDll::LibraryKey(const CDoc* doc, const CCmp& block) {
    const auto* dll = dynamic_cast<const CElemDll*>(&block);
    if (!dll || block.model != MODEL_DLL) return {};
    if (!block.attachment.empty())
        return "attached " + std::to_string(block.attachment.size()) + " " +
               std::to_string(std::hash<std::string>{}(block.attachment));
    if (dll->m_dll.empty()) return {};
    return FindLibrary(doc, dll->m_dll);
}

// Consent comes before anything is created, so a refusal leaves no file behind.
bool CElemDll::WriteTempFile(CCalc* calc) {
    bool agreed = false;
    {
        const AttachedDllConsent ask = ConsentCallback();
        if (!ask)
            return calc->SetCmpError(
                this, "Attachment : attached DLLs run only after the user agreed to run them");
        agreed = ask(calc->doc, *this);
    }
    if (!agreed)
        return calc->SetCmpError(this, "Attachment : the user refused to run the attached DLL");
    const AnsiString folder = private_folder.Get();
    if (folder.empty()) return calc->SetCmpError(this, "Can't create temporary DLL file");
    int fd = -1;
    // O_EXCL refuses a name that already exists, and the next try takes the next number. Any error
    // other than EEXIST would repeat, so it ends the loop at once.
    for (int tries = 0; tries < 1000 && fd < 0; tries++) {
        const AnsiString name = folder + kx9::PrivateLibraryName(++temp_counter);
        fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0700);
        // Recorded as soon as the file exists, so that Release deletes it even when a later step
        // fails.
        if (fd >= 0) m_temp_file = name;
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return calc->SetCmpError(this, "Can't create temporary DLL file");
    std::vector<unsigned char> bytes;
    try {
        // Two hex digits make one byte: 2048 characters need 1024 bytes.
        bytes.resize(attachment.size() / 2);
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return calc->SetCmpError(this, "No enough memory");
    }
    const int count =
        hex_to_bin(attachment.c_str(), bytes.data(), static_cast<int>(attachment.size()));
    std::size_t written = 0;
    // write may take only part of what it is given, so the rest is offered again. An error leaves
    // the loop and shows up as a short count below.
    while (written < static_cast<std::size_t>(count)) {
        const ssize_t n =
            ::write(fd, bytes.data() + written, static_cast<std::size_t>(count) - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on closing, so the result of close counts too.
    const bool closed = ::close(fd) == 0;
    if (written == 0 || written != static_cast<std::size_t>(count) || !closed)
        return calc->SetCmpError(this, "Error writing to temporary DLL file");
    return true;
}

bool CElemDll::LoadLibrary(CCalc* calc) {
    AnsiString file;
    const bool attached = !attachment.empty();
    if (attached) {
        if (!WriteTempFile(calc)) return false;
        file = m_temp_file;
    } else {
        if (m_dll.empty()) return calc->SetCmpError(this, "No dll file name");
        file = FindLibrary(calc->doc, m_dll);
        if (file.empty()) return calc->SetCmpError(this, ("Can't find " + m_dll).c_str());
        if (const AttachedDllConsent ask = ConsentCallback(); ask && !ask(calc->doc, *this))
            return calc->SetCmpError(this, (m_dll + " : the user refused to run the DLL").c_str());
    }
    const AnsiString what = attached ? AnsiString("Attachment") : m_dll;
    // The loader would wait for ever on a FIFO's writer.
    if (const auto opened = kx9::OpenRegularFile(file, std::numeric_limits<std::size_t>::max());
        opened.refusal == kx9::EOpenRefusal::NotRegular ||
        opened.refusal == kx9::EOpenRefusal::Folder)
        return calc->SetCmpError(this, kx9::RefusalText(file, opened, 0).c_str());
    // Tested before dlopen to give a plainer message than the loader's.
    if (IsForeignObject(file))
        return calc->SetCmpError(this, (what + " : Wrong DLL (32 bit?)").c_str());
    kx9::DlErrorText(); // forget an earlier error of this thread
    // Loading already runs the library's initializers, so consent has to be settled by now.
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a run; RTLD_LOCAL keeps
    // the symbols of one block's library from satisfying those of another.
    m_handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        AnsiString text = GetFileErrorText();
        if (text.empty()) text = "Can't load library";
        return calc->SetCmpError(this, (what + " : " + text).c_str());
    }
    struct SLookup {
        const AnsiString* name;
        void** address;
    };
    void* found[4] = {nullptr, nullptr, nullptr, nullptr};
    const SLookup lookups[] = {
        {&m_init, &found[0]}, {&m_main, &found[1]}, {&m_pause, &found[2]}, {&m_exit, &found[3]}};
    for (const SLookup& l : lookups) {
        // An empty name is allowed and leaves that function null; the callers test for it.
        if (l.name->empty()) continue;
        *l.address = ::dlsym(m_handle, l.name->c_str());
        if (!*l.address) *l.address = ::dlsym(m_handle, ("_" + *l.name).c_str());
        if (!*l.address)
            return calc->SetCmpError(this, (*l.name + " : " + GetFileErrorText()).c_str());
    }
    // Set only after all lookups succeeded. When one fails, m_handle stays set but the exit
    // pointer stays null, so Release unloads the library without calling into it.
    m_init_func = reinterpret_cast<InitMainFunc>(found[0]);
    m_main_func = reinterpret_cast<InitMainFunc>(found[1]);
    m_pause_func = reinterpret_cast<VoidFunc>(found[2]);
    m_exit_func = reinterpret_cast<VoidFunc>(found[3]);
    return true;
}

// Expects the input slots of m_data to be filled already. CalculateY does so before main, while
// the init function finds them at 0. Without a function the outputs and variables just keep their
// values.
bool CElemDll::CallData(CCalc* calc, InitMainFunc f, const AnsiString& name, double t, bool init) {
    const int n = m_vars.Count();
    for (int k = m_inputs; k < n; k++)
        m_data[static_cast<std::size_t>(k)] = m_vars.Var(k)->elements[0].d;
    if (f) {
        int result = 0;
        try {
            result = f(t, m_data.data());
        } catch (const std::exception& e) {
            return calc->SetCmpError(this, (name + " : " + e.what()).c_str());
        } catch (...) {
            return calc->SetCmpError(this, ("Error in " + name + " function").c_str());
        }
        if (result != 0)
            return calc->SetCmpError(
                this,
                Code(init ? "Error initializing DLL. Code=" : "error executing DLL. Code=", result)
                    .c_str());
    }
    // Checked before anything is copied back, so damage to the guard stops the run with m_vars
    // unchanged. With four values the array has 104 slots, and slots 4 to 103 are compared.
    for (std::size_t k = static_cast<std::size_t>(n); k < m_data.size(); k++)
        if (std::memcmp(&m_data[k], &kGuard, sizeof kGuard) != 0)
            return calc->SetCmpError(this, "DLL writes above data array bounds");
    // Starts after the inputs, so what the library writes into input slots never reaches m_vars.
    for (int k = m_inputs; k < n; k++)
        SetDoubleNumber(&m_vars.Var(k)->elements[0], m_data[static_cast<std::size_t>(k)]);
    return true;
}

// BuildVariables must come first, as the variable count sizes the array. Release comes before
// LoadLibrary, which would otherwise overwrite the old handle and temporary file name. A failed
// load leaves m_data empty.
bool CElemDll::Init(CCalc* calc, double t) {
    if (run_model == model) return true;
    BuildVariables();
    Release();
    if (!LoadLibrary(calc)) return false;
    const std::size_t n = static_cast<std::size_t>(m_vars.Count());
    try {
        m_data.assign(n + kGuardSlots, 0.0);
    } catch (const std::bad_alloc&) {
        return calc->SetCmpError(this, "No enough memory");
    }
    for (std::size_t k = n; k < m_data.size(); k++)
        std::memcpy(&m_data[k], &kGuard, sizeof kGuard);
    // The IC text runs on m_vars after the start values are set, so it can override a "k=2.5". It
    // has to precede the init function, for which CallData copies the variables into the array.
    if (!m_ic.empty()) {
        AnsiString message;
        if (!RunIC(calc, message)) {
            // The error from running the text is replaced by one set for this block; with an empty
            // message, Init fails without setting any.
            calc->ClearError();
            return message.empty() ? false : calc->SetCmpError(this, message.c_str());
        }
    }
    return !m_init_func || CallData(calc, m_init_func, m_init, t, true);
}

bool CElemDll::CalculateY(CCalc* calc, double t) {
    if (m_data.empty()) return true;
    // Inputs are written to both places because CallData copies only from index m_inputs on.
    for (int i = 0; i < m_inputs; i++) {
        const double v = calc->x[static_cast<std::size_t>(InputNode(i))];
        m_data[static_cast<std::size_t>(i)] = v;
        SetDoubleNumber(&m_vars.Var(i)->elements[0], v);
    }
    return CallData(calc, m_main_func, m_main, t, false);
}

bool CElemDll::CalcFunc(CCalc* calc, std::int32_t op, double t) {
    switch (op) {
    case CALC_INIT:
        return Init(calc, t);
    case CALC_CLEAR:
        m_out_extra.clear();
        Release();
        return true;
    // A failure in the pause function is swallowed and the run goes on.
    case CALC_PAUSE:
        CallQuietly(m_pause_func);
        return true;
    default:
        return BlockOp(calc, op, t, m_inputs, false);
    }
}
