// The schematic check of one sheet's object list: junction dots where three or more
// connections meet, the findings about symbols that are not connected or overlap, and the
// numbering of the circuit's nets into the components' pin-node entries.
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "document/Palette.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Dot.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Wire.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The distinct pin points of a list's enabled objects, in the order they first appear: which
// directions meet there, how many connections, and which pins (object index, pin) lie there
// in list order.
class CNodeTable {
public:
    struct SNode {
        TPoint pt;
        std::uint32_t dirs = 0;
        std::int32_t count = 0;
        std::span<const std::pair<int, int>> pins;
        bool symbol = false; // a component's or ground's pin is here
        // Wire ends in each of the four grid directions and nothing else: two wires crossing.
        // A wire end on a symbol's pin always joins it.
        bool IsCrossing() const { return dirs == 15 && !symbol; }
    };
    enum : std::uint32_t { kDotBit = 1u << PIN_DIR_DOT, kLabelBit = 1u << PIN_DIR_LABEL };

    explicit CNodeTable(const CPcts& list) : m_groups(Gather(list)) {
        m_nodes.resize(m_groups.Count());
        m_pinsAt.reserve(m_pins.size());
        for (std::size_t g = 0; g < m_groups.Count(); ++g) {
            SNode& n = m_nodes[g];
            n.pt = m_groups.Point(g);
            const std::size_t from = m_pinsAt.size();
            for (const std::uint32_t place : m_groups.Places(g)) {
                const SPin& pin = m_pins[place];
                if (pin.dir >= 0 && pin.dir < 32) n.dirs |= 1u << pin.dir;
                if (pin.dir < PIN_DIR_DOT) ++n.count;
                n.symbol = n.symbol || pin.symbol;
                m_pinsAt.emplace_back(pin.object, pin.k);
            }
            n.pins = {m_pinsAt.data() + from, m_pinsAt.size() - from};
        }
    }
    CNodeTable(const CNodeTable&) = delete;
    CNodeTable& operator=(const CNodeTable&) = delete;

    std::vector<SNode>& Nodes() { return m_nodes; }
    SNode* At(TPoint p) {
        const std::size_t g = m_groups.Find(p);
        return g == CPointGroups::npos ? nullptr : &m_nodes[g];
    }
    const SNode* At(TPoint p) const { return const_cast<CNodeTable*>(this)->At(p); }

private:
    struct SPin {
        int object, k, dir;
        bool symbol;
    };
    // The pins of the enabled objects in list order, and their points.
    std::vector<TPoint> Gather(const CPcts& list) {
        std::vector<TPoint> points;
        for (int i = 0; i < list.GetSize(); ++i) {
            const CPct* p = list.GetAt(i);
            if (p->m_disabled) continue;
            const PCT_TYPE t = p->GetPctType();
            for (int k = 0; k < p->GetPctPinCount(); ++k) {
                points.push_back(p->GetPctPinPoint(k));
                m_pins.push_back({i, k, p->GetPctPinDir(k), t == PCT_ELEMENT || t == PCT_GROUND});
            }
        }
        return points;
    }

    std::vector<SPin> m_pins; // before m_groups, which Gather fills it for
    CPointGroups m_groups;
    std::vector<SNode> m_nodes;
    std::vector<std::pair<int, int>> m_pinsAt; // the nodes' pins, node after node
};

namespace {

enum EWarning { kWarnNotConnected = 0, kWarnOverlap = 1 };

bool Intersect(const TRect& a, const TRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool WireMeets(const CWire& w, const TRect& r) {
    if (w.IsDiagonal()) return InsideClosed(r, w.m_pos) || InsideClosed(r, w.m_pos1);
    return Intersect(NormalRect(w.m_pos, w.m_pos1), r);
}

bool IsSymbol(PCT_TYPE t) {
    return t == PCT_ELEMENT || t == PCT_GROUND;
}

AnsiString CmpName(const CPct* p) {
    return p->m_cmp ? p->m_cmp->name : AnsiString();
}

// The pin's own name, else its number from 1 as the symbols number unnamed pins.
AnsiString PinName(const CPct* p, int k) {
    AnsiString name = p->m_cmp ? p->m_cmp->GetPinName(k) : AnsiString();
    return name.empty() ? std::to_string(k + 1) : name;
}

// The component list that every renumbering goes over: the document's, or without a document
// the one that holds the list's components.
CCmps* NetCmps(CGuiDoc* doc, const std::vector<std::unique_ptr<CPct>>& pcts) {
    if (doc && doc->m_doc) return doc->m_doc->cmps.get();
    for (const auto& p : pcts)
        if (p->m_cmp && p->m_cmp->owner) return p->m_cmp->owner;
    return nullptr;
}

} // namespace

// Where the objects of a list lie, for the check's questions about one point or one symbol's
// rectangle without a scan of the whole list: the points of the pins (and of a diagonal wire's
// ends), the cells of the grid that those points and the symbols' bodies lie in, and the
// straight wires by row and column, sorted by where they start.
class CSheetIndex {
public:
    explicit CSheetIndex(const std::vector<std::unique_ptr<CPct>>& pcts)
        : m_pcts(pcts), m_points(Gather()), m_cells(m_inCells) {
        for (auto* lines : {&m_rows, &m_columns}) {
            std::sort(lines->begin(), lines->end(), [](const SSpan& a, const SSpan& b) {
                return std::tie(a.line, a.from, a.object) < std::tie(b.line, b.from, b.object);
            });
            for (std::size_t i = 0; i < lines->size(); ++i) {
                SSpan& sp = (*lines)[i];
                const bool first = i == 0 || (*lines)[i - 1].line != sp.line;
                sp.reach = first ? sp.to : std::max(sp.to, (*lines)[i - 1].reach);
            }
        }
    }

