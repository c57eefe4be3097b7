// The steps a user takes with a large drawn schematic, timed at 10^3, 10^4 and 10^5
// components against the goal that the window answers within 2 s: open (the file read), place
// one resistor, draw one wire from it, save (the schematic check before it included), close, and
// open the same document stored without its junction dots (the file read and every dot added). The
// drawn schematic is an RC ladder: one cell (a resistor, the wire on to the next cell's resistor, a
// wire from its middle down to a capacitor, a ground at the capacitor) is drawn on a sheet with the
// sheet's own mouse and key handlers, as a user draws it, and saved as the program saves it; the
// document of n components repeats that cell n / 2 times, 100 cells to a row, each with its own
// names and ids, and is stored with its junction dots as the program writes them, and once more
// without them, so that opening adds them. Every step goes through the document and sheet
// operations that the schematic window calls (no window is shown: its drawing is not timed).
// Run one size with --benchmark_filter=UserSteps/100000/.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Curs.h"
#include "gui/schematic/Pct.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Sheet.h"
#include "platform/gui/Canvas.h"
#include "values/XMLNode.h"

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kGoalSeconds = 2.0;
constexpr int kCellsPerRow = 100;
constexpr int kRowPitch = 20; // grid units between the rows of cells

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_user_steps";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The sheet seen at 32 pixels per grid unit over an image, with the view centred where the
// user works; the mouse and keys go to the sheet's handlers.
class SheetHand {
public:
    explicit SheetHand(CSheet* sheet) : sheet_(sheet) { Look({20, 15}); }

    // The view scrolled so that the grid point lies in the middle of the image.
    void Look(TPoint centre) {
        origin_ = {centre.x - 20, centre.y - 15};
        CVC* vc = sheet_->VC();
        vc->m_size = 32;
        vc->m_centerX = centre.x;
        vc->m_centerY = centre.y;
        vc->UpdateVC({0, 0, 1280, 960});
    }
    TPoint Px(TPoint g) const { return {32 * (g.x - origin_.x), 32 * (g.y - origin_.y)}; }

    void Mouse(TPoint from, const std::vector<TPoint>& path) {
        kx9::CCanvas canvas(image_);
        sheet_->OnLButtonDown(&canvas, Px(from));
        for (TPoint p : path)
            sheet_->OnMouseMove(&canvas, Px(p));
        sheet_->OnLButtonUp(&canvas, Px(path.empty() ? from : path.back()), false);
    }
    void Mode(int mode) {
        kx9::CCanvas canvas(image_);
        sheet_->SetSheetCursMode(true, &canvas, {0, 0}, mode);
    }
    // A wire drawn with the wire tool from a along path; back in select mode, nothing selected.
    void Wire(TPoint a, const std::vector<TPoint>& path) {
        Mode(CCurs::kWireMode);
        Mouse(a, path);
        Mode(CCurs::kSelectMode);
        UnselectAll();
    }
    // The component chosen in the palette, moved to g and put down with a double click.
    void Place(const char* code, TPoint g) {
        sheet_->Curs()->SetElem(code);
        Mouse(g, {});
        kx9::CCanvas canvas(image_);
        sheet_->OnDblClick(&canvas, Px(g));
        sheet_->UnselectAll(&canvas);
    }
    // A ground at the cursor, the cursor put on p pointing in direction dir.
    void Ground(TPoint p, int dir) {
        sheet_->Curs()->m_pos = p;
        sheet_->Curs()->m_dir = dir;
        kx9::CCanvas canvas(image_);
        sheet_->Key(&canvas, 'G');
        sheet_->UnselectAll(&canvas);
    }
    void UnselectAll() {
        kx9::CCanvas canvas(image_);
        sheet_->UnselectAll(&canvas);
    }

private:
    CSheet* sheet_;
    TPoint origin_{};
    QImage image_{1280, 960, QImage::Format_RGB32};
};

