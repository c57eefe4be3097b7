#include "values/XMLNode.h"

#include <gtest/gtest.h>

namespace {

TEST(XMLNode, OneLineRoundTrip) {
    CXMLNode root("A");
    root.CreateAttributeInt("x", 1);
    root.CreateNode("B");
    AnsiString text;
    root.WriteToString(text);
    EXPECT_EQ(text, "<A x=\"1\"><B /></A>");
    CXMLNode back;
    EXPECT_EQ(back.ExecuteNode(text, 0), int(text.size()));
    EXPECT_FALSE(back.write);
    EXPECT_EQ(back.name, "A");
    EXPECT_EQ(back.GetAttributeInt("x", 0), 1);
    ASSERT_NE(back.GetNode("B", 0), nullptr);
}

} // namespace