    // Some object of the list other than except lies on pt (its IsLine).
    bool Reached(TPoint pt, int except) const {
        auto test = [&](int j) { return j != except && m_pcts[std::size_t(j)]->IsLine(pt); };
        if (const std::size_t g = m_points.Find(pt); g != CPointGroups::npos)
            for (const std::uint32_t place : m_points.Places(g))
                if (test(m_owners[place])) return true;
        return Spans(m_rows, pt.y, pt.y, pt.x, pt.x, test) ||
               Spans(m_columns, pt.x, pt.x, pt.y, pt.y, test);
    }

    // Every object that may lie on r or have a point in it, in list order: a wire meeting
    // it, a pin or a label point in it, a symbol's body meeting it (and possibly more).
    std::vector<int> Near(TRect r) const {
        r = NormalRect({r.left, r.top}, {r.right, r.bottom});
        std::vector<int> found = m_large;
        if (Cells(r) > kMaxCells) {
            // A rectangle over most of the sheet: every object, as a scan would.
            found.resize(m_pcts.size());
            for (std::size_t j = 0; j < found.size(); ++j)
                found[j] = int(j);
            return found;
        }
        ForCells(r, [&](TPoint cell) {
            if (const std::size_t g = m_cells.Find(cell); g != CPointGroups::npos)
                for (const std::uint32_t place : m_cells.Places(g))
                    found.push_back(m_cellOwners[place]);
        });
        auto take = [&found](int j) {
            found.push_back(j);
            return false;
        };
        Spans(m_rows, r.top, r.bottom, r.left, r.right, take);
        Spans(m_columns, r.left, r.right, r.top, r.bottom, take);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

private:
    struct SSpan {
        std::int32_t line, from, to;
        std::int32_t reach; // the furthest end of this span and those before it on its line
        int object;
    };
    static constexpr int kCellShift = 3;
    static constexpr std::int64_t kMaxCells = 4096;

    static std::int64_t Cells(TRect r) {
        return (std::int64_t(r.right >> kCellShift) - (r.left >> kCellShift) + 1) *
               (std::int64_t(r.bottom >> kCellShift) - (r.top >> kCellShift) + 1);
    }
    template <class F>
    static void ForCells(TRect r, F f) {
        for (std::int32_t cy = r.top >> kCellShift; cy <= r.bottom >> kCellShift; ++cy)
            for (std::int32_t cx = r.left >> kCellShift; cx <= r.right >> kCellShift; ++cx)
                f(TPoint{cx, cy});
    }
    // Calls f with every span on the lines lo to hi that meets from to to, until f returns
    // true; true then.
    template <class F>
    static bool Spans(const std::vector<SSpan>& spans, std::int32_t lo, std::int32_t hi,
                      std::int32_t from, std::int32_t to, F f) {
        auto line = std::lower_bound(spans.begin(), spans.end(), lo,
                                     [](const SSpan& sp, std::int32_t v) { return sp.line < v; });
        while (line != spans.end() && line->line <= hi) {
            const std::int32_t at = line->line;
            const auto end = std::partition_point(line, spans.end(),
                                                  [at](const SSpan& sp) { return sp.line == at; });
            auto it =
                std::partition_point(line, end, [to](const SSpan& sp) { return sp.from <= to; });
            while (it != line) {
                --it;
                if (it->reach < from) break;
                if (it->to >= from && f(it->object)) return true;
            }
            line = end;
        }
        return false;
    }
    // The points of the objects, their cells and the spans of the straight wires.
    std::vector<TPoint> Gather() {
        std::vector<TPoint> points;
        auto point = [&](TPoint p, int j) {
            points.push_back(p);
            m_owners.push_back(j);
            Cell({p.x >> kCellShift, p.y >> kCellShift}, j);
        };
        for (int j = 0; j < int(m_pcts.size()); ++j) {
            const CPct* p = m_pcts[std::size_t(j)].get();
            const PCT_TYPE t = p->GetPctType();
            if (t == PCT_WIRE) {
                const auto* w = static_cast<const CWire*>(p);
                const TPoint a = w->m_pos, b = w->m_pos1;
                if (w->IsHorizontal())
                    m_rows.push_back({a.y, std::min(a.x, b.x), std::max(a.x, b.x), 0, j});
                else if (w->IsVertical())
                    m_columns.push_back({a.x, std::min(a.y, b.y), std::max(a.y, b.y), 0, j});
                else
                    for (const TPoint e : {a, b})
                        point(e, j);
                continue;
            }
            for (int k = 0; k < p->GetPctPinCount(); ++k)
                point(p->GetPctPinPoint(k), j);
            if (!IsSymbol(t)) continue;
            const TRect body = p->GetBody();
            const TRect r = NormalRect({body.left, body.top}, {body.right, body.bottom});
            if (Cells(r) > kMaxCells)
                m_large.push_back(j);
            else
                ForCells(r, [&](TPoint cell) { Cell(cell, j); });
        }
        return points;
    }
    void Cell(TPoint cell, int j) {
        m_inCells.push_back(cell);
        m_cellOwners.push_back(j);
    }

    const std::vector<std::unique_ptr<CPct>>& m_pcts;
    // Filled by Gather, which runs before the groups are made of them.
    std::vector<int> m_owners, m_cellOwners;
    std::vector<TPoint> m_inCells;
    std::vector<SSpan> m_rows, m_columns;
    std::vector<int> m_large; // the symbols too large for the cells
    CPointGroups m_points, m_cells;
};

// The joins of nets that the numbering makes, as CCmps::ChangeCmpNode would make them on the
// pins of the list's components, without a pass over every pin at every join: a number joined
// to another leads to it, a pin's number is looked up when it is read, and every pin is
// written once at the end.
class CNetJoins {
public:
    explicit CNetJoins(CCmps* cmps) : m_cmps(cmps) {}

