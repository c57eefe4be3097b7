#pragma once
// The subcircuit object that every component embeds: used while the component's model is
// SubCir, it names the document that stands for the component, the inner net label of each
// pin, and the commands and initial conditions applied to the inner circuit.

#include "platform/Text.h"

#include <cstdint>
#include <vector>

class CCmp;
class CParam;
class CXMLNode;

class CSubCir {
public:
    CCmp* m_owner = nullptr;            // the embedding component; not owned
    AnsiString m_file;                  // XML "file"; parameter "File"
    std::vector<AnsiString> m_labels;   // inner label of each pin; XML "label1"...
    AnsiString m_cmd;                   // XML "cmd"; parameter "Cmd"
    AnsiString m_ic;                    // XML "ic"; parameter "IC"
    // File, Pin1 ... PinN, Cmd, IC and the end row, pointing straight at the fields.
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
    // Releases what a run loaded.
    void ClearSubCir();
    // The parameter table (File, Pin1 ... PinN, Cmd, IC), or null before CreateSubCir.
    CParam* GetParams();
};
