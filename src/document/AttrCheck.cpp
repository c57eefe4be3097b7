/*
 * Parses a stored text in full by the rules of its kind and adds an error to the node when it does
 * not pass; absent attributes and nodes being written are passed over.
 */
#include "document/AttrCheck.h"

#include "values/XMLNode.h"

#include <charconv>
#include <cstdint>

bool IsWholeAttributeValue(std::string_view text, AttrKind kind) {
    if (text.empty()) return true;
    switch (kind) {
    case AttrKind::Int: {
        // std::from_chars takes no leading plus, so it is removed here. The second test refuses
        // "+-7", whose rest "-7" would otherwise pass.
        if (text.front() == '+') {
            text.remove_prefix(1);
            if (text.empty() || text.front() == '-') return false;
        }
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // "12x" stops before the x and "3000000000" is out of range, so both fail.
        return error == std::errc() && end == text.data() + text.size();
    }
    case AttrKind::Double:
        return CXMLNode::IsWholeDouble(text);
    case AttrKind::Bool:
        return text == "true" || text == "false";
    }
    return false;
}

void AddNodeError(CXMLNode* node, const AnsiString& message) {
    if (node) node->AddError(message);
}

void CheckAttributes(CXMLNode* node, std::initializer_list<AttrSpec> specs) {
    if (!node || node->write) return;
    for (const AttrSpec& spec : specs) {
        if (!node->AttributeExists(spec.name)) continue;
        if (!IsWholeAttributeValue(node->GetAttribute(spec.name, ""), spec.kind))
            node->AddWrongValueError(spec.name);
    }
}
