#include "document/SubCir.h"

#include "platform/CLocale.h"
#include "values/Param.h"
#include "values/XMLNode.h"

CSubCir::CSubCir(CCmp* owner) : m_owner(owner) {}

CSubCir::~CSubCir() = default;

void CSubCir::CreateSubCir(std::int32_t n) {
    if (n == m_pin_count)
        return;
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
    m_params.emplace_back(CParam::kSubcircuitFile, "File", nullptr);
    m_params.back().value = &m_file;
    for (std::size_t i = 0; i < pins; ++i) {
        m_params.emplace_back(CParam::kText, m_pin_names[i].c_str(), nullptr);
        m_params.back().value = &m_labels[i];
    }
    m_params.emplace_back(CParam::kTextList, "Cmd", nullptr);
    m_params.back().value = &m_cmd;
    m_params.emplace_back(CParam::kTextList, "IC", nullptr);
    m_params.back().value = &m_ic;
    m_params.emplace_back();
}

bool CSubCir::SerializeSubCir(CXMLNode* node) {
    if (!node)
        return false;
    CXMLNode* child = node->Node("SubCir");
    if (!child)
        return false;
    m_file = child->AttributeSafe("file", m_file);
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i] = child->AttributeSafe(kx9::FormatC("label%d", static_cast<int>(i + 1)),
                                           m_labels[i]);
    m_cmd = child->AttributeSafe("cmd", m_cmd);
    m_ic = child->AttributeSafe("ic", m_ic);
    return true;
}

void CSubCir::ClearSubCir() {
    m_saved_nodes = {};
    m_loaded_file.clear();
}

CParam* CSubCir::GetParams() { return m_params.empty() ? nullptr : m_params.data(); }
