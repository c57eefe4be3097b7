// The DLL block with shared objects built by the test build: the calls of the plug-in contract,
// the data array and its guard, the failures it reports, the lookup of library files, objects of
// another machine class, and attached libraries written privately and removed.

#include "blocks/ElemDll.h"

#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/Doc.h"
#include "solver/Calc.h"
#include "support/TempFolder.h"
#include "support/TestCmps.h"
#include "support/TestRunCmps.h"
#include "support/XmlText.h"
#include "values/Compare.h"

#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace elem_dll_test {

namespace {

using namespace kx9test;

const std::string kPlugins = KX9_TEST_PLUGIN_DIR;
const std::string kGood = kPlugins + "/good.so";
const std::string kFaulty = kPlugins + "/faulty.so";

// The good plug-in's counters through a handle of our own, which shares its instance.
class GoodCounters {
public:
    // The loader counts the users of a library, so holding this handle keeps good.so, and with it
    // the counters, loaded after the block under test has let go of it. If the library or Probe is
    // missing, each reading is NAN and the comparisons fail.
    GoodCounters() : handle_(dlopen(kGood.c_str(), RTLD_NOW)) {
        if (handle_) probe_ = reinterpret_cast<double (*)(int)>(dlsym(handle_, "Probe"));
    }
    ~GoodCounters() {
        if (handle_) dlclose(handle_);
    }
    double operator()(int which) const { return probe_ ? probe_(which) : NAN; }

private:
    void* handle_;
    double (*probe_)(int) = nullptr;
};
// Passed to Probe as plain numbers, so the order must match the plug-in's. The last one is not a
// count but the value of y1 that Init found.
enum { kInits, kMains, kPauses, kExits, kSeenAtInit };

class DllBlock : public TempFolderTest {
protected:
    void TearDown() override {
        // The consent function outlives a single test and may hold references to that test's
        // locals, so it is taken away here before another test could call it.
        SetAttachedDllConsent({});
        TempFolderTest::TearDown();
    }
    // A block with the default symbol: x1 on net 1, y1 on net 2, the others apart.
    CElemDll* AddBlock(const std::string& library, const char* main_name,
                       const char* init_name = "", const char* name = "X1",
                       std::vector<int> nets = {1, 11, 12, 2, 13, 14}) {
        auto* block = static_cast<CElemDll*>(doc.cmps->AddCmp("X_DLL"));
        EXPECT_NE(block, nullptr);
        block->name = name;
        for (std::size_t i = 0; i < nets.size(); i++)
            block->nodes[i] = nets[i];
        block->m_dll = library;
        block->m_main = main_name;
        block->m_init = init_name;
        return block;
    }
    CTestProbe* Probe(int net) {
        AddCmp<CTestR>(*doc.cmps, "RL", net, 0, 1000.0);
        return AddCmp<CTestProbe>(*doc.cmps, "M1", net);
    }
    void Source(double v) { AddCmp<CTestV>(*doc.cmps, "V1", 0, 1, v); }
    bool Run(double end) {
        doc.step = 1e-5;
        return calc.sim_start() && RunTo(calc, end);
    }
    static double Var(const CElemDll* block, const char* name) {
        const SVar* v = const_cast<CElemDll*>(block)->m_vars.FindVar(name, 0);
        return v ? v->elements[0].d : NAN;
    }
    static std::string Hex(const std::string& bytes) {
        // Two digits per byte plus room for a terminating zero, which pop_back drops again: 3
        // bytes need 7 characters and leave 6.
        std::string hex(bytes.size() * 2 + 1, '\0');
        bin_to_hex(reinterpret_cast<const unsigned char*>(bytes.data()), hex.data(),
                   static_cast<int>(bytes.size()));
        hex.pop_back();
        return hex;
    }

