/*
 * Keeps a sheet's schematic objects in one ordered list and edits it: adding, cutting and merging
 * wires, selecting, following nets and stretching wires during a move. The list order is kind,
 * then y, then x of m_pos; insertion and merging lean on it, and moving a first end can break it
 * until ArrangePcts runs. Where a change is recorded, Undo gets an edit before the fields change,
 * a deletion before the object dies and an addition once the object exists. Bulk deletions empty
 * slots through Drop, and EraseDropped closes the gaps afterwards. CompressLines ties these steps
 * together to tidy a whole list.
 */
#include "gui/schematic/Pcts.h"

#include "gui/common/GuiFuncs.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Dot.h"
#include "gui/schematic/Element.h"
#include "gui/schematic/Ground.h"
#include "gui/schematic/LabelDot.h"
#include "gui/schematic/Sheet.h"
#include "gui/schematic/Wire.h"
#include "platform/Clock.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <list>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// Which wires of a list pass through each of some points, as CWire::IsLine says, found with one
// sort of the points and one bisection per wire instead of a scan of the list per point.
class CWiresThrough {
public:
    // The hits hold positions in pcts as it stands now, so an instance goes stale as soon as
    // objects are inserted, removed, reordered or reshaped. Only points passed in here can be
    // asked for with At.
    CWiresThrough(const std::vector<std::unique_ptr<CPct>>& pcts,
                  const std::vector<TPoint>& points) {
        // The default ordering compares line before along, so the points of one row or column form
        // one unbroken run in ascending order, which is what the bisection in add needs.
        struct SAlong {
            std::int32_t line, along;
            auto operator<=>(const SAlong&) const = default;
        };
        std::vector<SAlong> rows, columns;
        rows.reserve(points.size());
        columns.reserve(points.size());
        for (const TPoint p : points) {
            rows.push_back({p.y, p.x});
            columns.push_back({p.x, p.y});
        }
        // Duplicates go because symbols may share a pin point; a repeated point would report the
        // same wire twice.
        for (auto* v : {&rows, &columns}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        // Starts at the first point of the line not before from and walks to to, both ends
        // included. With points at x 2, 5 and 9 in row 4, a wire from 5 to 9 in that row hits 5
        // and 9.
        auto add = [this](const std::vector<SAlong>& lines, bool row, std::int32_t line,
                          std::int32_t from, std::int32_t to, int wire) {
            auto it = std::lower_bound(lines.begin(), lines.end(), SAlong{line, from});
            for (; it != lines.end() && it->line == line && it->along <= to; ++it)
                m_hits.emplace_back(
                    PointKey(row ? TPoint{it->along, line} : TPoint{line, it->along}), wire);
        };
        for (std::size_t i = 0; i < pcts.size(); ++i) {
            const CPct* p = pcts[i].get();
            if (p->GetPctType() != PCT_WIRE) continue;
            const auto* w = static_cast<const CWire*>(p);
            const TPoint a = w->m_pos, b = w->m_pos1;
            // A diagonal wire counts only at its two ends, so each end is looked up as a range of
            // length one.
            if (w->IsDiagonal()) {
                add(rows, true, a.y, a.x, a.x, int(i));
                add(rows, true, b.y, b.x, b.x, int(i));
            } else if (w->IsHorizontal()) {
                add(rows, true, a.y, std::min(a.x, b.x), std::max(a.x, b.x), int(i));
            } else {
                // The range is taken as it stands, so a vertical wire must have its smaller y in
                // m_pos; the horizontal case sorts its ends itself.
                add(columns, false, a.x, a.y, b.y, int(i));
            }
        }
        // Sorting by key and then by wire position lets At bisect for a point and return its wires
        // in ascending list order.
        std::sort(m_hits.begin(), m_hits.end());
    }

    // The wires through p, in list order.
    std::vector<int> At(TPoint p) const {
        // Bisecting for the pair of k and 0 lands on the point's first hit, since 0 is the
        // smallest wire position there can be. A point without wires gives an empty vector.
        const std::uint64_t k = PointKey(p);
        auto it =
            std::lower_bound(m_hits.begin(), m_hits.end(), std::pair<std::uint64_t, int>{k, 0});
        std::vector<int> wires;
        for (; it != m_hits.end() && it->first == k; ++it)
            wires.push_back(it->second);
        return wires;
    }

private:
    std::vector<std::pair<std::uint64_t, int>> m_hits; // sorted: the point's key, the wire
};

namespace {

CWire* AsWire(CPct* p) {
    // Accepts null, so loops over a list with slots emptied by Drop can pass each slot straight in
    // and skip the gaps.
    return p && p->GetPctType() == PCT_WIRE ? static_cast<CWire*>(p) : nullptr;
}

// What stands at one point, for the cut of the wires through it.
struct SAt {
    bool junction = false; // a dot, a label or a symbol's pin: every wire end here joins
    unsigned dirs = 0;     // the grid directions of the wire ends here

