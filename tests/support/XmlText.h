#pragma once
// The one-line text of a tree, and a tree parsed from such a text in read
// direction like a file just read.

#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kx9test {

inline std::string OneLine(const CXMLNode& node) {
    AnsiString text;
    node.WriteToString(text);
    return text;
}

inline std::unique_ptr<CXMLNode> ParseTree(const std::string& text) {
    auto node = std::make_unique<CXMLNode>();
    EXPECT_EQ(node->ExecuteNode(text, 0), int(text.size())) << text;
    node->write = false;
    return node;
}

} // namespace kx9test
