// The shipped examples as a new user first sees them: every name and value readable, clear of
// the symbols, the wires and the other texts, and the whole drawing inside the view the file
// stores, as the program draws them.
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "platform/gui/Canvas.h"
#include "support/gui/ExampleDocs.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace example_layout_test {
namespace {

const std::string kExamples =
    std::filesystem::path(KX9_TEST_DATA_DIR "/../../../../examples/").lexically_normal().string();

std::string Text(const TRect& r) {
    std::ostringstream s;
    s << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    return s.str();
}

bool Overlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class ExampleLayout : public ::testing::TestWithParam<kx9test::SExample> {
protected:
    CGuiDoc doc;
    CSheet* sheet = nullptr;
    QImage image{kx9test::kExampleView.right, kx9test::kExampleView.bottom, QImage::Format_RGB32};

    void SetUp() override {
        ASSERT_TRUE(doc.OpenGuiDoc(kExamples + GetParam().file)) << doc.m_error;
        sheet = doc.GetSheet(0);
        ASSERT_NE(sheet, nullptr);
        // The view as stored, over the window the examples are laid out for.
        sheet->VC()->UpdateVC(kx9test::kExampleView);
    }
    // The sheet drawn with the display mode's texts, or without any.
    void Draw(int displayMode) {
        doc.m_displayMode = displayMode;
        image.fill(qRgb(0, 0, 0));
        kx9::CCanvas canvas(image);
        sheet->DrawSheet(&canvas, -1, true);
    }
    std::string Name(int i) const {
        const CPct* p = sheet->Pcts()->GetAt(i);
        return p->m_cmp ? p->m_cmp->name : "picture " + std::to_string(i);
    }
};

// A text's box holds no stroke of the drawing without texts: no symbol, wire, pin or dot lies
// under a name or value; and no two texts share a pixel.
TEST_P(ExampleLayout, NoTextLiesOverASymbolAWireOrAnotherText) {
    Draw(0);
    const QImage bare = image.copy();
    Draw(2);
    std::vector<std::pair<TRect, std::string>> texts;
    for (int i = 0; i < sheet->Pcts()->GetSize(); ++i)
        for (int k = 0; k < 2; ++k) {
            const TRect t = sheet->Pcts()->GetAt(i)->m_textRect[k];
            if (t.left == t.right) continue;
            texts.emplace_back(t, Name(i) + (k ? "'s value" : "'s name"));
        }
    ASSERT_GT(texts.size(), 3u);
    for (const auto& [t, name] : texts) {
        int covered = 0;
        for (int y = std::max(0, t.top); y < std::min(bare.height(), t.bottom); ++y)
            for (int x = std::max(0, t.left); x < std::min(bare.width(), t.right); ++x)
                covered += bare.pixel(x, y) != qRgb(0, 0, 0);
        EXPECT_EQ(covered, 0) << name << " at " << Text(t) << " lies over the drawing";
    }
    for (std::size_t a = 0; a < texts.size(); ++a)
        for (std::size_t b = a + 1; b < texts.size(); ++b)
            EXPECT_FALSE(Overlap(texts[a].first, texts[b].first))
                << texts[a].second << " " << Text(texts[a].first) << " overlaps " << texts[b].second
                << " " << Text(texts[b].first);
}

// The stored view shows the whole drawing, texts included, with the drawing's middle in the
// middle of the window.
TEST_P(ExampleLayout, TheStoredViewHoldsTheWholeDrawing) {
    Draw(2);
    const CVC* vc = sheet->VC();
    TRect all{};
    bool first = true;
    for (int i = 0; i < sheet->Pcts()->GetSize(); ++i) {
        CPct* p = sheet->Pcts()->GetAt(i);
        TRect r = p->GetPctSizeRect(nullptr);
        const TPoint a = vc->GridToScreen({r.left, r.top}),
                     b = vc->GridToScreen({r.right, r.bottom});
        TRect box{a.x, a.y, b.x, b.y};
        for (const TRect& t : p->m_textRect)
            if (t.left != t.right)
                box = {std::min(box.left, t.left), std::min(box.top, t.top),
                       std::max(box.right, t.right), std::max(box.bottom, t.bottom)};
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= image.width() &&
                    box.bottom <= image.height())
            << Name(i) << " at " << Text(box) << " outside the view";
        all = first ? box
                    : TRect{std::min(all.left, box.left), std::min(all.top, box.top),
                            std::max(all.right, box.right), std::max(all.bottom, box.bottom)};
        first = false;
    }
    // Centred within two grid units.
    const int slack = 2 * vc->m_size;
    EXPECT_LE(std::abs((all.left + all.right) - image.width()), slack) << Text(all);
    EXPECT_LE(std::abs((all.top + all.bottom) - image.height()), slack) << Text(all);
}

// Two parts placed three grid units apart, the second with a long value: the labels that the
// program lays out for new parts keep clear of the neighbour's symbol and labels.
struct SPair {
    const char* name;
    TPoint first;
    int firstDir;
    const char* second;
    TPoint at;
    int dir;
};

class NewPartsLabels : public ::testing::TestWithParam<SPair> {};

TEST_P(NewPartsLabels, KeepClearOfTheNeighbour) {
    const SPair& c = GetParam();
    kx9test::ExampleSheet s;
    s.Place("R_R", "R1", c.first, c.firstDir, {{"r", "1e3"}});
    if (c.second == std::string_view("C_C"))
        s.Place("C_C", "C1", c.at, c.dir, {{"c", "100e-6"}});
    else
        s.Place("R_R", "R2", c.at, c.dir, {{"r", "100e-6"}});
    s.FitView();
    for (const auto& [i, k] : s.TextConflicts())
        ADD_FAILURE() << "picture " << i << (k ? " value" : " name") << " is not clear"
                      << Text(s.doc->GetSheet(0)->Pcts()->GetAt(i)->m_textRect[k]);
}

// Directions: 0 from pin 1 to pin 0 rightwards, 1 downwards, 2 leftwards, 3 upwards.
INSTANTIATE_TEST_SUITE_P(
    ThreeGridApart, NewPartsLabels,
    ::testing::Values(SPair{"CapacitorRightOfALyingResistor", {8, 2}, 0, "C_C", {13, 2}, 1},
                      SPair{"CapacitorLeftOfAStandingResistor", {8, 2}, 1, "C_C", {5, 2}, 1},
                      SPair{"CapacitorRightOfAStandingResistor", {8, 2}, 1, "C_C", {11, 2}, 1},
                      SPair{"ResistorAfterALyingResistor", {8, 2}, 0, "R_R", {13, 2}, 0},
                      SPair{"ResistorUnderALyingResistor", {8, 2}, 0, "R_R", {8, 5}, 0},
                      SPair{"StandingResistorRightOfAStandingOne", {8, 2}, 1, "R_R", {11, 2}, 1},
                      SPair{"TurnedCapacitorLeftOfAResistor", {8, 2}, 3, "C_C", {5, 2}, 3}),
    [](const ::testing::TestParamInfo<SPair>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Gallery, ExampleLayout, ::testing::ValuesIn(kx9test::Examples()),
                         [](const ::testing::TestParamInfo<kx9test::SExample>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
} // namespace example_layout_test