    CDoc doc;
    CCalc& calc = *doc.calc;
};

TEST_F(DllBlock, CallsEveryFunctionOfTheContract) {
    GoodCounters counters;
    // Earlier tests in the same process may already have moved the plug-in's counters, so the
    // checks below compare with the values found here and not with 0.
    const double inits = counters(kInits), mains = counters(kMains);
    const double pauses = counters(kPauses), exits = counters(kExits);
    Source(1.5);
    CElemDll* block = AddBlock(kGood, "Calc", "Init");
    block->m_pause = "Pause";
    block->m_exit = "Exit";
    // A name may carry a start value: y1 begins at 5, which Init gets to see. The k in var_names
    // is a variable without a pin and comes after the six pins, at index 6. With x1 = 1.5, main
    // then gives 2 * 1.5 + 0.5 = 3.5.
    block->custom->out_names = "y1=5,y2";
    block->custom->var_names = "k=0.5";
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    // Init saw the start value of y1 and set y2; main computes y1 = 2 x1 + k.
    EXPECT_EQ(counters(kSeenAtInit), 5.0);
    EXPECT_EQ(counters(kInits), inits + 1);
    EXPECT_GT(counters(kMains), mains + 5);
    EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], 3.5);
    EXPECT_DOUBLE_EQ(Var(block, "y2"), 7.0);
    EXPECT_EQ(block->GetPinName(0), "x1");
    EXPECT_EQ(block->GetPinName(3), "y1");
    EXPECT_EQ(block->GetPinName(6), "k");
    const AnsiString state = block->GetState();
    // Only the two ends of the state are compared, because the third output between them depends
    // on the number of calls. The list opens with the outputs, and k closes it.
    EXPECT_EQ(state.rfind("s={y1=3.5,y2=7,unnamed_out_3=", 0), 0u) << state;
    EXPECT_EQ(state.substr(state.size() - 10), ",k=500e-3}") << state;
    calc.OnPause();
    EXPECT_EQ(counters(kPauses), pauses + 1);
    EXPECT_EQ(counters(kExits), exits);
    calc.sim_stop();
    EXPECT_EQ(counters(kExits), exits + 1);
}

TEST_F(DllBlock, OnlyAMainFunctionRunsWithoutTheOthers) {
    GoodCounters counters;
    const double inits = counters(kInits), exits = counters(kExits);
    Source(2.0);
    AddBlock(kGood, "Calc");
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    // Pause and exit have no function names here, so both calls have to pass without reaching the
    // plug-in.
    calc.OnPause();
    calc.sim_stop();
    EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], 4.0);
    EXPECT_EQ(counters(kInits), inits);
    EXPECT_EQ(counters(kExits), exits);
}

TEST_F(DllBlock, NameIsFoundWithAnUnderscoreInFront) {
    // The name is stored without the underscore; the 11 on y1 shows that this library's function
    // was found and called all the same.
    AddBlock(kPlugins + "/underscore.so", "Calc");
    CTestProbe* p = Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    EXPECT_DOUBLE_EQ(p->points.back().x[p->nodes[0]], 11.0);
}

struct FailCase {
    const char* library; // under the plug-in folder; "" none
    const char* init;
    const char* main;
    const char* error; // the run's error text; "" for success
};

class DllFailure : public DllBlock, public testing::WithParamInterface<FailCase> {};

TEST_P(DllFailure, ReportsTheFaultAfterTheName) {
    const FailCase& c = GetParam();
    // An empty library name stays empty instead of becoming the plug-in folder, so that its case
    // reaches the message about the missing file name.
    const std::string library = *c.library ? kPlugins + "/" + c.library : "";
    AddBlock(library, c.main, c.init);
    Probe(2);
    const bool ok = Run(1e-4);
    // An empty error text stands for a run that succeeds, which lets Below share the table with
    // the failures.
    EXPECT_EQ(ok, *c.error == 0);
    EXPECT_EQ(calc.GetError(), c.error);
}

