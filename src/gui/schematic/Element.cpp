#include "gui/schematic/Element.h"

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/CustomElemType.h"
#include "document/ElemSet.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "platform/StringList.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Types whose pins come from a custom symbol: custom function, stored-document block, C-code
// block, DLL block, logical function and bus.
bool HasCustomPinNames(std::int32_t type_id) {
    switch (type_id) {
    case 26:
    case 89:
    case 90:
    case 91:
    case 104:
    case 105:
        return true;
    default:
        return false;
    }
}

constexpr std::int32_t kStoredDocumentBlock = 89;

struct SPinLabel {
    TPoint offset;
    int dir;
    int align;
};

// Beside the pin stub outside the body, by the pin's direction.
SPinLabel OutsidePinLabel(int d) {
    switch (d) {
    case 0:
        return {{0, 6}, 0, -4};
    case 1:
        return {{6, 0}, 3, -2};
    case 2:
        return {{0, 6}, 0, -2};
    case 3:
        return {{6, 0}, 3, -4};
    default:
        return {{6, 6}, 0, -2}; // a pin without grid direction: below right of it
    }
}

// Inside the body, 30 units in from the pin.
SPinLabel InsidePinLabel(int d) {
    switch (d) {
    case 0:
        return {{30, 0}, 0, -2};
    case 1:
        return {{0, 30}, 3, -4};
    case 2:
        return {{-30, 0}, 0, -4};
    case 3:
        return {{0, -30}, 3, -2};
    default:
        return {{0, 0}, 0, -3}; // centred on a pin without grid direction
    }
}

std::vector<AnsiString> CommaItems(const AnsiString& text) {
    std::vector<AnsiString> items;
    if (text.empty()) return items;
    kx9::StringList list;
    list.SetCommaText(text);
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list[i]);
    return items;
}

// Room kept around the connection dot at a pin: the junction dot's radius and the pin
// handles' half size, picture units.
constexpr int kPinDotClearance = 6;
// Gap left between a moved text and what it moved away from, picture units.
constexpr int kLabelGap = 2;
// How far a stroke's or a disc's pixels reach beyond its geometry (the pen, the last pixel of
// an outline).
constexpr int kStrokeReach = 2;
// How far, in grid units, the neighbours whose symbols and labels a label keeps clear of lie.
constexpr int kNeighbourReach = 4;

// What a label keeps clear of, in picture units from the picture's point on the sheet: a dot
// (a pin's connection dot, a polarity mark) or the box of a stroke of the symbol.
struct SKeepClear {
    TRect box;
    bool round;
};

TPoint SumOf(TPoint a, TPoint b) {
    return {a.x + b.x, a.y + b.y};
}

TPoint Times(TPoint a, int k) {
    return {a.x * k, a.y * k};
}

TRect ShiftedRect(const TRect& r, TPoint d) {
    return {r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y};
}

