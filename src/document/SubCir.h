#pragma once
// The subcircuit object that every component embeds: used while the component's model is
// SubCir, it names the document that stands for the component, the inner net label of each
// pin, and the commands and initial conditions applied to the inner circuit.

#include "platform/Text.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCalc;
class CCmp;
class CCmps;
class CDoc;
class CParam;
class CXMLNode;

class CSubCir {
public:
    // How deep subcircuits may nest below a document. Each level loads the next while the run
    // initialises its components, so a subcircuit that includes itself, directly or through
    // others, would otherwise load without end.
    static constexpr int kMaxDepth = 16;

    CCmp* m_owner = nullptr; // the embedding component; not owned
    // The pins are named by the owner's custom symbol, which fills m_labels: the parameter
    // table then has no Pin rows. Set by the owner's constructor.
    bool m_symbol_pins = false;
    std::unique_ptr<CCmps> m_cmps;    // the inner components while loaded
    AnsiString m_file;                // XML "file"; parameter "File"
    std::vector<AnsiString> m_labels; // inner label of each pin; XML "label1"...
    AnsiString m_cmd;                 // XML "cmd"; parameter "Cmd"
    AnsiString m_ic;                  // XML "ic"; parameter "IC"
    // File, Pin1 ... PinN (none with m_symbol_pins), Cmd, IC and the end row, pointing straight at
    // the fields.
    std::vector<CParam> m_params;
    std::vector<AnsiString> m_pin_names; // "Pin1" ...: the names of the pin rows
    std::int32_t m_pin_count = -1;
    AnsiString m_loaded_file;
    std::vector<std::int32_t> m_saved_nodes;

    explicit CSubCir(CCmp* owner = nullptr);
    CSubCir(const CSubCir&) = delete;
    CSubCir& operator=(const CSubCir&) = delete;
    virtual ~CSubCir();

    // Sizes the object for n pins; a new pin count starts with empty label names.
    void CreateSubCir(std::int32_t n);
    // Reads or writes the "SubCir" child of the component element node.
    bool SerializeSubCir(CXMLNode* node);
    // Reads the subcircuit document (the owner's attachment, else the file m_file) into m_cmps;
    // false with the message reported against the owner.
    bool LoadSubCir(CCalc* calc);
    // The same read for doc outside a run: false with the message in error. The caller
    // releases the list with ClearSubCir.
    bool ReadSubCir(CDoc* doc, AnsiString& error);
    // Reads the owner's attachment into m_cmps for a lookup or a command outside a run, without
    // messages; the caller releases it with ClearSubCir.
    bool LoadAttachment(CDoc* doc);
    // Prepares the subcircuit for a run: loads it (or keeps the list of a run set up again),
    // applies the initial conditions and commands, adds the inner components to the run and
    // queues the joins of the pins' nets with the inner labels.
    bool InitSubCir(CCalc* calc);
    // m_ic rebuilt from the inner components' present states.
    AnsiString SaveSubCirIC();
    // Releases what a run or a temporary load loaded.
    void ClearSubCir();
    // The "Cmps" element below "Doc" and "Cir" of a document tree; null when the path is
    // missing.
    static CXMLNode* DocCmpsNode(CXMLNode& root);
    // The parameter table (File, Pin1 ... PinN, Cmd, IC), or null before CreateSubCir.
    CParam* GetParams();

private:
    // The fields of m_ic given to the inner components; unknown names and refused values are
    // skipped, a field for an inner subcircuit is passed on to its own m_ic.
    void ApplyInitialConditions(CDoc* doc);
    // Makes m_cmps from the tree's "Doc"/"Cir"/"Cmps" element for doc; the message of
    // the failure, or null.
    const char* ReadInnerList(CXMLNode& root, CDoc* doc);
    // The fields of m_cmd carried out on the inner list; false at the first that fails.
    bool ApplyCommands(CCalc* calc);
    // Queues the join of each pin's net with the net of its inner label.
    bool JoinPins(CCalc* calc);
};