// The pins of the newest component's picture, from the left.
std::vector<TPoint> PinsOfLast(CSheet* sheet, const AnsiString& name) {
    std::vector<TPoint> pins;
    for (const auto& p : sheet->Pcts()->m_pcts)
        if (p->GetPctType() == PCT_ELEMENT && p->m_cmp && p->m_cmp->name == name)
            for (int k = 0; k < p->GetPctPinCount(); ++k)
                pins.push_back(p->GetPctPinPoint(k));
    std::sort(pins.begin(), pins.end(),
              [](TPoint a, TPoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    return pins;
}

void Copy(CXMLNode& from, CXMLNode& to) {
    for (int i = 0; i < from.AttributeCount(); ++i) {
        AnsiString name, value;
        from.GetAttribute(i, name, value);
        to.CreateAttribute(name, value);
    }
    if (!from.GetData().empty()) to.CreateData(from.GetData());
    for (int i = 0; i < from.ChildCount(); ++i) {
        CXMLNode* child = from.GetNode(i);
        Copy(*child, *to.CreateNode(child->name));
    }
}

// The drawn cell: its components and pictures as the program writes them, and its width.
struct SCell {
    CXMLNode cmps{"Cmps"};
    CXMLNode pcts{"Pcts"};
    int width = 0;
};

SCell DrawCell() {
    CGuiDoc doc;
    CSheet* sheet = doc.GetSheet(0);
    SheetHand hand(sheet);
    hand.Place("R_R", {4, 4});
    const std::vector<TPoint> r = PinsOfLast(sheet, "R1");
    const TPoint a = r.front();
    const TPoint b = r.back();
    SCell cell;
    cell.width = (b.x - a.x) + 12;
    // On to where the next cell's resistor has its first pin.
    hand.Wire(b, {{a.x + cell.width, a.y}});
    const TPoint middle{b.x + 2, b.y};
    hand.Place("C_C", {middle.x + 3, middle.y + 6});
    const std::vector<TPoint> c = PinsOfLast(sheet, "C1");
    hand.Wire(middle, {{middle.x, c.front().y}, c.front()});
    hand.Ground(c.back(), 1);
    // The check that every save makes first gives the cell its junction dot.
    doc.DoDotsVerifyNodes(0, true);

    cell.cmps.write = true;
    doc.m_doc->cmps->SerializeCmps(&cell.cmps);
    CXMLNode node("Sheet");
    node.write = true;
    sheet->SerializeSheet(&node);
    if (CXMLNode* pcts = node.GetNode("Pcts", 0)) Copy(*pcts, cell.pcts);
    return cell;
}

// The cell's element copied with its attributes, points moved by `by`, the ids of the cell's
// components given as ids, the names numbered with number.
void CopyMoved(CXMLNode& from, CXMLNode& to, TPoint by, const std::map<int, int>& ids, int number) {
    for (int i = 0; i < from.AttributeCount(); ++i) {
        AnsiString name, value;
        from.GetAttribute(i, name, value);
        if (name == "p" || name == "p0" || name == "p1") {
            TPoint p{};
            from.GetAttributePoint(name, p);
            to.CreateAttributePoint(name, {p.x + by.x, p.y + by.y});
        } else if (name == "id" && ids.count(from.GetAttributeInt("id", 0))) {
            to.CreateAttributeInt(name, ids.at(from.GetAttributeInt("id", 0)));
        } else if (name == "name" && to.name == "Cmp") {
            to.CreateAttribute(name, value.substr(0, 1) + std::to_string(number));
        } else {
            to.CreateAttribute(name, value);
        }
    }
    for (int i = 0; i < from.ChildCount(); ++i) {
        CXMLNode* child = from.GetNode(i);
        Copy(*child, *to.CreateNode(child->name));
    }
}

// A document of the cell repeated until it holds n components, written to path with its
// junction dots as the program saves it, or without them.
bool WriteLadder(SCell& cell, int n, const std::string& path, bool dots) {
    CGuiDoc doc;
    CXMLNode root("KX9");
    root.write = true;
    doc.SaveDocNode(&root);
    CXMLNode* body = root.GetNode("Doc", 0);
    CXMLNode* cir = body ? body->GetNode("Cir", 0) : nullptr;
    CXMLNode* cmps = cir ? cir->GetNode("Cmps", 0) : nullptr;
    CXMLNode* sheets = cir ? cir->GetNode("Sheets", 0) : nullptr;
    CXMLNode* sheet = sheets ? sheets->GetNode("Sheet", 0) : nullptr;
    CXMLNode* pcts = sheet ? sheet->GetNode("Pcts", 0) : nullptr;
    if (!cmps || !pcts) return false;
    const int per_cell = cell.cmps.ChildCount();
    const int cells = n / per_cell;
    for (int k = 0; k < cells; ++k) {
        const TPoint by{(k % kCellsPerRow) * cell.width, (k / kCellsPerRow) * kRowPitch};
        std::map<int, int> ids;
        for (int j = 0; j < per_cell; ++j)
            ids[cell.cmps.GetNode(j)->GetAttributeInt("id", 0)] = k * per_cell + j + 1;
        for (int j = 0; j < per_cell; ++j)
            CopyMoved(*cell.cmps.GetNode(j), *cmps->CreateNode("Cmp"), by, ids, k + 1);
        for (int j = 0; j < cell.pcts.ChildCount(); ++j) {
            CXMLNode* pct = cell.pcts.GetNode(j);
            if (!dots && pct->GetAttribute("type", "") == "dot") continue;
            CopyMoved(*pct, *pcts->CreateNode("Pct"), by, ids, k + 1);
        }
    }
    return root.WriteToFile(path);
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::string Verdict(const char* step, double seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %.3g s %s", step, seconds,
                  seconds <= kGoalSeconds ? "ok" : "OVER 2 s");
    return text;
}

// Each step's time as soon as it is known: a step that never ends still leaves the others.
void Tell(int n, const char* step, double seconds) {
    std::fprintf(stderr, "%d components: %s\n", n, Verdict(step, seconds).c_str());
}

void BM_UserSteps(benchmark::State& state) {
    App();
    const int n = int(state.range(0));
    static SCell cell = DrawCell();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kx9_user_steps_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string stored = (folder / "Ladder.kx9").string();
    const std::string bare = (folder / "LadderWithoutDots.kx9").string();
    const std::string saved = (folder / "Saved.kx9").string();
    if (!WriteLadder(cell, n, stored, true) || !WriteLadder(cell, n, bare, false)) {
        state.SkipWithError("the ladder could not be written");
        return;
    }
    double open = 0, place = 0, wire = 0, save = 0, close = 0, openBare = 0;
    int components = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        auto doc = std::make_unique<CGuiDoc>();
        const bool opened = doc->OpenGuiDoc(stored);
        open = Seconds(t);
        if (!opened) {
            state.SkipWithError("the ladder did not open");
            break;
        }
        Tell(n, "open", open);
        components = doc->m_doc->cmps->Count();

        // Below the last row, scrolled into view, as the user places a part there.
        CSheet* sheet = doc->GetSheet(0);
        SheetHand hand(sheet);
        const TPoint spot{4, (n / 2 / kCellsPerRow + 1) * kRowPitch + 4};
        hand.Look(spot);
        t = std::chrono::steady_clock::now();
        hand.Place("R_R", spot);
        place = Seconds(t);
        if (doc->m_doc->cmps->Count() != components + 1) {
            state.SkipWithError("no component was placed");
            break;
        }
        Tell(n, "place", place);

        // A wire drawn from the new resistor's right pin to the right.
        const TPoint from = PinsOfLast(sheet, doc->m_doc->cmps->GetAt(components)->name).back();
        t = std::chrono::steady_clock::now();
        hand.Wire(from, {{from.x + 4, from.y}});
        wire = Seconds(t);
        Tell(n, "draw one wire", wire);

        t = std::chrono::steady_clock::now();
        const bool written = doc->SaveGuiDoc(saved);
        save = Seconds(t);
        if (!written) {
            state.SkipWithError("the document was not saved");
            break;
        }
        Tell(n, "save", save);

        t = std::chrono::steady_clock::now();
        if (doc->GuiDocMainCloseQuery()) doc.reset();
        close = Seconds(t);
        Tell(n, "close", close);

        // The same ladder stored without its dots: opening adds every one.
        t = std::chrono::steady_clock::now();
        auto again = std::make_unique<CGuiDoc>();
        const bool reopened = again->OpenGuiDoc(bare);
        openBare = Seconds(t);
        if (!reopened || again->m_doc->cmps->Count() != components) {
            state.SkipWithError("the ladder without dots did not open");
            break;
        }
        Tell(n, "open without dots", openBare);
        if (again->GuiDocMainCloseQuery()) again.reset();
        state.SetIterationTime(open + place + wire + save + close + openBare);
    }
    std::filesystem::remove_all(folder);
    state.counters["components"] = components;
    state.counters["open_s"] = open;
    state.counters["place_s"] = place;
    state.counters["wire_s"] = wire;
    state.counters["save_s"] = save;
    state.counters["close_s"] = close;
    state.counters["open_without_dots_s"] = openBare;
    state.SetLabel(Verdict("open", open) + ", " + Verdict("place", place) + ", " +
                   Verdict("draw one wire", wire) + ", " + Verdict("save", save) + ", " +
                   Verdict("close", close) + ", " + Verdict("open without dots", openBare));
}

} // namespace

BENCHMARK(BM_UserSteps)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
