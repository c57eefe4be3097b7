#include "document/AttrCheck.h"

#include "platform/DecimalText.h"
#include "values/XMLNode.h"

#include <charconv>
#include <cstdint>

namespace {

// A decimal number as the document writer prints it: sign, digits with a point, exponent;
// or exactly "inf" or "-inf". No blanks around it.
bool IsDecimalNumber(std::string_view text) {
    if (text == "inf" || text == "-inf") return true;
    if (text.empty()) return false;
    const char c = text.front();
    if (!(c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))) return false;
    return kx9::DecimalPrefixLength(text) == text.size();
}

} // namespace

bool IsWholeAttributeValue(std::string_view text, AttrKind kind) {
    if (text.empty()) return true;
    switch (kind) {
    case AttrKind::Int: {
        if (text.front() == '+') {
            text.remove_prefix(1);
            if (text.empty() || text.front() == '-') return false;
        }
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    }
    case AttrKind::Double: {
        // Older documents append a comment in brackets to some numbers.
        return IsDecimalNumber(text.substr(0, text.find('(')));
    }
    case AttrKind::Bool:
        return text == "true" || text == "false";
    }
    return false;
}

void AddNodeError(CXMLNode* node, const AnsiString& message) {
    if (!node || message.empty()) return;
    if (!node->error.empty()) node->error += '\n';
    node->error += message;
}

void CheckAttributes(CXMLNode* node, std::initializer_list<AttrSpec> specs) {
    if (!node || node->write) return;
    for (const AttrSpec& spec : specs) {
        if (!node->AttributeExists(spec.name)) continue;
        const AnsiString value = node->GetAttribute(spec.name, "");
        if (!IsWholeAttributeValue(value, spec.kind))
            AddNodeError(node, AnsiString("Wrong value of attribute ") + spec.name + ": " + value);
    }
}
