// A document whose component values are not numbers as the program writes
// them opens with the values read as before, and says so.

#include "document/Cmps.h"
#include "document/Doc.h"
#include "models/ElemC.h"
#include "models/ElemR.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>
#include <string>

namespace component_attribute_test {

namespace {

struct Opened {
    CDoc doc;
    std::string errors;
    CElemR* r = nullptr;
    CElemC* c = nullptr;
};

void Open(const std::string& text, Opened& out) {
    CXMLNode root;
    ASSERT_EQ(root.ExecuteNode(text, 0), int(text.size())) << text;
    root.write = false;
    ASSERT_TRUE(out.doc.SerializeDoc(&root, false, false));
    out.errors = root.GetNodeError();
    for (int i = 0; i < out.doc.cmps->Count(); ++i) {
        if (!out.r) out.r = dynamic_cast<CElemR*>(out.doc.cmps->GetAt(i));
        if (!out.c) out.c = dynamic_cast<CElemC*>(out.doc.cmps->GetAt(i));
    }
}

TEST(ComponentAttributes, EngineeringFormIsReadAsBeforeAndReported) {
    Opened o;
    Open(
        R"(<Doc><Cir><Cmps>)"
        R"(<Cmp type="R_R" id="1" name="R1" view="0" node0="1" node1="0" model="R" r="1k" />)"
        R"(<Cmp type="C_C" id="2x" name="C1" view="0" node0="0" node1="1" model="C" c="1e-6" ic="3V" />)"
        R"(</Cmps></Cir></Doc>)",
        o);
    ASSERT_NE(o.r, nullptr);
    ASSERT_NE(o.c, nullptr);
    EXPECT_EQ(o.r->m_r.value, 1.0); // the leading number, as the reader always took it
    EXPECT_EQ(o.c->m_c.value, 1e-6);
    EXPECT_EQ(o.c->m_ic.value, 3.0);
    EXPECT_EQ(o.c->id, 2);
    // The common part of C1 is read before its values.
    EXPECT_EQ(o.errors, "Wrong value of attribute r: 1k\n"
                        "Wrong value of attribute id: 2x\n"
                        "Wrong value of attribute ic: 3V");
}

TEST(ComponentAttributes, StoredFormsOpenWithoutReport) {
    Opened o;
    Open(R"(<Doc><Cir><Cmps>)"
         R"(<Cmp type="R_R" id="1" name="R1" descr="" view="0" node0="1" node1="0" model="R")"
         R"( r_str="%3d2*1k" r="2e+3" r_format="int" r_bit="16" />)"
         R"(<Cmp type="C_C" id="2" name="C1" descr="" view="0" node0="0" node1="1" model="C")"
         R"( c="470e-9" ic="-inf" />)"
         R"(</Cmps></Cir></Doc>)",
         o);
    ASSERT_NE(o.r, nullptr);
    ASSERT_NE(o.c, nullptr);
    EXPECT_EQ(o.errors, "");
    EXPECT_EQ(o.r->m_r.value, 2000.0);
    EXPECT_EQ(o.r->m_r.text, "=2*1k");
    EXPECT_EQ(o.c->m_c.value, 470e-9);
}

} // namespace

} // namespace component_attribute_test