    // The number a pin of c holding n has now; the joins change only the list's components.
    std::int32_t Now(const CCmp* c, std::int32_t n) {
        return m_cmps && c->owner == m_cmps ? Find(n) : n;
    }
    // Every pin numbered from goes to to.
    void Join(std::int32_t from, std::int32_t to) {
        if (!m_cmps || from == to || m_to.count(from)) return;
        m_to.emplace(from, to);
    }
    void Apply() {
        if (!m_cmps || m_to.empty()) return;
        for (const auto& c : m_cmps->list)
            for (std::int32_t i = 0; i < c->node_count && std::size_t(i) < c->nodes.size(); ++i)
                c->nodes[std::size_t(i)] = Find(c->nodes[std::size_t(i)]);
        m_to.clear();
    }

private:
    std::int32_t Find(std::int32_t n) {
        std::int32_t root = n;
        for (auto it = m_to.find(root); it != m_to.end(); it = m_to.find(root))
            root = it->second;
        // The chain walked leads straight to its end from now on.
        while (n != root) {
            auto it = m_to.find(n);
            n = std::exchange(it->second, root);
        }
        return root;
    }

    CCmps* m_cmps;
    std::unordered_map<std::int32_t, std::int32_t> m_to;
};

bool CPcts::VerifyDots() {
    // Compressing the wires can leave a kept dot with fewer connections (a duplicate ground
    // goes): the counts are taken again until no dot goes, so that a second check of the
    // result changes nothing.
    for (bool removed = false;; removed = true) {
        CNodeTable table(*this);
        if (!RemoveSurplusDots(table)) return AddMissingDots(table) || removed;
        CompressLines();
    }
}

int CPcts::DotsVerifyNodes(int /*mode*/, int firstNode, int sheetIndex, bool number) {
    int next = firstNode;
    VerifyDots();
    ReportSymbols(sheetIndex);
    if (number) {
        // The dots changed the list: its pins are indexed again for the walk.
        const CNodeTable table(*this);
        NumberNodes(table, next);
    }
    return next;
}

bool CPcts::RemoveSurplusDots(CNodeTable& table) {
    bool removed = false;
    for (auto& p : m_pcts) {
        if (p->GetPctType() != PCT_DOT) continue;
        CNodeTable::SNode* n = table.At(p->m_pos);
        if (!n || n->count >= 3) continue;
        n->dirs &= ~std::uint32_t(CNodeTable::kDotBit);
        Drop(p);
        removed = true;
    }
    EraseDropped();
    return removed;
}

bool CPcts::AddMissingDots(CNodeTable& table) {
    // A dot or a label already there is kept instead, a disabled one too (which the table
    // leaves out). The new dots are made, numbered and recorded in the table's order and then
    // put into the list together.
    std::unordered_set<std::uint64_t> taken;
    for (const auto& p : m_pcts)
        if (p->GetPctType() == PCT_DOT || p->GetPctType() == PCT_LABEL)
            taken.insert(PointKey(p->m_pos));
    std::vector<std::unique_ptr<CPct>> dots;
    for (CNodeTable::SNode& n : table.Nodes()) {
        if (n.count <= 2 || n.IsCrossing()) continue;
        if (n.dirs & (CNodeTable::kDotBit | CNodeTable::kLabelBit)) continue;
        // A symbol's pins may reach past the sheet's edge, where no dot could be stored.
        if (!InSheet(n.pt)) continue;
        n.dirs |= CNodeTable::kDotBit;
        if (!taken.insert(PointKey(n.pt)).second) continue;
        std::unique_ptr<CPct> dot(new (std::nothrow) CDot(n.pt));
        if (!dot) continue;
        dot->m_selected = true;
        dot->m_undoId = NewUndoId();
        Undo("new_pct", dot.get());
        dots.push_back(std::move(dot));
    }
    const bool added = !dots.empty();
    InsertInListOrder(std::move(dots));
    return added;
}

void CPcts::ReportSymbols(int sheetIndex) {
    if (!m_doc) return;
    const bool on = Preferences.CirWarnings;
    const CSheetIndex index(m_pcts);
    for (int i = 0; i < GetSize(); ++i) {
        const CPct* o = m_pcts[i].get();
        const PCT_TYPE t = o->GetPctType();
        if (o->m_disabled || (t != PCT_LABEL && !IsSymbol(t))) continue;
        const TRect rect =
            t == PCT_LABEL ? TRect{o->m_pos.x, o->m_pos.y, o->m_pos.x, o->m_pos.y} : o->GetBody();
        const AnsiString name = t == PCT_GROUND ? AnsiString("Ground") : CmpName(o);
        const int pins = o->GetPctPinCount();
        std::vector<int> floating;
        for (int k = 0; k < pins; ++k)
            if (!index.Reached(o->GetPctPinPoint(k), i)) floating.push_back(k);
        if (pins > 0 && int(floating.size()) == pins) {
            if (on && Preferences.CirWarning[kWarnNotConnected])
                m_doc->AddMessage(name, "Not connected", sheetIndex, rect);
        } else if (on) {
            // Each open pin of a partly wired symbol: one forgotten wire leaves a source or a
            // diode out of the circuit without a word otherwise.
            for (const int k : floating)
                m_doc->AddMessage(name, "Floating pin " + PinName(o, k), sheetIndex, rect);
        }
        if (IsSymbol(t)) ReportOverlaps(index, i, name, rect, sheetIndex);
    }
}

void CPcts::ReportOverlaps(const CSheetIndex& index, int i, const AnsiString& name, TRect rect,
                           int sheetIndex) {
    if (!Preferences.CirWarnings || !Preferences.CirWarning[kWarnOverlap]) return;
    const CPct* o = m_pcts[i].get();
    const bool ground = o->GetPctType() == PCT_GROUND;
    auto report = [&](const AnsiString& who, const char* text) {
        m_doc->AddMessage(who, text, sheetIndex, rect);
    };
    auto pair = [&](const CPct* k) {
        const bool kGround = k->GetPctType() == PCT_GROUND;
        if (!ground && !kGround)
            report(name + " , " + CmpName(k), "Overlapping components");
        else if (!ground)
            report(name, "Overlapping component and ground");
        else if (!kGround)
            report(CmpName(k), "Overlapping component and ground");
        else
            report("Ground", "Overlapping grounds");
    };
    // The objects that cannot meet the rectangle would be passed over.
    for (const int j : index.Near(rect)) {
        if (j == i) continue;
        const CPct* k = m_pcts[j].get();
        const PCT_TYPE t = k->GetPctType();
        if (t == PCT_LABEL) {
            if (!InsideClosed(rect, k->m_pos)) continue;
            if (ground)
                report(CmpName(k), "Overlapping label and ground");
            else
                report(name + " , " + CmpName(k), "Overlapping component and label");
        } else if (t == PCT_WIRE) {
            if (!WireMeets(static_cast<const CWire&>(*k), rect)) continue;
            if (ground)
                report("Ground", "Overlapping ground and wire");
            else
                report(name, "Overlapping component and wire");
            return;
        } else if (IsSymbol(t)) {
            if (j > i && Intersect(k->GetBody(), rect)) {
                pair(k);
                return;
            }
            for (int p = 0; p < k->GetPctPinCount(); ++p)
                if (InsideClosed(rect, k->GetPctPinPoint(p))) {
                    pair(k);
                    break;
                }
        }
    }
}

bool CPcts::HasReference() const {
    for (const auto& p : m_pcts) {
        const CCmp* c = p->m_cmp;
        if (p->m_disabled || !c) continue;
        if (c->IsLabel()) {
            if (c->model != MODEL_LABEL && c->model != MODEL_IC) return true;
            continue;
        }
        if (c->type_id == palette::TypeId("X_SH") || c->type_id == palette::TypeId("X_Delay"))
            return true;
        const char letter = c->GetLetter();
        if (letter == 'F' || letter == 'O' || letter == 'Y') return true;
    }
    return false;
}

void CPcts::NumberNodes(const CNodeTable& table, int& next) {
    for (const auto& p : m_pcts)
        p->m_visited = 0;
    CNetJoins joins(NetCmps(m_doc, m_pcts));
    for (const auto& ptr : m_pcts) {
        CPct* p = ptr.get();
        const PCT_TYPE t = p->GetPctType();
        if (p->m_disabled || !p->m_cmp || (t != PCT_ELEMENT && t != PCT_LABEL)) continue;
        CCmp* c = p->m_cmp;
        for (int u = 0; u < p->GetPctPinCount() && u < c->node_count; ++u) {
            const TPoint pt = p->GetPctPinPoint(u);
            const int dir = p->GetPctPinDir(u);
            const int n = joins.Now(c, c->nodes[std::size_t(u)]);
            if (n < 0) {
                c->nodes[std::size_t(u)] = next;
                FollowNet(table, joins, pt, dir, next);
                ++next;
            } else {
                FollowNet(table, joins, pt, dir, n);
            }
        }
    }
    joins.Apply();
}

int CPcts::FindNextNode(TPoint pt, int dir, int node) {
    const CNodeTable table(*this);
    CNetJoins joins(NetCmps(m_doc, m_pcts));
    node = FollowNet(table, joins, pt, dir, node);
    joins.Apply();
    return node;
}

int CPcts::FollowNet(const CNodeTable& table, CNetJoins& joins, TPoint start, int startDir,
                     int node) {
    // The net is walked with a stack of its own, one frame per wire end reached, so that a
    // long chain of wires does not deepen the call stack. The frames visit the pins at their
    // point in list order, and the one number carried along is what each step hands on.
    struct SFrame {
        const CNodeTable::SNode* at;
        int only; // the one pin direction followed at a crossing, else -1
        std::size_t next;
    };
    std::vector<SFrame> stack;
    auto enter = [&](TPoint pt, int dir) {
        const CNodeTable::SNode* n = table.At(pt);
        if (n) stack.push_back({n, n->IsCrossing() ? ((dir + 2) % 4 + 4) % 4 : -1, 0});
    };
    enter(start, startDir);
    while (!stack.empty()) {
        SFrame& f = stack.back();
        if (f.next == f.at->pins.size()) {
            stack.pop_back();
            continue;
        }
        const auto [i, k] = f.at->pins[f.next++];
        CPct* p = m_pcts[std::size_t(i)].get();
        const PCT_TYPE t = p->GetPctType();
        if (t == PCT_DOT || (f.only >= 0 && p->GetPctPinDir(k) != f.only)) continue;
        if (t == PCT_WIRE) {
            if (p->m_visited) continue;
            p->m_visited = 1;
            enter(p->GetPctPinPoint(1 - k), p->GetPctPinDir(1 - k));
        } else if (t == PCT_GROUND) {
            if (node != 0) joins.Join(node, 0);
            node = 0;
        } else if ((t == PCT_ELEMENT || t == PCT_LABEL) && p->m_cmp && k < p->m_cmp->node_count) {
            std::int32_t& n = p->m_cmp->nodes[std::size_t(k)];
            n = joins.Now(p->m_cmp, n);
            if (n < 0) {
                n = node;
            } else if (n > node) {
                joins.Join(n, node);
                n = node;
            } else if (n < node) {
                const int lower = n;
                joins.Join(node, lower);
                node = lower;
            }
        }
    }
    return node;
}