    void Add(const CPct& p, int k) {
        const PCT_TYPE t = p.GetPctType();
        const int d = p.GetPctPinDir(k);
        if (t == PCT_WIRE) {
            // One bit per direction, so two ends coming from the same side count once. The range
            // test keeps out a negative direction and a shift wider than the mask.
            if (d >= 0 && d < 32) dirs |= 1u << d;
        } else if (t != PCT_NONE) {
            junction = true;
        }
    }
    // Wire ends from the four grid directions and nothing else: two wires crossing, which
    // stay apart.
    bool IsCrossing() const { return !junction && dirs == 15; }
};

// The pin points of a list, in the order they first appear.
std::vector<TPoint> PinPoints(const std::vector<std::unique_ptr<CPct>>& pcts) {
    std::vector<TPoint> points;
    // Two pins per object is only a first guess at the size; objects with more pins make the
    // vector grow.
    points.reserve(2 * pcts.size());
    for (const auto& p : pcts)
        for (int k = 0; k < p->GetPctPinCount(); ++k)
            points.push_back(p->GetPctPinPoint(k));
    return points;
}

// How many pins of the list lie at each point; a change moves pins only to points that some
// pin of the list had.
class CPinCount {
public:
    // Starts from the pins present now. Afterwards the counts follow the wires only if the caller
    // brackets each change with Add(-1) and Add(+1).
    explicit CPinCount(const std::vector<std::unique_ptr<CPct>>& pcts)
        : m_groups(PinPoints(pcts)), m_at(m_groups.Count()) {
        for (std::size_t g = 0; g < m_groups.Count(); ++g)
            m_at[g] = int(m_groups.Places(g).size());
    }
    void Add(const CPct& p, int n) {
        // Reads the object's present pin points, so the subtraction has to come before the object
        // is changed and the addition after it.
        for (int k = 0; k < p.GetPctPinCount(); ++k)
            if (const std::size_t g = m_groups.Find(p.GetPctPinPoint(k)); g != CPointGroups::npos)
                m_at[g] += n;
    }
    int At(TPoint pt) const {
        const std::size_t g = m_groups.Find(pt);
        return g == CPointGroups::npos ? 0 : m_at[g];
    }

private:
    // Declared before m_at because members are initialised in declaration order and the size of
    // m_at comes from m_groups.Count().
    CPointGroups m_groups;
    std::vector<int> m_at;
};

// Counts pins and not objects: a wire of zero length standing on pt gives 2.
int PinsAt(const CPct& p, TPoint pt) {
    int n = 0;
    for (int k = 0; k < p.GetPctPinCount(); ++k)
        n += p.GetPctPinPoint(k) == pt;
    return n;
}

// The objects of one list by the points of their pins.
class CPinIndex {
public:
    // Stores list positions, so the index holds only while the list keeps its order and length. An
    // object with two pins at one point is entered there twice.
    explicit CPinIndex(const CPcts& list) {
        for (int i = 0; i < list.GetSize(); ++i) {
            const CPct* p = list.GetAt(i);
            for (int k = 0; k < p->GetPctPinCount(); ++k)
                m_at[PointKey(p->GetPctPinPoint(k))].push_back(i);
        }
    }
    const std::vector<int>* At(TPoint p) const {
        const auto it = m_at.find(PointKey(p));
        return it == m_at.end() ? nullptr : &it->second;
    }

private:
    // Keyed by PointKey; the positions under a point ascend because the list is read front to
    // back.
    std::unordered_map<std::uint64_t, std::vector<int>> m_at;
};

} // namespace

CPcts* GetSheetPcts(CSheet* sheet) {
    return sheet ? sheet->Pcts() : nullptr;
}

CPcts::CPcts(CGuiDoc* doc) : m_doc(doc) {}

CPcts::~CPcts() {
    ClearPcts();
    ClearLinePoints();
}

void CPcts::ClearPcts() {
    m_pcts.clear();
}

void CPcts::ClearLinePoints() {
    m_linePoints.clear();
    m_linePointCount = 0;
}

// Gives null for a position outside the list, so callers can pass on the -1 of a failed search
// unchecked.
CPct* CPcts::GetAt(int i) const {
    return i >= 0 && i < GetSize() ? m_pcts[i].get() : nullptr;
}

// Scans the list from the front and returns a position, which is good only until the list next
// changes; -1 means no object has that id.
int CPcts::GetUndoId(int undoId) const {
    for (int i = 0; i < GetSize(); ++i)
        if (m_pcts[i]->m_undoId == undoId) return i;
    return -1;
}

// Destroys the object without an undo record; an invalid position is ignored. Deletions that must
// be recorded go through Drop.
void CPcts::RemoveAt(int i) {
    if (i >= 0 && i < GetSize()) m_pcts.erase(m_pcts.begin() + i);
}

// Appends without sorting, recording or assigning an undo id. Whoever uses it has to restore the
// order, as SerializePcts does with one ArrangePcts after its loop.
int CPcts::AddPct(std::unique_ptr<CPct> pct) {
    if (!pct) return -1;
    m_pcts.push_back(std::move(pct));
    return GetSize() - 1;
}

// Clamps the position into the list and gives the object a fresh undo id, but records nothing: the
// caller sends "new_pct" afterwards. Objects from i onwards move up by one, so positions held
// elsewhere go stale while pointers to the objects stay good.
int CPcts::InsertAt(int i, std::unique_ptr<CPct> pct) {
    if (!pct) return -1;
    i = std::clamp(i, 0, GetSize());
    pct->m_undoId = NewUndoId();
    m_pcts.insert(m_pcts.begin() + i, std::move(pct));
    return i;
}

// Inserts before the first object that is not below the new one, so of two objects with equal keys
// the newer stands first. The object comes out selected. With startUndo false the record joins
// whatever undo step is already open. Null, as from a failed nothrow allocation, gives -1 and
// changes nothing.
int CPcts::AddOnePct(std::unique_ptr<CPct> pct, bool startUndo) {
    if (!pct) return -1;
    int k = 0;
    while (k < GetSize() && ComparePct(pct.get(), m_pcts[k].get()) > 0)
        ++k;
    pct->m_selected = true;
    // Keeps the address for the undo record, because pct is empty once it has been moved into the
    // list.
    CPct* added = pct.get();
    k = InsertAt(k, std::move(pct));
    if (startUndo) StartUndo();
    Undo("new_pct", added);
    return k;
}

void CPcts::InsertInListOrder(std::vector<std::unique_ptr<CPct>> added) {
    // Each goes where AddOnePct, called for them one after the other, puts it: before the
    // first object of the list that is not below it. That is where the running maximum of the
    // list first is not below it, found by bisection. Objects bound for one place come in key
    // order there, the later of two equal ones first.
    std::erase(added, nullptr);
    if (added.empty()) return;
    // The running maximum never falls, even where the list itself is out of order, so it can be
    // bisected. For keys 1, 5, 3, 7 it is 1, 5, 5, 7; a new 4 goes to position 1, just where a
    // scan from the front would stop.
    std::vector<const CPct*> top(m_pcts.size());
    for (std::size_t i = 0; i < m_pcts.size(); ++i)
        top[i] =
            i == 0 || ComparePct(m_pcts[i].get(), top[i - 1]) > 0 ? m_pcts[i].get() : top[i - 1];
    struct SPlace {
        std::size_t at, order;
    };
    std::vector<SPlace> places;
    for (std::size_t k = 0; k < added.size(); ++k) {
        const CPct* a = added[k].get();
        const auto at = std::partition_point(top.begin(), top.end(),
                                             [a](const CPct* t) { return ComparePct(a, t) > 0; });
        places.push_back({std::size_t(at - top.begin()), k});
    }
    std::sort(places.begin(), places.end(), [&added](const SPlace& a, const SPlace& b) {
        if (a.at != b.at) return a.at < b.at;
        const int c = ComparePct(added[a.order].get(), added[b.order].get());
        // Reversing equal keys mimics single insertion: adding A and then an equal B one by one
        // puts B in front of A.
        return c != 0 ? c < 0 : a.order > b.order;
    });
    std::vector<std::unique_ptr<CPct>> merged;
    merged.reserve(m_pcts.size() + added.size());
    std::size_t next = 0;
    // Places refer to the old list, so old objects are moved across up to each place before the
    // new one is put down. This costs one pass instead of shifting the tail for each insertion.
    for (const SPlace& p : places) {
        while (next < p.at)
            merged.push_back(std::move(m_pcts[next++]));
        merged.push_back(std::move(added[p.order]));
    }
    while (next < m_pcts.size())
        merged.push_back(std::move(m_pcts[next++]));
    m_pcts = std::move(merged);
}

// The second end of a wire is not part of the key. Changing m_pos1 therefore leaves the list in
// order, while changing m_pos may not, and two different wires from one start compare equal.
int CPcts::ComparePct(const CPct* a, const CPct* b) {
    const int ka = a->GetPctType(), kb = b->GetPctType();
    if (ka != kb) return ka < kb ? -1 : 1;
    if (a->m_pos.y != b->m_pos.y) return a->m_pos.y < b->m_pos.y ? -1 : 1;
    if (a->m_pos.x != b->m_pos.x) return a->m_pos.x < b->m_pos.x ? -1 : 1;
    return 0;
}

// Reads every slot, so gaps left by Drop must be closed with EraseDropped first.
void CPcts::ArrangePcts() {
    // The keys are read once, not at every comparison; the place breaks ties, which keeps
    // the order of equal keys.
    struct SKey {
        std::int32_t kind, y, x;
        std::uint32_t place;
        auto operator<=>(const SKey&) const = default;
    };
    std::vector<SKey> keys(m_pcts.size());
    bool sorted = true;
    for (std::size_t i = 0; i < m_pcts.size(); ++i) {
        const CPct* p = m_pcts[i].get();
        keys[i] = {p->GetPctType(), p->m_pos.y, p->m_pos.x, std::uint32_t(i)};
        // With the place as last key no two keys are equal, so a strict comparison of neighbours
        // is enough to recognise a list already in order, which is then left untouched.
        sorted = sorted && (i == 0 || keys[i - 1] < keys[i]);
    }
    if (sorted) return;
    std::sort(keys.begin(), keys.end());
    std::vector<std::unique_ptr<CPct>> arranged(m_pcts.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        arranged[i] = std::move(m_pcts[keys[i].place]);
    m_pcts = std::move(arranged);
}

// Returns null both for an unknown type and for a failed allocation, and callers treat the two
// alike.
std::unique_ptr<CPct> CPcts::NewPct(const AnsiString& type) {
    if (type == "wire") return std::unique_ptr<CPct>(new (std::nothrow) CWire());
    if (type == "dot") return std::unique_ptr<CPct>(new (std::nothrow) CDot());
    if (type == "gnd") return std::unique_ptr<CPct>(new (std::nothrow) CGround());
    if (type == "cmp") return std::unique_ptr<CPct>(new (std::nothrow) CElement());
    if (type == "label") return std::unique_ptr<CPct>(new (std::nothrow) CLabelDot());
    return nullptr;
}

// The node's write flag picks the direction. Reading adds to what the list already holds, skips
// children that are missing, unknown or fail to load, and still returns true; only a null node
// gives false.
bool CPcts::SerializePcts(CXMLNode* node, CCmps* cmps, bool undo) {
    if (!node) return false;
    if (node->write) {
        for (const auto& p : m_pcts) {
            CXMLNode* child = node->CreateNode("Pct");
            if (child) p->SerializePct(child, cmps, undo);
        }
        return true;
    }
    // Each picture looks its component up by id: a table of them keeps that linear.
    std::optional<CCmps::IdIndex> index;
    if (cmps) index.emplace(*cmps);
    for (int i = 0; i < node->ChildCount(); ++i) {
        CXMLNode* child = node->GetNode(i);
        if (!child) continue;
        child->write = false;
        std::unique_ptr<CPct> p = NewPct(child->GetAttribute("type", ""));
        // Reading passes true for undo whatever the caller gave; the parameter matters only for
        // writing.
        if (!p || !p->SerializePct(child, cmps, true)) continue;
        AddPct(std::move(p));
    }
    ArrangePcts();
    return true;
}

// With index at 0 or above only that object is drawn, and show says whether it is drawn or taken
// away; a position past the end draws nothing. A negative index draws the whole list and ignores
// show.
void CPcts::DrawPcts(kx9::CCanvas* canvas, CVC* vc, int index, bool show) {
    // A symbol lays out its labels among its neighbours while the sheet draws it.
    auto draw = [&](CPct* p, bool shown) {
        auto* e = p->GetPctType() == PCT_ELEMENT ? static_cast<CElement*>(p) : nullptr;
        if (e) e->m_neighbours = this;
        p->DrawPct(m_doc, canvas, vc, shown);
        // The pointer is valid only during the call and is cleared again so that the symbol does
        // not keep hold of a list it may outlive.
        if (e) e->m_neighbours = nullptr;
    };
    if (index >= 0) {
        if (CPct* p = GetAt(index)) draw(p, show);
        return;
    }
    // Two passes put the selected objects on top of the unselected ones.
    for (const bool selected : {false, true})
        for (const auto& p : m_pcts)
            if (p->m_selected == selected) draw(p.get(), true);
}

// pt matters only for an empty list, where the result is a rectangle of no size at that point.
// Otherwise the union starts from the first object, so that no made-up origin widens it.
TRect CPcts::GetMinMax(CVC* vc, TPoint pt) const {
    if (m_pcts.empty()) return {pt.x, pt.y, pt.x, pt.y};
    TRect r = m_pcts.front()->GetPctSizeRect(vc);
    for (const auto& p : m_pcts) {
        const TRect s = p->GetPctSizeRect(vc);
        r = {std::min(r.left, s.left), std::min(r.top, s.top), std::max(r.right, s.right),
             std::max(r.bottom, s.bottom)};
    }
    return r;
}

// PCT_NONE stands for any kind. The first hit in list order wins, so among overlapping objects the
// kind with the lower value is found first while the list is in order.
int CPcts::FindPct(PCT_TYPE kind, bool skipSelected,
                   const std::function<bool(const CPct*)>& hit) const {
    for (int i = 0; i < GetSize(); ++i) {
        const CPct* p = m_pcts[i].get();
        if (kind != PCT_NONE && p->GetPctType() != kind) continue;
        if (skipSelected && p->m_selected) continue;
        if (hit(p)) return i;
    }
    return -1;
}

int CPcts::GetBody(TPoint pt, PCT_TYPE kind, bool skipSelected) const {
    return FindPct(kind, skipSelected, [pt](const CPct* p) { return p->IsBody(pt); });
}

int CPcts::GetLineGrid(TPoint pt, PCT_TYPE kind, bool skipSelected) const {
    return FindPct(kind, skipSelected, [pt](const CPct* p) { return p->IsLine(pt); });
}

int CPcts::GetPctWithPoint(TPoint grid, TPoint pict) const {
    // Selected objects are tried first, so a click where several objects overlap stays with the
    // one already selected.
    for (const bool selected : {true, false})
        for (int i = 0; i < GetSize(); ++i)
            if (m_pcts[i]->m_selected == selected && m_pcts[i]->IsLinePct(grid, pict)) return i;
    return -1;
}

int CPcts::GetTextRect(TPoint screen, int* which, TRect* r, bool selectedOnly) const {
    for (int i = 0; i < GetSize(); ++i) {
        const CPct* p = m_pcts[i].get();
        if (selectedOnly && !p->m_selected) continue;
        for (int k = 0; k < 2; ++k) {
            const TRect& t = p->m_textRect[k];
            // A rectangle of all zeros means there is no text in that place; without this test a
            // point at the origin would hit it.
            if (t == TRect{} || !InsideClosed(t, screen)) continue;
            // The out parameters may be null, and they are written only on a hit.
            if (which) *which = k;
            if (r) *r = t;
            return i;
        }
    }
    return -1;
}

int CPcts::GetSelectedCount() const {
    return int(
        std::count_if(m_pcts.begin(), m_pcts.end(), [](const auto& p) { return p->m_selected; }));
}

int CPcts::GetSelected() const {
    int found = -1;
    for (int i = 0; i < GetSize(); ++i) {
        if (!m_pcts[i]->m_selected) continue;
        // A second selected object gives -1 just as none does, so callers get a position only when
        // the selection is unambiguous.
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

int CPcts::GetSelectedElemLabel() const {
    const int i = GetSelected();
    if (i < 0) return -1;
    const PCT_TYPE t = m_pcts[i]->GetPctType();
    return t == PCT_ELEMENT || t == PCT_LABEL ? i : -1;
}

// The kind is not tested: each object whose m_id equals id is counted.
int CPcts::CountLabels(int id) const {
    return int(
        std::count_if(m_pcts.begin(), m_pcts.end(), [id](const auto& p) { return p->m_id == id; }));
}

int CPcts::AddLine(TPoint a, TPoint b, bool startUndo) {
    // A wire without length is refused here; CreateRubberLines, which needs such wires, calls
    // AddOnePct directly.
    if (a == b) return -1;
    return AddOnePct(std::unique_ptr<CPct>(new (std::nothrow) CWire(a, b)), startUndo);
}

// Returns the existing dot or label if one already stands at the point, so repeated calls do not
// pile up dots. No undo step is started, so a new dot belongs to the step that is open.
int CPcts::AddDot(TPoint pt) {
    for (int i = 0; i < GetSize(); ++i) {
        const PCT_TYPE t = m_pcts[i]->GetPctType();
        if ((t == PCT_DOT || t == PCT_LABEL) && m_pcts[i]->m_pos == pt) return i;
    }
    return AddOnePct(std::unique_ptr<CPct>(new (std::nothrow) CDot(pt)), false);
}

int CPcts::AddGround(TPoint pt, int dir) {
    return AddOnePct(std::unique_ptr<CPct>(new (std::nothrow) CGround(pt, dir)), true);
}

int CPcts::AddElement(std::unique_ptr<CElement> element) {
    return AddOnePct(std::move(element), true);
}

int CPcts::AddLabelDot(CCmps* cmps, int id, TPoint pt) {
    return AddOnePct(std::unique_ptr<CPct>(new (std::nothrow) CLabelDot(cmps, id, pt)), true);
}

// Builds an index for this symbol's pins alone; InsertElements shares one index among many symbols
// instead.
bool CPcts::InsertElement(int i) {
    const CPct* e = GetAt(i);
    if (!e || e->GetPctType() != PCT_ELEMENT) return false;
    std::vector<TPoint> points;
    for (int k = 0; k < e->GetPctPinCount(); ++k)
        points.push_back(e->GetPctPinPoint(k));
    return InsertElement(i, CWiresThrough(m_pcts, points));
}

// through must have been built from the list as it is now and must cover the pins of this symbol.
// After a return of true the list has been rearranged, so both i and through are out of date.
bool CPcts::InsertElement(int i, const CWiresThrough& through) {
    CPct* e = GetAt(i);
    if (!e || e->GetPctType() != PCT_ELEMENT) return false;
    const int pins = e->GetPctPinCount();
    // Only the wires through a pin can change, each once, in list order; every cut inserts
    // a piece before the wire it cuts, so the later ones move up by one.
    std::vector<int> wires;
    for (int k = 0; k < pins; ++k)
        for (const int j : through.At(e->GetPctPinPoint(k)))
            wires.push_back(j);
    std::sort(wires.begin(), wires.end());
    wires.erase(std::unique(wires.begin(), wires.end()), wires.end());
    bool changed = false;
    int cuts = 0;
    for (const int listed : wires) {
        // Positions in wires date from before the first cut. With wires 3 and 7 and a cut at 3,
        // the second wire now stands at 8.
        const int j = listed + cuts;
        CWire* w = AsWire(m_pcts[std::size_t(j)].get());
        if (!w) continue;
        int count = 0;
        int on[2] = {-1, -1};
        // Counting stops at three. A wire through three or more pins matches neither case below
        // and stays whole.
        for (int k = 0; k < pins && count < 3; ++k) {
            if (!w->IsLine(e->GetPctPinPoint(k))) continue;
            if (count < 2) on[count] = k;
            ++count;
        }
        if (count == 2) {
            TPoint a = e->GetPctPinPoint(on[0]), b = e->GetPctPinPoint(on[1]);
            // The midpoint may lie half-way between grid points: compare it doubled.
            const TRect body = e->GetBody();
            // Both pins must have their midpoint within the body. Pins at x 3 and 6 add up to 9,
            // and a body from 4 to 5 allows 8 to 10, so the wire is cut; halving in integers first
            // would lose the 4.5.
            if (a.x + b.x < 2 * body.left || a.x + b.x > 2 * body.right ||
                a.y + b.y < 2 * body.top || a.y + b.y > 2 * body.bottom)
                continue;
            // The wire spans exactly pin to pin, so nothing of it is left. It is shrunk to zero
            // length here and deleted by RemoveZeroLines after the loop, which keeps the positions
            // in wires valid meanwhile.
            if ((w->m_pos == a && w->m_pos1 == b) || (w->m_pos == b && w->m_pos1 == a)) {
                Undo("edit_pct", w);
                w->m_pos1 = w->m_pos;
                changed = true;
                continue;
            }
            // Puts the pins in the order of the wire's own ends, since the first piece must end at
            // a and the second start at b. A wire from (0,5) to (10,5) with pins at x 3 and 6
            // becomes 0 to 3 and 6 to 10; unswapped, the pieces would overlap.
            if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
            CutWire(j, w, a, b);
            ++cuts;
            changed = true;
        } else if (count == 1) {
            const TPoint a = e->GetPctPinPoint(on[0]);
            const int d = e->GetPctPinDir(on[0]);
            if (d < 0 || w->IsDiagonal()) continue;
            // The pin's direction selects the end that is pulled back to the pin. For a wire from
            // (0,5) to (10,5) and a pin at (4,5), direction 0 leaves 0 to 4 and direction 2 leaves
            // 4 to 10; a pin at right angles to the wire changes nothing.
            TPoint* end = nullptr;
            if (w->IsHorizontal())
                end = d == 2 ? &w->m_pos : d == 0 ? &w->m_pos1 : nullptr;
            else
                end = d == 3 ? &w->m_pos : d == 1 ? &w->m_pos1 : nullptr;
            // An end already on the pin is no change, and reporting one would cost a needless undo
            // record and a rebuilt index.
            if (!end || *end == a) continue;
            Undo("edit_pct", w);
            *end = a;
            changed = true;
        }
    }
    if (changed) {
        RemoveZeroLines();
        // Cuts put pieces in front of their wires and first ends may have moved, so the order has
        // to be restored before anything relies on it.
        ArrangePcts();
    }
    return changed;
}

bool CPcts::InsertGround(int i) {
    const CPct* g = GetAt(i);
    if (!g || g->GetPctType() != PCT_GROUND) return false;
    return InsertGround(i, CWiresThrough(m_pcts, {g->m_pos}));
}

// Trims the first wire that runs through both the ground's pin and its body centre, so that it
// ends at the pin. through must match the present list, as for InsertElement.
bool CPcts::InsertGround(int i, const CWiresThrough& through) {
    CPct* g = GetAt(i);
    if (!g || g->GetPctType() != PCT_GROUND) return false;
    const TPoint p = g->m_pos, c = g->GetBodyCenter(false);
    // The first wire in the list through both points.
    for (const int j : through.At(p)) {
        CWire* w = AsWire(m_pcts[std::size_t(j)].get());
        if (!w || !w->IsLine(c)) continue;
        Undo("edit_pct", w);
        // Keeps the part away from the body. With the pin at (4,2), the centre at (4,3) and a wire
        // from (4,0) to (4,6), the wire ends up from (4,0) to (4,2). One that started at the pin
        // shrinks to nothing and is removed.
        if (p.y < c.y || p.x < c.x)
            w->m_pos1 = p;
        else
            w->m_pos = p;
        RemoveZeroLines();
        return true;
    }
    return false;
}

// Runs the insertion for the symbols and grounds of the list in turn, and returns true if one of
// them changed a wire.
bool CPcts::InsertElements() {
    // The index is made again only after a change, which sorts the list anyway.
    std::optional<CWiresThrough> through;
    bool changed = false;
    for (int i = 0; i < GetSize(); ++i) {
        const PCT_TYPE t = m_pcts[std::size_t(i)]->GetPctType();
        if (t != PCT_ELEMENT && t != PCT_GROUND) continue;
        if (!through) {
            std::vector<TPoint> points;
            for (const auto& p : m_pcts) {
                if (p->GetPctType() == PCT_ELEMENT)
                    for (int k = 0; k < p->GetPctPinCount(); ++k)
                        points.push_back(p->GetPctPinPoint(k));
                else if (p->GetPctType() == PCT_GROUND)
                    points.push_back(p->m_pos);
            }
            through.emplace(m_pcts, points);
        }
        const bool now = t == PCT_ELEMENT ? InsertElement(i, *through) : InsertGround(i, *through);
        // Wire positions and shapes have changed, so the index is thrown away and rebuilt when the
        // next symbol or ground needs it.
        if (now) through.reset();
        changed = now || changed;
    }
    return changed;
}

// Starts no undo step of its own, so its records join the open one. Merging needs the sorted list,
// and cutting comes last so that a merged wire running over a pin is divided there again.
void CPcts::CompressLines() {
    ArrangePcts();
    // Duplicate dots and grounds lie next to each other once the list is sorted. What goes is
    // recorded where it stands and taken out of the list at the end, which keeps this linear.
    for (std::size_t kept = 0, j = 1; j < m_pcts.size(); ++j) {
        const CPct* p = m_pcts[kept].get();
        const CPct* q = m_pcts[j].get();
        const PCT_TYPE t = p->GetPctType();
        const bool same = t == q->GetPctType() && p->m_pos == q->m_pos &&
                          (t == PCT_DOT || (t == PCT_GROUND && p->m_dir == q->m_dir));
        if (same)
            Drop(m_pcts[j]);
        else
            kept = j;
    }
    EraseDropped();
    // A label point needs no dot.
    std::unordered_set<std::uint64_t> labels;
    for (const auto& q : m_pcts)
        if (q->GetPctType() == PCT_LABEL) labels.insert(PointKey(q->m_pos));
    for (auto& q : m_pcts)
        if (q->GetPctType() == PCT_DOT && labels.count(PointKey(q->m_pos))) Drop(q);
    EraseDropped();
    MergeLines();
    SplitAtPins();
    ArrangePcts();
}

void CPcts::MergeLines() {
    // Collinear wires. Two that only touch are not joined where anything else has a pin: the
    // pin, the third wire end or the dot there would end up on a wire's middle.
    CPinCount pins(m_pcts);
    // Only a touch end to start can be occupied; wires that overlap further are not held apart by
    // this. Wires 0 to 4 and 4 to 9 have two pins at 4, both their own, so they may join; a dot
    // there makes it three and they stay apart.
    auto occupied = [&pins](const CWire* w, const CWire* o) {
        const TPoint pt = o->m_pos;
        return pt == w->m_pos1 && pins.At(pt) > PinsAt(*w, pt) + PinsAt(*o, pt);
    };
    // The list is in (kind, y, x) order of the first ends and a merge changes only a second
    // end, so a horizontal wire meets its candidate first among the horizontal wires after it,
    // and a vertical one among the vertical wires after it in its own column: each of those
    // runs is walked once, the wires merged away left as gaps until the end.
    std::vector<int> rows;
    std::unordered_map<std::int32_t, std::vector<int>> columns;
    std::vector<std::pair<std::vector<int>*, std::size_t>> where(m_pcts.size(), {nullptr, 0});
    for (int i = 0; i < GetSize(); ++i) {
        const CWire* w = AsWire(m_pcts[i].get());
        if (!w) continue;
        // The address of a map entry can be stored while more columns are added, because an
        // unordered_map does not move its elements when it rehashes.
        std::vector<int>* run = w->IsHorizontal() ? &rows
                                : w->IsVertical() ? &columns[w->m_pos.x]
                                                  : nullptr;
        if (!run) continue;
        run->push_back(i);
        where[std::size_t(i)] = {run, run->size() - 1};
    }
    // The runs' vectors stay where they are: the map no longer grows.
    for (int i = 0; i < GetSize(); ++i) {
        CWire* w = AsWire(m_pcts[i].get());
        if (!w || w->IsDiagonal()) continue;
        const auto [run, at] = where[std::size_t(i)];
        // After a merge the loop goes on with the longer wire, so a chain of 0 to 4, 4 to 7 and 7
        // to 9 collapses into 0 to 9 in one walk. The first neighbour that cannot be merged ends
        // it.
        for (std::size_t k = at + 1; k < run->size(); ++k) {
            const int j = (*run)[k];
            CWire* o = AsWire(m_pcts[std::size_t(j)].get());
            if (!o) continue; // merged away already
            bool merge = false;
            if (w->IsHorizontal()) {
                merge = o->m_pos.y == w->m_pos.y && o->m_pos.x <= w->m_pos1.x &&
                        o->m_disabled == w->m_disabled && o->m_width == w->m_width &&
                        o->m_wireColor == w->m_wireColor && !occupied(w, o);
            } else {
                if (o->m_pos.y > w->m_pos1.y) break;
                merge =
                    o->m_pos.y < w->m_pos1.y || (o->m_disabled == w->m_disabled && !occupied(w, o));
            }
            if (!merge) break;
            // A neighbour lying wholly inside w adds nothing: it is dropped and w keeps its end
            // without an edit record.
            const bool grows =
                w->IsHorizontal() ? o->m_pos1.x > w->m_pos1.x : o->m_pos1.y > w->m_pos1.y;
            // Both wires leave the count with their old ends and w comes back with its new one.
            // Otherwise later touch tests would see pins that are gone and keep free ends apart.
            pins.Add(*w, -1);
            pins.Add(*o, -1);
            if (grows) {
                Undo("edit_pct", w);
                w->m_pos1 = o->m_pos1;
            }
            pins.Add(*w, 1);
            Drop(m_pcts[std::size_t(j)]);
        }
    }
    EraseDropped();
}

void CPcts::SplitAtPins() {
    // Does what SplitLines(pt) does for every pin point in list order, without a scan of the
    // list per point. What stands at a point is gathered once: a cut adds pins only at the point
    // it cuts, and the cut piece keeps the far end's pin as it was. So every wire is cut at each
    // point strictly inside it that is not a crossing, the points in the order of their first
    // pin and the wires of one point in list order; each piece cut off follows the piece it
    // came from.
    const std::vector<TPoint> pins = PinPoints(m_pcts);
    const CPointGroups points(pins);
    std::vector<SAt> at(points.Count());
    {
        // Filled in the same nested order as PinPoints, so that place n here is the owner of
        // pins[n].
        std::vector<std::pair<const CPct*, int>> whose;
        whose.reserve(pins.size());
        for (const auto& p : m_pcts)
            for (int k = 0; k < p->GetPctPinCount(); ++k)
                whose.emplace_back(p.get(), k);
        for (std::size_t g = 0; g < points.Count(); ++g)
            for (const std::uint32_t place : points.Places(g))
                at[g].Add(*whose[place].first, whose[place].second);
    }
    // The points that cut, by row and by column, sorted along it, each with its place in the
    // order of the points.
    struct SAlong {
        std::int32_t line, along;
        int rank;
        auto operator<=>(const SAlong&) const = default;
    };
    std::vector<SAlong> rowPoints, columnPoints;
    // A point's rank is its group number, which follows the first appearance of the point among
    // the pins. Crossings are left out, so wires pass over them uncut.
    for (int r = 0; r < int(points.Count()); ++r) {
        if (at[std::size_t(r)].IsCrossing()) continue;
        const TPoint pt = points.Point(std::size_t(r));
        rowPoints.push_back({pt.y, pt.x, r});
        columnPoints.push_back({pt.x, pt.y, r});
    }
    std::sort(rowPoints.begin(), rowPoints.end());
    std::sort(columnPoints.begin(), columnPoints.end());
    struct SCut {
        int rank, wire;
        std::int32_t along;
    };
    std::vector<SCut> cuts;
    for (int i = 0; i < GetSize(); ++i) {
        const CWire* w = AsWire(m_pcts[std::size_t(i)].get());
        // Selected wires are left whole, as in SplitLines, and diagonal or zero-length ones have
        // no inner grid run to cut.
        if (!w || w->m_selected || w->IsDiagonal() || w->m_pos == w->m_pos1) continue;
        const bool horizontal = w->IsHorizontal();
        const std::vector<SAlong>& lines = horizontal ? rowPoints : columnPoints;
        const std::int32_t line = horizontal ? w->m_pos.y : w->m_pos.x;
        const std::int32_t from = horizontal ? w->m_pos.x : w->m_pos.y;
        const std::int32_t to = horizontal ? w->m_pos1.x : w->m_pos1.y;
        // The highest possible rank makes the search step past a point lying on the wire's start,
        // and the loop stops short of its end. For a wire from 0 to 10 and points at 0, 4 and 10,
        // only 4 cuts.
        auto it = std::upper_bound(lines.begin(), lines.end(),
                                   SAlong{line, from, std::numeric_limits<int>::max()});
        for (; it != lines.end() && it->line == line && it->along < to; ++it)
            cuts.push_back({it->rank, i, it->along});
    }
    if (cuts.empty()) return;
    // Cutting point by point and then wire by wire gives the undo records the order that repeated
    // calls of SplitLines would give.
    std::sort(cuts.begin(), cuts.end(), [](const SCut& a, const SCut& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.wire < b.wire;
    });
    // The pieces of each wire cut, in list order after it, and by where they start.
    struct SPieces {
        std::list<std::unique_ptr<CPct>> after;
        // Iterators into a std::list survive insertions, so they can be kept while further pieces
        // are added around them.
        std::map<std::int32_t, std::list<std::unique_ptr<CPct>>::iterator> byStart;
    };
    std::unordered_map<int, SPieces> pieces;
    for (const SCut& c : cuts) {
        CWire* whole = AsWire(m_pcts[std::size_t(c.wire)].get());
        const TPoint pt = points.Point(std::size_t(c.rank));
        SPieces& own = pieces[c.wire];
        auto next = own.after.begin();
        CWire* w = whole;
        // Finds the part that now contains the cut: the piece with the greatest start below it, or
        // the original wire if there is none. Cutting 0 to 10 at 6 leaves 0 to 6 and 6 to 10; a
        // cut at 3 then finds no earlier start, shortens the original to 0 to 3 and puts 3 to 6
        // first in the list.
        if (auto s = own.byStart.lower_bound(c.along); s != own.byStart.begin()) {
            --s;
            w = static_cast<CWire*>(s->second->get());
            next = std::next(s->second);
        }
        Undo("edit_pct", w);
        auto copy = std::make_unique<CWire>(*w);
        w->m_pos1 = pt;
        copy->m_pos = pt;
        // The copy carries the undo id of its source and needs one of its own, or GetUndoId could
        // not tell the two apart.
        copy->m_undoId = NewUndoId();
        CWire* added = copy.get();
        own.byStart[c.along] = own.after.insert(next, std::move(copy));
        Undo("new_pct", added);
    }
    // The list is put together only now, because the cuts name wires by their position and m_pcts
    // had to keep its length until the last one was done.
    std::vector<std::unique_ptr<CPct>> cut;
    cut.reserve(m_pcts.size() + cuts.size());
    for (int i = 0; i < GetSize(); ++i) {
        cut.push_back(std::move(m_pcts[std::size_t(i)]));
        if (const auto own = pieces.find(i); own != pieces.end())
            for (auto& piece : own->second.after)
                cut.push_back(std::move(piece));
    }
    m_pcts = std::move(cut);
}

// Cuts unselected wires that have pt strictly between their ends, unless only a crossing stands
// there. The list is not sorted afterwards.
void CPcts::SplitLines(TPoint pt) {
    SAt here;
    for (const auto& p : m_pcts)
        for (int k = 0; k < p->GetPctPinCount(); ++k)
            if (p->GetPctPinPoint(k) == pt) here.Add(*p, k);
    if (here.IsCrossing()) return;
    for (int i = 0; i < GetSize(); ++i) {
        CWire* w = AsWire(m_pcts[i].get());
        if (!w || w->m_selected || w->IsDiagonal()) continue;
        const bool inside = w->IsHorizontal()
                                ? pt.y == w->m_pos.y && pt.x > w->m_pos.x && pt.x < w->m_pos1.x
                                : pt.x == w->m_pos.x && pt.y > w->m_pos.y && pt.y < w->m_pos1.y;
        // The piece goes directly behind its wire and is visited next, but it starts at pt and so
        // is not cut again.
        if (inside) SplitLine(i + 1, w, pt);
    }
}

void CPcts::SplitLine(int index, CWire* w, TPoint pt) {
    if (w) CutWire(index, w, pt, pt);
}

// w keeps its start and now ends at end, while a copy from start to the old far end is inserted at
// index. Equal points split the wire, different ones leave a gap for a symbol. An index at or
// before w's own position moves w up by one.
void CPcts::CutWire(int index, CWire* w, TPoint end, TPoint start) {
    Undo("edit_pct", w);
    auto copy = std::make_unique<CWire>(*w);
    w->m_pos1 = end;
    copy->m_pos = start;
    CWire* added = copy.get();
    InsertAt(index, std::move(copy));
    Undo("new_pct", added);
}

// Cuts wires at the edges of r so that the parts inside become objects of their own. A wire from 0
// to 20 with edges at 4 and 12 is first cut at 4; the copy from 4 to 20 is visited next and cut at
// 12.
void CPcts::SplitLines(TRect r) {
    for (int i = 0; i < GetSize(); ++i) {
        CWire* w = AsWire(m_pcts[i].get());
        if (!w || w->IsDiagonal()) continue;
        if (w->IsHorizontal()) {
            if (w->m_pos.y < r.top || w->m_pos.y > r.bottom) continue;
            for (const int x : {r.left, r.right})
                if (w->m_pos.x < x && x < w->m_pos1.x) {
                    SplitLine(i + 1, w, {x, w->m_pos.y});
                    break; // the part beyond x is the copy, which comes next
                }
        } else {
            if (w->m_pos.x < r.left || w->m_pos.x > r.right) continue;
            for (const int y : {r.top, r.bottom})
                if (w->m_pos.y < y && y < w->m_pos1.y) {
                    SplitLine(i + 1, w, {w->m_pos.x, y});
                    break;
                }
        }
    }
}

void CPcts::RemoveZeroLines() {
    for (auto& p : m_pcts)
        if (const CWire* w = AsWire(p.get()); w && w->m_pos == w->m_pos1) Drop(p);
    EraseDropped();
}

// A negative index means the whole list. With a canvas the object is drawn hidden in its old state
// before the flag changes and shown after it; without one only the flag changes. Objects already
// in the wanted state are not redrawn.
void CPcts::Select(kx9::CCanvas* canvas, CVC* vc, bool select, int index) {
    for (int i = 0; i < GetSize(); ++i) {
        if (index >= 0 && i != index) continue;
        CPct* p = m_pcts[i].get();
        if (p->m_selected == select) continue;
        if (canvas) p->DrawPct(m_doc, canvas, vc, false);
        p->m_selected = select;
        if (canvas) p->DrawPct(m_doc, canvas, vc, true);
    }
}

void CPcts::SelectInRect(kx9::CCanvas* canvas, CVC* vc, TRect r, bool touching) {
    // Choosing only what lies wholly inside would miss wires that cross the border, so they are
    // cut there first. This changes the list even if nothing ends up selected.
    if (!touching) SplitLines(r);
    // One grid step is 32 picture units, and the margin of 8 is a quarter step. A rectangle from 1
    // to 3 becomes 24 to 104.
    const TRect pict{32 * r.left - 8, 32 * r.top - 8, 32 * r.right + 8, 32 * r.bottom + 8};
    for (int i = 0; i < GetSize(); ++i) {
        CPct* p = m_pcts[i].get();
        bool hit;
        if (touching) {
            hit = p->IsRectPct(pict);
        } else {
            const TRect s = p->GetPctSizeRect(nullptr);
            hit = s.left >= r.left && s.right <= r.right && s.top >= r.top && s.bottom <= r.bottom;
        }
        if (hit) Select(canvas, vc, true, i);
    }
}

// Moves the selection and drags the marked ends of rubber wires along. With endOnly, labels,
// grounds and dots still move whole, a selected wire moves only the end lying on grab, and symbols
// stay put.
void CPcts::OffsetSelection(TPoint d, bool endOnly, TPoint grab, bool undo) {
    if (undo) StartUndo();
    for (const auto& ptr : m_pcts) {
        CPct* p = ptr.get();
        if (!p->m_selected && p->m_rubber == 0) continue;
        CWire* w = AsWire(p);
        const PCT_TYPE t = p->GetPctType();
        if (undo) Undo("edit_pct", p);
        // A rubber mark names a fixed end: 1 is m_pos and 2 is m_pos1. The ends are not normalised
        // here, since swapping them would make the next step drag the wrong one; DeleteRubberLines
        // does that at the end.
        if (w && w->m_rubber == 1) {
            w->m_pos = {w->m_pos.x + d.x, w->m_pos.y + d.y};
        } else if (w && w->m_rubber == 2) {
            w->m_pos1 = {w->m_pos1.x + d.x, w->m_pos1.y + d.y};
        } else if (!endOnly) {
            p->MoveSelection(d);
        } else if (t == PCT_LABEL || t == PCT_GROUND || t == PCT_DOT) {
            p->MoveSelection(d);
        } else if (w) {
            const TPoint to{grab.x + d.x, grab.y + d.y};
            if (w->m_pos == grab)
                w->m_pos = to;
            else if (w->m_pos1 == grab)
                w->m_pos1 = to;
            // Dragging may carry one end past the other: 4 to 9 with the end at 4 moved by 7 gives
            // 11 to 9, which has to be turned round.
            w->Normalize();
        }
    }
}

bool CPcts::FitsSheet(std::int64_t dx, std::int64_t dy) const {
    // The offset is tested by itself as well, so that even an empty list, which has no points to
    // check, can refuse one.
    if (!InSheet(dx / 2, dy / 2)) return false;
    auto moved = [dx, dy](TPoint p) { return InSheet(p.x + dx, p.y + dy); };
    for (const auto& p : m_pcts) {
        if (!moved(p->m_pos)) return false;
        // A wire reaches beyond its m_pos, so its second end has to fit too.
        if (const CWire* w = AsWire(p.get()); w && !moved(w->m_pos1)) return false;
    }
    return true;
}

bool CPcts::SelectPctNetCheck() const {
    bool any = false;
    for (const auto& p : m_pcts) {
        if (!p->m_selected) continue;
        const int t = p->GetPctType();
        // Relies on the enumerators between PCT_LABEL and PCT_WIRE being exactly the kinds
        // accepted. One selected object outside that range is enough to refuse, and so is an empty
        // selection.
        if (t < PCT_LABEL || t > PCT_WIRE) return false;
        any = true;
    }
    return any;
}

void CPcts::SelectPctNet() {
    std::vector<std::pair<CPcts*, CPct*>> seeds;
    for (const auto& p : m_pcts)
        if (p->m_selected) seeds.emplace_back(this, p.get());
    SelectNets(std::move(seeds), SheetLists());
}

void CPcts::SelectNetPct(CPct* o) {
    SelectNetPct(o, SheetLists());
}

std::vector<CPcts*> CPcts::SheetLists() {
    std::vector<CPcts*> sheets;
    if (m_doc)
        for (int i = 0; i < m_doc->GetSheetCount(); ++i)
            if (CPcts* list = GetSheetPcts(m_doc->GetSheet(i))) sheets.push_back(list);
    // This list is added if the document does not hold it, so the search also works without a
    // document.
    if (std::find(sheets.begin(), sheets.end(), this) == sheets.end()) sheets.push_back(this);
    return sheets;
}

void CPcts::SelectNetPct(CPct* o, const std::vector<CPcts*>& sheets) {
    if (o) SelectNets({{this, o}}, sheets);
}

// Spreads the selection from the objects on the stack to everything that shares a pin point with
// them. m_selected doubles as the visited mark: it is set before an object is pushed, so no object
// is pushed twice, but one selected beforehand and not on the stack is not walked through.
void CPcts::SelectNets(std::vector<std::pair<CPcts*, CPct*>> stack,
                       const std::vector<CPcts*>& sheets) {
    // Walked with a stack of its own: a chain of many wires must not deepen the call stack.
    std::unordered_map<const CPcts*, std::unique_ptr<CPinIndex>> indexes;
    // Each list is indexed when the walk first enters it. The indexes hold positions, so no list
    // may change during the walk.
    auto indexOf = [&indexes](CPcts* list) -> const CPinIndex& {
        auto& slot = indexes[list];
        if (!slot) slot = std::make_unique<CPinIndex>(*list);
        return *slot;
    };
    std::set<int> labelsDone;
    bool groundsDone = false;
    while (!stack.empty()) {
        const auto [list, o] = stack.back();
        stack.pop_back();
        const PCT_TYPE kind = o->GetPctType();
        // Labels of one net and every ground join across the sheets.
        const bool across = (kind == PCT_LABEL && labelsDone.insert(o->m_id).second) ||
                            (kind == PCT_GROUND && !groundsDone);
        if (kind == PCT_GROUND) groundsDone = true;
        if (across)
            for (CPcts* sheet : sheets)
                for (const auto& q : sheet->m_pcts) {
                    if (q.get() == o || q->m_selected || q->GetPctType() != kind) continue;
                    if (kind == PCT_LABEL && q->m_id != o->m_id) continue;
                    q->m_selected = true;
                    stack.emplace_back(sheet, q.get());
                }
        const CPinIndex& index = indexOf(list);
        // Only pins connect: a wire that merely passes over a point has no pin there and is not
        // reached.
        for (int k = 0; k < o->GetPctPinCount(); ++k) {
            const TPoint pt = o->GetPctPinPoint(k);
            const std::vector<int>* at = index.At(pt);
            if (!at) continue;
            for (const int i : *at) {
                CPct* q = list->GetAt(i);
                // Symbols are neither selected nor crossed, which keeps a net from running through
                // a component to its other pins.
                if (!q || q->m_selected || q->GetPctType() == PCT_ELEMENT ||
                    q->GetPctType() == PCT_NONE)
                    continue;
                q->m_selected = true;
                stack.emplace_back(list, q);
            }
        }
    }
}

// Sets up the grab handles of the selection: both ends for a single wire, or one pin point that
// all the selected labels, dots and wires share. In other cases there are none and the mode stays
// 0.
void CPcts::CreateLinePoints() {
    ClearLinePoints();
    m_linePointMode = 0;
    std::vector<const CPct*> sel;
    for (const auto& p : m_pcts)
        if (p->m_selected) sel.push_back(p.get());
    if (sel.empty()) return;
    // Handles are kept in picture units, 32 to a grid step, so grid point (4,5) becomes (128,160).
    auto pict = [](TPoint g) { return TPoint{32 * g.x, 32 * g.y}; };
    if (sel.size() == 1) {
        const CWire* w = AsWire(const_cast<CPct*>(sel.front()));
        if (!w) return;
        m_linePoints = {pict(w->m_pos), pict(w->m_pos1)};
    } else {
        for (const CPct* p : sel) {
            const PCT_TYPE t = p->GetPctType();
            if (t != PCT_LABEL && t != PCT_DOT && t != PCT_WIRE) return;
        }
        auto hasPin = [](const CPct* p, TPoint pt) {
            for (int k = 0; k < p->GetPctPinCount(); ++k)
                if (p->GetPctPinPoint(k) == pt) return true;
            return false;
        };
        const CPct* first = sel.front();
        // Only the pins of the first object need trying, since a shared point must be among them;
        // the first match ends the search.
        for (int k = 0; k < first->GetPctPinCount() && m_linePoints.empty(); ++k) {
            const TPoint pt = first->GetPctPinPoint(k);
            if (std::all_of(sel.begin(), sel.end(), [&](const CPct* p) { return hasPin(p, pt); }))
                m_linePoints = {pict(pt)};
        }
        if (m_linePoints.empty()) return;
    }
    m_linePointCount = int(m_linePoints.size());
    m_linePointMode = 1;
}

void CPcts::DrawLinePoints(kx9::CCanvas* canvas, CVC* vc, bool show) {
    if (!canvas || !vc) return;
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetPenWidth(1);
    canvas->SetPenColor(show ? Preferences.CirSelColor : Preferences.CirBckColor);
    // Scales the handle with the zoom: m_size 64 gives 12, and small sizes never go below 2, so
    // the handle stays visible.
    const int h = std::max(2, kx9::MulDiv(vc->m_size, 6, 32));
    for (int i = 0; i < m_linePointCount; ++i) {
        const TPoint s = vc->PctToScreen(m_linePoints[i]);
        DrawRect(canvas, s.x, s.y, h);
    }
}

int CPcts::IsLinePoint(TPoint pict) const {
    // The tolerance includes its limits: a handle at x 128 is hit from 122 to 134.
    for (int i = 0; i < m_linePointCount; ++i)
        if (std::abs(pict.x - m_linePoints[i].x) <= 6 && std::abs(pict.y - m_linePoints[i].y) <= 6)
            return m_linePointMode;
    return 0;
}

// Prepares the points where selected and unselected pins meet, so that the connection stretches
// when the selection moves. With onlyAt, only the point at is prepared.
void CPcts::CreateRubberLines(bool onlyAt, TPoint at) {
    struct SRubberPoint {
        TPoint pt;
        std::int32_t selected = 0, unselected = 0, unselectedWires = 0;
    };
    std::vector<SRubberPoint> points;
    std::unordered_map<std::uint64_t, std::size_t> where;
    for (const auto& p : m_pcts) {
        p->m_rubber = 0;
        const bool wire = p->GetPctType() == PCT_WIRE;
        for (int k = 0; k < p->GetPctPinCount(); ++k) {
            const TPoint pt = p->GetPctPinPoint(k);
            const auto [it, added] = where.emplace(PointKey(pt), points.size());
            if (added) points.push_back({pt});
            SRubberPoint& r = points[it->second];
            if (p->m_selected) {
                ++r.selected;
            } else {
                ++r.unselected;
                if (wire) ++r.unselectedWires;
            }
        }
    }
    // Walks the collected points and not the list, because AddOnePct inserts new wires into m_pcts
    // on the way.
    for (const SRubberPoint& r : points) {
        if (r.selected == 0 || r.unselected == 0) continue;
        if (onlyAt && r.pt != at) continue;
        // A single unselected wire end can simply follow: a wire from (4,4) to (9,4) gets mark 1
        // at (4,4), and one from (0,4) to (4,4) gets mark 2.
        if (r.unselected == 1 && r.unselectedWires == 1) {
            for (const auto& p : m_pcts) {
                CWire* w = AsWire(p.get());
                if (!w || w->m_selected || !w->IsLine(r.pt)) continue;
                w->m_rubber = w->m_pos == r.pt ? 1 : 2;
            }
            continue;
        }
        // Anything else must stay where it is, so a wire of zero length is put in between. Mark 1
        // lets its first end travel while the second remains at the old point.
        const int i = AddOnePct(std::unique_ptr<CPct>(new (std::nothrow) CWire(r.pt, r.pt)), false);
        if (CPct* w = GetAt(i)) {
            // AddOnePct marks what it adds as selected, but this wire is only an aid and must not
            // join the user's selection.
            w->m_selected = false;
            w->m_rubber = 1;
        }
    }
}

// Ends the stretching: turned-round wires are put right, the marks are cleared, and rubber wires
// that never gained any length are deleted.
void CPcts::DeleteRubberLines() {
    for (const auto& p : m_pcts) {
        if (CWire* w = AsWire(p.get()); w && w->m_rubber != 0) w->Normalize();
        p->m_rubber = 0;
    }
    RemoveZeroLines();
}

void CPcts::Undo(const char* op, CPct* pct) {
    // Without a document nothing is recorded, and the edit itself still goes ahead.
    if (m_doc) m_doc->AddUndo(op, pct);
}

void CPcts::StartUndo() {
    if (m_doc) m_doc->StartUndo();
}

// Leaves a null slot so that positions stay valid during a loop. EraseDropped must follow before
// code runs that reads each slot without a null test.
void CPcts::Drop(std::unique_ptr<CPct>& slot) {
    Undo("del_pct", slot.get());
    slot.reset();
}

void CPcts::EraseDropped() {
    std::erase(m_pcts, nullptr);
}