// Overrun is named once as init and once as main, so the guard behind the data has to be checked
// after either call. An exception that brings a text has it added after the function's name;
// ThrowsOther gets a fixed sentence instead.
INSTANTIATE_TEST_SUITE_P(
    Plugins, DllFailure,
    testing::Values(
        FailCase{"faulty.so", "", "Fail3", "X1 : error executing DLL. Code=3\n"},
        FailCase{"faulty.so", "InitFails", "", "X1 : Error initializing DLL. Code=7\n"},
        FailCase{"faulty.so", "Overrun", "", "X1 : DLL writes above data array bounds\n"},
        FailCase{"faulty.so", "", "Overrun", "X1 : DLL writes above data array bounds\n"},
        FailCase{"faulty.so", "", "Below", ""},
        FailCase{"faulty.so", "", "Throws", "X1 : Throws : bad input\n"},
        FailCase{"faulty.so", "", "ThrowsOther", "X1 : Error in ThrowsOther function\n"},
        FailCase{"", "", "Calc", "X1 : No dll file name\n"},
        FailCase{"nolib.dll", "", "Calc", "X1 : Can't find " KX9_TEST_PLUGIN_DIR "/nolib.dll\n"}));

// The loader, and the look at the library's header before it, would wait for ever in the open
// of a FIFO: the run refuses it at once, naming the file.
TEST_F(DllBlock, LibraryThatIsAFifoIsRefusedBeforeLoading) {
    const std::string fifo = Path("lib.so");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    AddBlock(fifo, "Calc");
    Probe(2);
    EXPECT_FALSE(Run(1e-4));
    EXPECT_EQ(calc.GetError(), "X1 : " + fifo + " is not a regular file\n");
}

TEST_F(DllBlock, AMissingFunctionNamesItselfAndTheLoadersText) {
    AddBlock(kFaulty, "Missing");
    Probe(2);
    EXPECT_FALSE(Run(1e-4));
    const AnsiString error = calc.GetError();
    EXPECT_EQ(error.rfind("X1 : Missing : ", 0), 0u) << error;
    // The loader's wording can differ between systems, so only parts of it are compared. That
    // "_Missing" turns up shows that the name with an underscore was tried as well before the
    // block gave up.
    EXPECT_NE(error.find("_Missing"), AnsiString::npos) << error;
}

TEST_F(DllBlock, LibraryNamesResolveBesideTheDocumentAndInLibraryFolders) {
    std::filesystem::create_directories(Path("libs"));
    std::filesystem::copy_file(kGood, Path("near.so"));
    std::filesystem::copy_file(kGood, Path("libs/far.so"));
    doc.file_name = Path("circuit.kx9");
    // One folder per line. The relative one is taken from the document's folder, and the one that
    // does not exist must not disturb the search.
    doc.libraries = "libs\r\n" + Path("none");
    // The expected paths have their links resolved, so the comparison also holds where the
    // temporary folder is reached through a link.
    const std::string near = std::filesystem::canonical(Path("near.so")).string();
    const std::string far = std::filesystem::canonical(Path("libs/far.so")).string();
    struct Row {
        std::string stored;
        std::string found;
    };
    const Row rows[] = {{"near.so", near}, {"near.dll", near}, {"near.DLL", near}, {"near", near},
                        {"far.dll", far},  {near, near},       {"gone.dll", ""},   {"", ""}};
    for (const Row& r : rows)
        EXPECT_EQ(CElemDll::FindLibrary(&doc, r.stored), r.found) << r.stored;
    // The working folder is never searched.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(Path("libs"));
    // This document has no file name and so no folder of its own to search, while far.so lies
    // right in the working folder: an empty result shows that this folder is left out. The working
    // folder belongs to the whole process and has to be set back; EXPECT goes on after a failure,
    // so that line is still reached.
    CDoc unsaved;
    EXPECT_EQ(CElemDll::FindLibrary(&unsaved, "far.so"), "");
    std::filesystem::current_path(cwd);
}

