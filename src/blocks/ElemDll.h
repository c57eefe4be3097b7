#pragma once
// The DLL block: a custom symbol whose outputs the functions of a user's shared object compute.
// The block hands the library the time and one array of doubles (inputs, outputs, variables,
// then guard slots the library must leave alone) and takes outputs and variables back after
// each call.
//
// The plug-in contract: the library may export, under the names of the parameters (looked up
// as written and with "_" in front),
//   int init(double t, double* data);   once per run, after the IC text ran
//   int main(double t, double* data);   at every evaluation (continuous or on clock edges)
//   void pause(void);                   each time the run pauses
//   void exit(void);                    before the library is unloaded
// with C linkage. A non-zero result stops the run with its code.
//
// A library attached to the document is native code from a file: it is written to a private
// folder of this process and run only when the consent callback agrees. A library the block
// names by its file goes through the same callback when one is set.

#include "blocks/CodeBlock.h"
#include "models/ElemBase.h"

#include <functional>
#include <vector>

class CDoc;

// Asked on the analysis thread before a library attached to a document is written out and
// loaded, and before a named library file is loaded: true when the user agreed to run it. The
// application asks the user on its own thread before the run starts and answers these calls
// from that answer (see CElemDll::LibraryKey).
using AttachedDllConsent = std::function<bool(const CDoc* doc, const CCmp& block)>;
// Set by the application (an empty function removes it). Without one, attached libraries are
// refused and named library files load unasked (the command line names its files itself).
void SetAttachedDllConsent(AttachedDllConsent consent);

class CElemDll : public CCodeBlock {
public:
    static const SElemType m_elemtype[1];
    static const SElemModel m_models_dll[];
    static CParam m_param_dll[];
    static constexpr TRect body_custom{1, 0, 2, 2};
    static const SPicture pict_dll[];
    // Slots after the data that must keep kGuard.
    static constexpr int kGuardSlots = 100;
    static const std::uint64_t kGuard;

    using InitMainFunc = int (*)(double, double*);
    using VoidFunc = void (*)();

    AnsiString m_dll;   // "DLL": the library's file name
    AnsiString m_main;  // "Main"
    AnsiString m_init;  // "Init"
    AnsiString m_pause; // "Pause"
    AnsiString m_exit;  // "Exit"
    std::int32_t m_variables = 0;

    explicit CElemDll(const SElemType* type);
    ~CElemDll() override;

    void CreateCustom() override;
    bool SerializeCmp(CXMLNode* node, bool params_only, bool with_ic) override;
    CParam* GetParams() override;
    AnsiString GetPinName(std::int32_t pin) const override;
    bool CalcFunc(CCalc* calc, std::int32_t op, double t) override;
    bool CalculateY(CCalc* calc, double t) override;

    // The loader's last error text.
    AnsiString GetFileErrorText() const;
    // The file of the library a stored name denotes: an absolute name as it is, a relative one
    // beside the document and then in its library folders (never from the working folder); a
    // ".dll" name also with ".so", a name without extension with ".so". Empty when not found.
    static AnsiString FindLibrary(const CDoc* doc, const AnsiString& name);
    // What a run of the block would load, for remembering a consent: the attachment's size and
    // hash, or the named file as FindLibrary finds it. Empty when the component is no DLL
    // block or its named file is found nowhere (the run then fails before loading anything).
    static AnsiString LibraryKey(const CDoc* doc, const CCmp& block);
    // Whether the file is a shared object of another machine class than this program.
    static bool IsForeignObject(const AnsiString& file);

    // The temporary file of an attached library; empty when there is none.
    const AnsiString& TempFile() const { return m_temp_file; }
    const std::vector<double>& Data() const { return m_data; }

protected:
    bool OutputValue(int i, double& value) const override;
    AnsiString OutputName(int i) const override;
    int StateFirst() const override { return m_inputs; } // outputs and variables

private:
    bool Init(CCalc* calc, double t);
    void BuildVariables();
    bool LoadLibrary(CCalc* calc);
    bool WriteTempFile(CCalc* calc);
    // Calls the library's exit function and unloads it, frees the data, removes the temporary.
    void Release();
    // One call of init or main with the variables copied in and out, the guard checked.
    bool CallData(CCalc* calc, InitMainFunc f, const AnsiString& name, double t, bool init);
    static void CallQuietly(VoidFunc f);

    void* m_handle = nullptr;
    InitMainFunc m_init_func = nullptr;
    InitMainFunc m_main_func = nullptr;
    VoidFunc m_exit_func = nullptr;
    VoidFunc m_pause_func = nullptr;
    AnsiString m_temp_file;
    std::vector<double> m_data;
};
