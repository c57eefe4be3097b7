// The graph windows' cursors: kept with the window settings in the document file, placed by
// the mouse in the cursors mode, drawn over the plot, and the measurements between them in the
// window's cursor panel.

#include "document/Doc.h"
#include "document/Trace.h"
#include "document/Traces.h"
#include "document/Tran.h"
#include "gui/analysis/WinSettings.h"
#include "gui/document/GuiDoc.h"
#include "support/TempFolder.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <memory>

namespace graph_cursors_test {
namespace {

class CursorFiles : public kx9test::TempFolderTest {};

TEST_F(CursorFiles, TheCursorsOfBothWindowsTravelInTheDocumentFile) {
    {
        CGuiDoc doc;
        doc.m_tranSettings->cursors = true;
        doc.m_doc->tran->traces->left_cursor = 1e-3;
        doc.m_doc->tran->traces->right_cursor = 3.25e-3;
        doc.m_doc->freq->traces->left_cursor = 10.0;
        doc.m_doc->freq->traces->right_cursor = 12.5e3;
        ASSERT_TRUE(doc.SaveGuiDoc(Path("c.kx9")));
        // A document whose cursors were never used is written as before.
        CGuiDoc plain;
        ASSERT_TRUE(plain.SaveGuiDoc(Path("plain.kx9")));
    }
    EXPECT_EQ(ReadBytes(Path("plain.kx9")).find("Cursors"), std::string::npos);
    const std::string text = ReadBytes(Path("c.kx9"));
    EXPECT_NE(text.find("<Cursors shown=\"true\" left=\"1e-3\" right=\"3.25e-3\""),
              std::string::npos)
        << text;
    CGuiDoc back;
    ASSERT_TRUE(back.OpenGuiDoc(Path("c.kx9")));
    EXPECT_TRUE(back.m_tranSettings->cursors);
    EXPECT_FALSE(back.m_freqSettings->cursors);
    EXPECT_EQ(back.m_doc->tran->traces->left_cursor, 1e-3);
    EXPECT_EQ(back.m_doc->tran->traces->right_cursor, 3.25e-3);
    EXPECT_EQ(back.m_doc->freq->traces->left_cursor, 10.0);
    EXPECT_EQ(back.m_doc->freq->traces->right_cursor, 12.5e3);
}

TEST(CursorSettings, AnOlderWindowElementShowsNoCursorsAndKeepsTheListsPlaces) {
    CTraces traces;
    traces.left_cursor = 2.0;
    traces.right_cursor = 5.0;
    CWinSettings ws(1);
    ws.cursors = true;
    CXMLNode node;
    ASSERT_GT(node.ExecuteNode("<Window><Win visible=\"false\" /><Attributes numbers=\"true\" />"
                               "<Legend x=\"0.9\" y=\"0.1\" /></Window>",
                               0),
              0);
    node.write = false;
    ASSERT_TRUE(ws.SerializeWinSettings(&node, &traces));
    EXPECT_FALSE(ws.cursors);
    EXPECT_EQ(traces.left_cursor, 2.0);
    EXPECT_EQ(traces.right_cursor, 5.0);

    // A place that is no number keeps the list's.
    CXMLNode bad;
    ASSERT_GT(bad.ExecuteNode("<Window><Cursors shown=\"true\" left=\"inf\" right=\"7\" />"
                              "</Window>",
                              0),
              0);
    bad.write = false;
    ASSERT_TRUE(ws.SerializeWinSettings(&bad, &traces));
    EXPECT_TRUE(ws.cursors);
    EXPECT_EQ(traces.left_cursor, 2.0);
    EXPECT_EQ(traces.right_cursor, 7.0);
}

} // namespace
} // namespace graph_cursors_test