TEST_F(DllBlock, ObjectOfAnotherMachineClassIsRefusedBeforeLoading) {
    EXPECT_FALSE(CElemDll::IsForeignObject(kGood));
    std::string bytes = ReadBytes(kGood);
    // Bytes 4, 18 and 19 are changed below, so the file must be long enough. Byte 4 holds 1 for 32
    // bit and 2 for 64 bit. The machine number takes both 18 and 19, low byte first on these
    // machines, so 19 is cleared to leave just 3 or 0x3E.
    ASSERT_GT(bytes.size(), 20u);
    std::string bits32 = bytes;
    bits32[4] = bits32[4] == 1 ? 2 : 1; // ELF class
    WriteBytes(Path("bits32.so"), bits32);
    std::string machine = bytes;
    machine[18] = static_cast<char>(machine[18] == 3 ? 0x3E : 3); // i386 or x86-64
    machine[19] = 0;
    WriteBytes(Path("machine.so"), machine);
    for (const char* file : {"bits32.so", "machine.so"}) {
        CDoc fresh;
        fresh.step = 1e-5;
        auto* block = static_cast<CElemDll*>(fresh.cmps->AddCmp("X_DLL"));
        block->name = "X1";
        for (int i = 0; i < 6; i++)
            block->nodes[static_cast<std::size_t>(i)] = i + 1;
        block->m_dll = Path(file);
        block->m_main = "Calc";
        EXPECT_TRUE(CElemDll::IsForeignObject(Path(file))) << file;
        EXPECT_FALSE(fresh.calc->sim_start() && RunTo(*fresh.calc, 1e-4));
        EXPECT_EQ(fresh.calc->GetError(), "X1 : " + Path(file) + " : Wrong DLL (32 bit?)\n");
    }
}

TEST_F(DllBlock, AttachedLibraryNeedsConsent) {
    // -1 runs without any consent function, which relies on TearDown having removed that of an
    // earlier test; 0 installs one that refuses. The two lead to different messages.
    for (int answer : {-1, 0}) {
        CDoc fresh;
        fresh.step = 1e-5;
        if (answer >= 0)
            SetAttachedDllConsent([answer](const CDoc*, const CCmp&) { return answer != 0; });
        auto* block = static_cast<CElemDll*>(fresh.cmps->AddCmp("X_DLL"));
        block->name = "X1";
        for (int i = 0; i < 6; i++)
            block->nodes[static_cast<std::size_t>(i)] = i + 1;
        block->m_main = "Calc";
        block->attachment = Hex(ReadBytes(kGood));
        EXPECT_FALSE(fresh.calc->sim_start() && RunTo(*fresh.calc, 1e-4));
        EXPECT_EQ(fresh.calc->GetError(),
                  answer < 0 ? "X1 : Attachment : attached DLLs run only after the user agreed to "
                               "run them\n"
                             : "X1 : Attachment : the user refused to run the attached DLL\n");
        // The question comes before the writing: without consent the block has no temporary file
        // to show.
        EXPECT_EQ(block->TempFile(), "");
    }
}