TPoint CentreOf(const TRect& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool TextsOverlap(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Covers(const TRect& r, const SKeepClear& k) {
    if (!k.round) return TextsOverlap(r, k.box);
    const TPoint c = CentreOf(k.box);
    const int radius = (k.box.right - k.box.left) / 2;
    const int dx = std::clamp(c.x, r.left, r.right) - c.x;
    const int dy = std::clamp(c.y, r.top, r.bottom) - c.y;
    return dx * dx + dy * dy < radius * radius;
}

// The grid direction nearest to d (y on a tie, down for none).
TPoint AxisOf(TPoint d) {
    if (std::abs(d.x) > std::abs(d.y)) return {d.x > 0 ? 1 : -1, 0};
    return {0, d.y < 0 ? -1 : 1};
}

// How far r has to move along the axis a to leave the box b behind.
int DepthAlong(const TRect& r, const TRect& b, TPoint a) {
    if (a.x > 0) return b.right - r.left;
    if (a.x < 0) return r.right - b.left;
    if (a.y > 0) return b.bottom - r.top;
    return r.bottom - b.top;
}

} // namespace

bool CElement::SetCursElement(const AnsiString& typeCode, TPoint p, int dir, int view) {
    m_pos = p;
    m_dir = dir;
    m_view = view;
    m_type = ElemSet.GetElemType(typeCode);
    if (!m_type) return false;
    const int d = ((dir % 4) + 4) % 4;
    m_textPos[0] = m_type->label_points[d].name;
    m_textPos[1] = m_type->label_points[d].value;
    return true;
}

void CElement::SetCmp(CCmp* cmp) {
    m_cmp = cmp;
    m_id = cmp ? cmp->id : 0;
    if (!cmp) return;
    m_type = cmp->type;
    const int d = ((m_dir % 4) + 4) % 4;
    m_textPos[0] = m_type->label_points[d].name;
    m_textPos[1] = m_type->label_points[d].value;
    m_textAuto[0] = m_textAuto[1] = true;
}

int CElement::GetViewCount() const {
    if (!m_type || !m_type->views) return 0;
    int n = 0;
    while (m_type->views[n].pins)
        ++n;
    return n;
}

int CElement::GetCurrentView() const {
    return m_cmp ? m_cmp->view : m_view;
}

const SElemView* CElement::GetView() const {
    const int n = GetViewCount();
    if (n == 0) return nullptr;
    const int v = GetCurrentView();
    return &m_type->views[v >= 0 && v < n ? v : 0];
}

int CElement::GetPctPinCount() const {
    return m_type ? m_type->pins : 0;
}

TPoint CElement::GetPctPinPoint(int i) const {
    const SElemView* view = GetView();
    if (!view || i < 0 || i >= GetPctPinCount()) return {};
    const TPoint d = Dir(view->pins[i].position, m_dir, m_mir);
    return {m_pos.x + d.x, m_pos.y + d.y};
}

int CElement::GetPctPinDir(int i) const {
    const SElemView* view = GetView();
    if (!view || i < 0 || i >= GetPctPinCount()) return 0;
    int d = view->pins[i].direction;
    if (d < 0) return d;
    if (m_mir && (d == 1 || d == 3)) d = 4 - d;
    return (d + m_dir) % 4;
}

void CElement::BodyPoints(TPoint& b0, TPoint& b1) const {
    const TRect body = m_type && m_type->body ? *m_type->body : TRect{};
    b0 = {body.left, body.top};
    b1 = {body.right, body.bottom};
}

TRect CElement::GetBody() const {
    TPoint b0, b1;
    BodyPoints(b0, b1);
    const TPoint a = Dir(b0, m_dir, m_mir), b = Dir(b1, m_dir, m_mir);
    return NormalRect({m_pos.x + a.x, m_pos.y + a.y}, {m_pos.x + b.x, m_pos.y + b.y});
}

bool CElement::IsBody(TPoint pt) const {
    const TRect r = GetBody();
    return pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom;
}

TPoint CElement::GetBodyCenter(bool twice) const {
    TPoint b0, b1;
    BodyPoints(b0, b1);
    if (twice) {
        const TPoint a = Dir(b0, m_dir, m_mir), b = Dir(b1, m_dir, m_mir);
        return {2 * m_pos.x + a.x + b.x, 2 * m_pos.y + a.y + b.y};
    }
    const TPoint c = Dir({(b0.x + b1.x) / 2, (b0.y + b1.y) / 2}, m_dir, m_mir);
    return {m_pos.x + c.x, m_pos.y + c.y};
}

bool CElement::IsLine(TPoint pt) const {
    for (int i = 0; i < GetPctPinCount(); ++i)
        if (GetPctPinPoint(i) == pt) return true;
    return false;
}

bool CElement::IsLinePct(TPoint grid, TPoint pict) const {
    if (IsBody(grid)) return true;
    if (!GetView()) return false;
    for (int i = 0; i < GetPctPinCount(); ++i) {
        if (GetPctPinPoint(i) != grid) continue;
        const int d = GetPctPinDir(i);
        if (d < 0) continue;
        const TPoint s = Dir({12, 0}, d, false), e = Dir({16, 0}, d, false);
        const TPoint a{32 * grid.x + s.x, 32 * grid.y + s.y};
        if (InWidenedBox(pict, a, {a.x + e.x, a.y + e.y}, 6)) return true;
    }
    return false;
}

TRect CElement::GetPctSizeRect(CVC* vc) const {
    TRect r = GetBody();
    AddTextRects(vc, r);
    return r;
}

bool CElement::SerializePct(CXMLNode* node, CCmps* cmps, bool undo) {
    if (!node) return false;
    if (node->write) node->CreateAttribute("type", "cmp");
    SerializeUndoId(node, undo);
    if (!SerializeCmpPct(node, cmps, false)) return false;
    if (!node->write) m_type = m_cmp->type;
    return true;
}

bool CElement::StepView(int step, bool& wrapped) {
    wrapped = false;
    const int n = GetViewCount();
    if (n == 0) return false;
    if (m_cmp) {
        wrapped = m_cmp->PlusMinusView(step);
        m_type = m_cmp->type;
        return true;
    }
    m_view += step;
    if (m_view < 0) {
        m_view = n - 1;
        wrapped = true;
    } else if (m_view >= n) {
        m_view = 0;
        wrapped = true;
    }
    return true;
}

bool CElement::PlusMinusView(int step) {
    if (step == 0) return GetViewCount() > 1;
    bool wrapped = false;
    return StepView(step, wrapped);
}

void CElement::PlusMinus(int step) {
    if (step == 0 || GetViewCount() == 0) return;
    bool wrapped = false;
    StepView(step, wrapped);
    if (!wrapped) return;
    switch (m_type ? m_type->orientation_rule : 0) {
    case 1:
        Mirror((m_dir + 1) % 2);
        break;
    case -1:
        Mirror(m_dir % 2);
        break;
    case 2: {
        // The eight orientations of a 45-degree symbol, in turn.
        struct SStep {
            int dir;
            bool mir;
            int dx, dy;
        };
        static constexpr SStep next[4][2] = {
            {{1, true, 1, -1}, {3, false, 1, 1}},
            {{2, true, 1, 1}, {0, false, -1, 1}},
            {{3, true, -1, 1}, {1, false, -1, -1}},
            {{0, true, -1, -1}, {2, false, 1, -1}},
        };
        const SStep& s = next[((m_dir % 4) + 4) % 4][m_mir ? 1 : 0];
        m_dir = s.dir;
        m_mir = s.mir;
        m_pos.x += s.dx;
        m_pos.y += s.dy;
        break;
    }
    default:
        break;
    }
}

std::vector<CElement::SPinName> CElement::GetPinNames() const {
    std::vector<SPinName> names;
    if (!m_cmp || m_cursor) return names;
    const int pins = GetPctPinCount();
    if (m_cmp->model == MODEL_SUBCIR && m_cmp->type_id != kStoredDocumentBlock) {
        for (int i = 0; i < pins; ++i) {
            SPinLabel label = OutsidePinLabel(GetPctPinDir(i));
            AnsiString name = m_cmp->GetPinName(i);
            if (name.empty()) {
                name = "(" + std::to_string(i + 1) + ")";
                label.dir = 0;
                label.align = -3;
            }
            names.push_back({name, GetPctPinPoint(i), label.offset, label.dir, label.align, 75});
        }
    }
    if (HasCustomPinNames(m_cmp->type_id) && m_cmp->custom) {
        std::vector<AnsiString> entries = CommaItems(m_cmp->custom->in_names);
        for (AnsiString& out : CommaItems(m_cmp->custom->out_names))
            entries.push_back(std::move(out));
        int count = std::min<int>(pins, int(entries.size()));
        if (m_cmp->custom->bottom != 0 && count == pins) --count;
        for (int i = 0; i < count; ++i) {
            AnsiString name = entries[i];
            if (const std::size_t eq = name.find('='); eq != AnsiString::npos)
                name = kx9::Trim(name.substr(0, eq));
            const SPinLabel label = InsidePinLabel(GetPctPinDir(i));
            names.push_back({name, GetPctPinPoint(i), label.offset, label.dir, label.align, 100});
        }
    }
    return names;
}

void CElement::DrawPinNames(kx9::CCanvas* canvas, CVC* vc, TColor c) {
    const kx9::CFont& font = Preferences.CirFont;
    for (const SPinName& n : GetPinNames())
        vc->TextDraw(canvas, &font, n.pin, 0, false, n.offset, n.dir, n.text, c, n.percent, true,
                     n.align);
}

void CElement::DrawPct(CGuiDoc* doc, kx9::CCanvas* canvas, CVC* vc, bool show) {
    if (!canvas || !vc || !m_type) return;
    if (vc->OutsideGridRect(GetPctSizeRect(nullptr), 2)) {
        ClearTextRects();
        return;
    }
    TColor c = GetColor(m_elemColor, show);
    TColor stream_text = c;
    if (m_cursor) {
        c = Preferences.CirBckColor ^ Preferences.CirCursColor;
        stream_text = show ? Preferences.CirCursColor : Preferences.CirBckColor;
    }
    vc->PictDraw(canvas, m_pos, m_dir, m_mir, m_type->picture, c, m_width, stream_text);
    if (const SElemView* view = GetView()) {
        const bool on = m_cmp && m_cmp->GetCmpPicts() != 0 && view->picture_on;
        vc->PictDraw(canvas, m_pos, m_dir, m_mir, on ? view->picture_on : view->picture, c, m_width,
                     stream_text);
    }
    if (m_cursor) {
        const TPoint a = vc->GridToScreen(m_pos);
        const int q = vc->m_size / 4;
        canvas->SetPenColor(c);
        canvas->MoveTo(a.x, a.y - q);
        canvas->LineTo(a.x + q, a.y);
        canvas->LineTo(a.x, a.y + q);
        canvas->LineTo(a.x - q, a.y);
        canvas->LineTo(a.x, a.y - q);
    }
    if (vc->m_size < 8) {
        ClearTextRects();
        return;
    }
    if (!m_cmp) return;
    if (const SElemModel* model = m_cmp->GetModel(); model && model->overlay)
        vc->PictDraw(canvas, m_pos, m_dir, m_mir, model->overlay, c, m_width, stream_text);
    DrawPinNames(canvas, vc, c);
    PlaceDefaultLabels(doc, canvas, vc);
    DrawLabels(doc, canvas, vc, show, false);
}

// The boxes of the strokes and discs of the symbol, in picture units from origin (grid).
void CElement::ForShapeBoxes(const std::function<void(TRect, bool)>& take, TPoint origin) const {
    const TPoint shift{kPctUnits * (m_pos.x - origin.x), kPctUnits * (m_pos.y - origin.y)};
    auto shapes = [&](const std::int32_t* stream) {
        for (const SStreamShape& shape : StreamShapes(stream)) {
            const TRect box = NormalRect(Dir({shape.box.left, shape.box.top}, m_dir, m_mir),
                                         Dir({shape.box.right, shape.box.bottom}, m_dir, m_mir));
            take({shift.x + box.left - kStrokeReach, shift.y + box.top - kStrokeReach,
                  shift.x + box.right + kStrokeReach, shift.y + box.bottom + kStrokeReach},
                 shape.disc);
        }
    };
    if (!m_type) return;
    shapes(m_type->picture);
    if (const SElemView* view = GetView()) {
        shapes(view->picture);
        shapes(view->picture_on);
    }
    if (m_cmp)
        if (const SElemModel* model = m_cmp->GetModel()) shapes(model->overlay);
}

// The type's label points give where the name and value go for the orientation; a text that
// would lie over the other, over a pin's connection dot or over the symbol moves away, so that
// neither the text lengths nor the font make them overprint.
void CElement::PlaceDefaultLabels(CGuiDoc* doc, kx9::CCanvas* canvas, const CVC* vc) {
    if (!m_textAuto[0] && !m_textAuto[1]) return;
    const int d = ((m_dir % 4) + 4) % 4;
    // Measured one pixel to a picture unit, so that the place does not follow the zoom.
    CVC unit;
    unit.m_size = kPctUnits;
    TRect text[2];
    bool shown[2];
    for (int k = 0; k < 2; ++k) {
        if (m_textAuto[k])
            m_textPos[k] = k == 0 ? m_type->label_points[d].name : m_type->label_points[d].value;
        text[k] = unit.TextDraw(canvas, &Preferences.CirFont, {0, 0}, m_dir, m_mir, m_textPos[k],
                                m_textDir, LabelText(doc, k), 0, m_textSize, false, -1);
        shown[k] = text[k].left != text[k].right;
    }
    const bool moves[2] = {m_textAuto[0] && shown[0], m_textAuto[1] && shown[1]};
    if (!moves[0] && !moves[1]) return;

    std::vector<SKeepClear> keep;
    for (int i = 0; i < GetPctPinCount(); ++i) {
        const TPoint p = GetPctPinPoint(i);
        const TPoint c{kPctUnits * (p.x - m_pos.x), kPctUnits * (p.y - m_pos.y)};
        keep.push_back({{c.x - kPinDotClearance, c.y - kPinDotClearance, c.x + kPinDotClearance,
                         c.y + kPinDotClearance},
                        true});
    }
    ForShapeBoxes([&](TRect box, bool round) { keep.push_back({box, round}); }, m_pos);
    const TPoint twice = GetBodyCenter(true);
    const TPoint body{kPctUnits * twice.x / 2 - kPctUnits * m_pos.x,
                      kPctUnits * twice.y / 2 - kPctUnits * m_pos.y};
    // What the neighbours hold: their symbols and wires, and the labels of those drawn before
    // this one, which keep their places; these push a text away from themselves.
    std::vector<TRect> others;
    if (m_neighbours && vc && !m_cursor) {
        const TRect near = GetBody();
        const TPoint origin{kPctUnits * m_pos.x, kPctUnits * m_pos.y};
        auto own = [&](TRect r) {
            return TRect{r.left - origin.x, r.top - origin.y, r.right - origin.x,
                         r.bottom - origin.y};
        };
        bool before = true;
        for (int i = 0; i < m_neighbours->GetSize(); ++i) {
            const CPct* p = m_neighbours->GetAt(i);
            if (p == this) {
                before = false;
                continue;
            }
            if (p->m_cursor) continue;
            const TRect g = p->GetPctSizeRect(nullptr);
            // Only what lies within a few grid units can meet the labels.
            if (g.right < near.left - kNeighbourReach || g.left > near.right + kNeighbourReach ||
                g.bottom < near.top - kNeighbourReach || g.top > near.bottom + kNeighbourReach)
                continue;
            if (p->GetPctType() == PCT_ELEMENT) {
                static_cast<const CElement*>(p)->ForShapeBoxes(
                    [&](TRect box, bool) { others.push_back(box); }, m_pos);
            } else if (p->GetPctType() == PCT_WIRE || p->GetPctType() == PCT_GROUND)
                others.push_back(
                    own({kPctUnits * g.left - kStrokeReach, kPctUnits * g.top - kStrokeReach,
                         kPctUnits * g.right + kStrokeReach, kPctUnits * g.bottom + kStrokeReach}));
            if (!before) continue;
            for (const TRect& t : p->m_textRect) {
                if (t.left == t.right) continue;
                const TPoint a = vc->ScreenToPct({t.left, t.top});
                const TPoint b = vc->ScreenToPct({t.right, t.bottom});
                others.push_back(own(NormalRect(a, b)));
            }
        }
    }

    TPoint shift[2]{};
    auto move = [&](int k, TPoint by) {
        shift[k] = SumOf(shift[k], by);
        text[k] = ShiftedRect(text[k], by);
    };
    for (int round = 0; round < 8; ++round) {
        bool moved = false;
        if (shown[0] && shown[1] && TextsOverlap(text[0], text[1])) {
            // Apart along the line from the name to the value, each by half when both may move.
            TPoint from_name{CentreOf(text[1]).x - CentreOf(text[0]).x,
                             CentreOf(text[1]).y - CentreOf(text[0]).y};
            if (from_name.x == 0 && from_name.y == 0)
                from_name = {CentreOf(text[1]).x - body.x, CentreOf(text[1]).y - body.y};
            const TPoint a = AxisOf(from_name);
            const int depth = DepthAlong(text[1], text[0], a) + kLabelGap;
            const int name_part = moves[0] ? (moves[1] ? depth / 2 : depth) : 0;
            move(0, Times(a, -name_part));
            move(1, Times(a, depth - name_part));
            moved = true;
        }
        for (int k = 0; k < 2; ++k) {
            if (!moves[k]) continue;
            for (const TRect& o : others) {
                if (!TextsOverlap(text[k], o)) continue;
                // Away from the neighbour, past it.
                const TPoint a = AxisOf(
                    {CentreOf(text[k]).x - CentreOf(o).x, CentreOf(text[k]).y - CentreOf(o).y});
                move(k, Times(a, DepthAlong(text[k], o, a) + kLabelGap));
                moved = true;
            }
            for (const SKeepClear& c : keep) {
                if (!Covers(text[k], c)) continue;
                // Away from the body, past what it covered.
                const TPoint centre = CentreOf(text[k]);
                const TPoint a = AxisOf({centre.x - body.x, centre.y - body.y});
                move(k, Times(a, DepthAlong(text[k], c.box, a) + kLabelGap));
                moved = true;
            }
        }
        if (!moved) break;
    }
    // A text squeezed between its symbol and a neighbour goes to the nearest clear place, in
    // steps of a quarter grid unit.
    auto clear = [&](int k, const TRect& r) {
        if (shown[1 - k] && TextsOverlap(r, text[1 - k])) return false;
        for (const SKeepClear& c : keep)
            if (Covers(r, c)) return false;
        for (const TRect& o : others)
            if (TextsOverlap(r, o)) return false;
        return true;
    };
    for (int k = 0; k < 2; ++k) {
        if (!moves[k] || others.empty() || clear(k, text[k])) continue;
        bool placed = false;
        for (int step = 1; step <= 16 && !placed; ++step)
            for (const TPoint d : {TPoint{0, 1}, TPoint{0, -1}, TPoint{1, 0}, TPoint{-1, 0}}) {
                const TPoint by = Times(d, kPctUnits / 4 * step);
                if (!clear(k, ShiftedRect(text[k], by))) continue;
                move(k, by);
                placed = true;
                break;
            }
    }
    for (int k = 0; k < 2; ++k)
        if (moves[k])
            m_textPos[k] = OwnTextOffset(SumOf(Dir(m_textPos[k], m_dir, m_mir), shift[k]));
}
