#pragma once
// Checks of typed attributes read from a document: a stored value that its typed reader would
// take only in part, or not at all, is reported in the element's error text, so that a damaged
// document still opens with what can be read and nothing is dropped without a word.

#include "platform/Text.h"

#include <initializer_list>
#include <string_view>

class CXMLNode;

enum class AttrKind { Int, Double, Bool };

struct AttrSpec {
    const char* name;
    AttrKind kind;
};

// Whether text is a whole value of that kind as the typed readers take it; the empty text (the
// reader's default) counts as whole.
bool IsWholeAttributeValue(std::string_view text, AttrKind kind);

// Appends message to the node's error text, one line each.
void AddNodeError(CXMLNode* node, const AnsiString& message);

// In read direction, "Wrong value of attribute " + name + ": " + the stored text for every
// named attribute that is present and not a whole value of its kind. Nothing in write direction.
void CheckAttributes(CXMLNode* node, std::initializer_list<AttrSpec> specs);