TEST_F(DllBlock, AttachedLibraryIsWrittenPrivatelyLoadedApartAndRemoved) {
    int asked = 0;
    // Agrees only for the fixture's own document, so the run also proves that the block hands over
    // the document it belongs to.
    SetAttachedDllConsent([&asked, this](const CDoc* d, const CCmp&) {
        asked++;
        return d == &doc;
    });
    doc.file_name = Path("circuit.kx9");
    Source(1.0);
    const std::string hex = Hex(ReadBytes(kGood));
    CElemDll* a = AddBlock("", "Calc", "", "X1", {1, 11, 12, 2, 13, 14});
    CElemDll* b = AddBlock("", "Calc", "", "X2", {1, 21, 22, 3, 23, 24});
    a->attachment = hex;
    b->attachment = hex;
    Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    EXPECT_EQ(asked, 2);
    ASSERT_NE(a->TempFile(), "");
    ASSERT_NE(a->TempFile(), b->TempFile());
    const std::filesystem::path file(a->TempFile());
    // Not beside the document: in a folder of this process that only its user may enter.
    EXPECT_NE(file.parent_path(), std::filesystem::path(Path("")).parent_path());
    struct stat folder_info {};
    ASSERT_EQ(stat(file.parent_path().c_str(), &folder_info), 0);
    EXPECT_EQ(folder_info.st_mode & 0777, 0700u);
    // Named after this process, so that a later one can tell it left over once it has gone.
    EXPECT_EQ(
        file.parent_path().filename().string().rfind("kx9-" + std::to_string(getpid()) + "-", 0),
        0u);
    struct stat file_info {};
    ASSERT_EQ(stat(file.c_str(), &file_info), 0);
    // Masks the bits of group and others, which all have to be clear; the owner's bits are left
    // open.
    EXPECT_EQ(file_info.st_mode & 0077, 0u);
    EXPECT_EQ(ReadBytes(file), ReadBytes(kGood));
    // Each attachment is an instance of its own: both counted their own calls alike.
    EXPECT_EQ(Var(a, "y3"), Var(b, "y3"));
    EXPECT_DOUBLE_EQ(Var(a, "y1"), 2.0);
    calc.sim_stop();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(a->TempFile(), "");
    // The document itself was never saved, so an empty folder shows that the run left nothing
    // beside it.
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(DllBlock, BlocksNamingOneFileShareItsInstance) {
    GoodCounters counters;
    Source(1.0);
    // The plug-in puts its count of calls into y3. With one instance for both blocks, the last two
    // calls get numbers such as 20 and 21, so the difference is 1 whichever block ran last.
    // Attached copies count separately and end up equal, as the test above shows.
    CElemDll* a = AddBlock(kGood, "Calc", "", "X1", {1, 11, 12, 2, 13, 14});
    CElemDll* b = AddBlock(kGood, "Calc", "", "X2", {1, 21, 22, 3, 23, 24});
    Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    // One counter for both: their last calls were neighbours.
    EXPECT_EQ(std::fabs(Var(a, "y3") - Var(b, "y3")), 1.0);
}

TEST_F(DllBlock, NamedLibraryGoesThroughTheConsentOnceOneIsSet) {
    std::vector<AnsiString> asked;
    {
        CDoc fresh;
        fresh.step = 1e-5;
        SetAttachedDllConsent([&asked](const CDoc* d, const CCmp& b) {
            asked.push_back(CElemDll::LibraryKey(d, b));
            return false;
        });
        auto* block = static_cast<CElemDll*>(fresh.cmps->AddCmp("X_DLL"));
        block->name = "X1";
        for (int i = 0; i < 6; i++)
            block->nodes[static_cast<std::size_t>(i)] = i + 1;
        block->m_dll = kGood;
        block->m_main = "Calc";
        EXPECT_FALSE(fresh.calc->sim_start() && RunTo(*fresh.calc, 1e-4));
        EXPECT_EQ(fresh.calc->GetError(), "X1 : " + kGood + " : the user refused to run the DLL\n");
    }
    ASSERT_EQ(asked.size(), 1u);
    // The key of a named file is the path that FindLibrary resolves it to. The name is a full path
    // here, so doc gives the same result as the document that is already gone.
    EXPECT_EQ(asked[0], CElemDll::FindLibrary(&doc, kGood));
    SetAttachedDllConsent([](const CDoc*, const CCmp&) { return true; });
    Source(1.0);
    CElemDll* a = AddBlock(kGood, "Calc");
    Probe(2);
    ASSERT_TRUE(Run(1e-4)) << calc.GetError();
    EXPECT_DOUBLE_EQ(Var(a, "y1"), 2.0);
    calc.sim_stop();
}

TEST_F(DllBlock, LibraryKeyTellsTheLoadedCodeApart) {
    CElemDll* a = AddBlock("", "Calc", "", "X1");
    CElemDll* b = AddBlock("", "Calc", "", "X2");
    const std::string hex = Hex(ReadBytes(kGood));
    a->attachment = hex;
    b->attachment = hex;
    EXPECT_NE(CElemDll::LibraryKey(&doc, *a), "");
    // The key of an attachment depends on its bytes and not on the block that carries it, so equal
    // copies share one key and other bytes give another.
    EXPECT_EQ(CElemDll::LibraryKey(&doc, *a), CElemDll::LibraryKey(&doc, *b));
    b->attachment = Hex(ReadBytes(kFaulty));
    EXPECT_NE(CElemDll::LibraryKey(&doc, *a), CElemDll::LibraryKey(&doc, *b));
    b->attachment.clear();
    EXPECT_EQ(CElemDll::LibraryKey(&doc, *b), ""); // no file named
    b->m_dll = Path("missing.so");
    EXPECT_EQ(CElemDll::LibraryKey(&doc, *b), ""); // found nowhere
    b->m_dll = kGood;
    EXPECT_EQ(CElemDll::LibraryKey(&doc, *b), CElemDll::FindLibrary(&doc, kGood));
    const CCmp* r = AddCmp<CTestR>(*doc.cmps, "R1", 1, 0, 1.0);
    EXPECT_EQ(CElemDll::LibraryKey(&doc, *r), "");
}

TEST_F(DllBlock, ContinuedInitialisationKeepsTheLoadedLibrary) {
    GoodCounters counters;
    const double inits = counters(kInits), exits = counters(kExits);
    CElemDll* block = AddBlock(kGood, "Calc", "Init");
    block->m_exit = "Exit";
    block->owner = doc.cmps.get();
    ASSERT_TRUE(block->CalcFunc(&calc, CALC_INIT, 0.0)) << calc.GetError();
    const std::size_t size = block->Data().size();
    EXPECT_EQ(size, 6u + CElemDll::kGuardSlots);
    // A run_model equal to model makes the next CALC_INIT a continuation: Init is not called a
    // second time, and the data array keeps its size of six pin slots plus the guard.
    block->run_model = block->model;
    ASSERT_TRUE(block->CalcFunc(&calc, CALC_INIT, 0.0));
    EXPECT_EQ(counters(kInits), inits + 1);
    EXPECT_EQ(block->Data().size(), size);
    // A new run releases the library first: exit, then init again.
    block->run_model = 0;
    ASSERT_TRUE(block->CalcFunc(&calc, CALC_INIT, 0.0));
    EXPECT_EQ(counters(kExits), exits + 1);
    EXPECT_EQ(counters(kInits), inits + 2);
    ASSERT_TRUE(block->CalcFunc(&calc, CALC_CLEAR, 0.0));
    EXPECT_EQ(counters(kExits), exits + 2);
    EXPECT_TRUE(block->Data().empty());
}

TEST_F(DllBlock, ICTextAssignsVariablesBeforeInit) {
    GoodCounters counters;
    CElemDll* block = AddBlock(kGood, "Calc", "Init");
    block->m_ic = "y1=9, k=2";
    // k has to be a variable of the block, or the IC text would fail in the way q does below.
    block->custom->var_names = "k";
    Probe(2);
    ASSERT_TRUE(Run(1e-5)) << calc.GetError();
    EXPECT_EQ(counters(kSeenAtInit), 9.0);
    EXPECT_EQ(block->SaveIC(false), "IC");
    block->m_ic = "q=1";
    // The first run is ended and the error text emptied, so that the message of the second start
    // stands alone.
    calc.sim_stop();
    doc.calc->ClearError();
    EXPECT_FALSE(Run(1e-5));
    EXPECT_EQ(calc.GetError(), "X1 : Variable 'q' not found\n");
}

TEST_F(DllBlock, AttributesRoundTrip) {
    CElemDll* block = AddBlock("lib & co.dll", "Calc", "Init");
    block->m_pause = "P";
    block->m_exit = "E";
    block->m_ic = "k=1";
    CXMLNode out("Cmp");
    ASSERT_TRUE(block->SerializeCmp(&out, false, true));
    const std::string xml = OneLine(out);
    // A round trip alone would not notice a renamed attribute, since writing and reading would
    // change together; this check pins the name that stored documents use.
    EXPECT_NE(xml.find("dll_code=\"Calc\""), std::string::npos) << xml;
    const auto in = ParseTree(xml);
    auto copy = std::make_unique<CElemDll>(&CElemDll::m_elemtype[0]);
    ASSERT_TRUE(copy->SerializeCmp(in.get(), false, true));
    EXPECT_EQ(copy->m_dll, "lib & co.dll");
    EXPECT_EQ(copy->m_init, "Init");
    EXPECT_EQ(copy->m_main, "Calc");
    EXPECT_EQ(copy->m_pause, "P");
    EXPECT_EQ(copy->m_exit, "E");
    EXPECT_EQ(copy->m_ic, "k=1");
}

} // namespace

} // namespace elem_dll_test
