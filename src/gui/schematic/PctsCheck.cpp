// The schematic check of one sheet's object list: junction dots where three or more
// connections meet, the findings about symbols that are not connected or overlap, and the
// numbering of the circuit's nets into the components' pin-node entries.
#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "document/ElemType.h"
#include "gui/common/Preferences.h"
#include "gui/common/VC.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Pcts.h"
#include "gui/schematic/Wire.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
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
        std::vector<std::pair<int, int>> pins;
        bool symbol = false; // a component's or ground's pin is here
        // Wire ends in each of the four grid directions and nothing else: two wires crossing.
        // A wire end on a symbol's pin always joins it.
        bool IsCrossing() const { return dirs == 15 && !symbol; }
    };
    enum : std::uint32_t { kDotBit = 1u << PIN_DIR_DOT, kLabelBit = 1u << PIN_DIR_LABEL };

    explicit CNodeTable(const CPcts& list) {
        for (int i = 0; i < list.GetSize(); ++i) {
            const CPct* p = list.GetAt(i);
            if (p->m_disabled) continue;
            for (int k = 0; k < p->GetPctPinCount(); ++k) {
                SNode& n = Add(p->GetPctPinPoint(k));
                const int d = p->GetPctPinDir(k);
                if (d >= 0 && d < 32) n.dirs |= 1u << d;
                if (d < PIN_DIR_DOT) ++n.count;
                if (p->GetPctType() == PCT_ELEMENT || p->GetPctType() == PCT_GROUND)
                    n.symbol = true;
                n.pins.emplace_back(i, k);
            }
        }
    }
    std::vector<SNode>& Nodes() { return m_nodes; }
    SNode* At(TPoint p) {
        const auto it = m_where.find(Key(p));
        return it == m_where.end() ? nullptr : &m_nodes[it->second];
    }
    const SNode* At(TPoint p) const { return const_cast<CNodeTable*>(this)->At(p); }

private:
    static std::uint64_t Key(TPoint p) {
        return (std::uint64_t(std::uint32_t(p.x)) << 32) | std::uint32_t(p.y);
    }
    SNode& Add(TPoint p) {
        const auto [it, added] = m_where.emplace(Key(p), m_nodes.size());
        if (added) m_nodes.push_back({.pt = p, .pins = {}});
        return m_nodes[it->second];
    }

    std::vector<SNode> m_nodes;
    std::unordered_map<std::uint64_t, std::size_t> m_where;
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

void Renumber(CCmps* cmps, int from, int to) {
    if (cmps) cmps->ChangeCmpNode(from, to);
}

} // namespace

void CPcts::VerifyDots() {
    // Compressing the wires can leave a kept dot with fewer connections (a duplicate ground
    // goes): the counts are taken again until no dot goes, so that a second check of the
    // result changes nothing.
    for (;;) {
        CNodeTable table(*this);
        if (!RemoveSurplusDots(table)) {
            AddMissingDots(table);
            return;
        }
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
    for (int i = 0; i < GetSize();) {
        CNodeTable::SNode* n = nullptr;
        if (m_pcts[i]->GetPctType() == PCT_DOT) n = table.At(m_pcts[i]->m_pos);
        if (n && n->count < 3) {
            n->dirs &= ~std::uint32_t(CNodeTable::kDotBit);
            Erase(i);
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

void CPcts::AddMissingDots(CNodeTable& table) {
    for (CNodeTable::SNode& n : table.Nodes()) {
        if (n.count <= 2 || n.IsCrossing()) continue;
        if (n.dirs & (CNodeTable::kDotBit | CNodeTable::kLabelBit)) continue;
        // A symbol's pins may reach past the sheet's edge, where no dot could be stored.
        if (!InSheet(n.pt)) continue;
        AddDot(n.pt);
        n.dirs |= CNodeTable::kDotBit;
    }
}

void CPcts::ReportSymbols(int sheetIndex) {
    if (!m_doc) return;
    const bool on = Preferences.CirWarnings;
    for (int i = 0; i < GetSize(); ++i) {
        const CPct* o = m_pcts[i].get();
        const PCT_TYPE t = o->GetPctType();
        if (o->m_disabled || (t != PCT_LABEL && !IsSymbol(t))) continue;
        const TRect rect =
            t == PCT_LABEL ? TRect{o->m_pos.x, o->m_pos.y, o->m_pos.x, o->m_pos.y} : o->GetBody();
        const AnsiString name = t == PCT_GROUND ? AnsiString("Ground") : CmpName(o);
        const int pins = o->GetPctPinCount();
        std::vector<int> floating;
        for (int k = 0; k < pins; ++k) {
            const TPoint pt = o->GetPctPinPoint(k);
            bool reached = false;
            for (int j = 0; j < GetSize() && !reached; ++j)
                reached = j != i && m_pcts[j]->IsLine(pt);
            if (!reached) floating.push_back(k);
        }
        if (pins > 0 && int(floating.size()) == pins) {
            if (on && Preferences.CirWarning[kWarnNotConnected])
                m_doc->AddMessage(name, "Not connected", sheetIndex, rect);
        } else if (on) {
            // Each open pin of a partly wired symbol: one forgotten wire leaves a source or a
            // diode out of the circuit without a word otherwise.
            for (const int k : floating)
                m_doc->AddMessage(name, "Floating pin " + PinName(o, k), sheetIndex, rect);
        }
        if (IsSymbol(t)) ReportOverlaps(i, name, rect, sheetIndex);
    }
}

void CPcts::ReportOverlaps(int i, const AnsiString& name, TRect rect, int sheetIndex) {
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
    for (int j = 0; j < GetSize(); ++j) {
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
        if (c->type_id == 79 || c->type_id == 81) return true; // sample-and-hold, delay
        const char letter = c->GetLetter();
        if (letter == 'F' || letter == 'O' || letter == 'Y') return true;
    }
    return false;
}

void CPcts::NumberNodes(const CNodeTable& table, int& next) {
    for (const auto& p : m_pcts)
        p->m_visited = 0;
    for (const auto& ptr : m_pcts) {
        CPct* p = ptr.get();
        const PCT_TYPE t = p->GetPctType();
        if (p->m_disabled || !p->m_cmp || (t != PCT_ELEMENT && t != PCT_LABEL)) continue;
        CCmp* c = p->m_cmp;
        for (int u = 0; u < p->GetPctPinCount() && u < c->node_count; ++u) {
            const TPoint pt = p->GetPctPinPoint(u);
            const int dir = p->GetPctPinDir(u);
            const int n = c->nodes[std::size_t(u)];
            if (n < 0) {
                c->nodes[std::size_t(u)] = next;
                FollowNet(table, pt, dir, next);
                ++next;
            } else {
                FollowNet(table, pt, dir, n);
            }
        }
    }
}

int CPcts::FindNextNode(TPoint pt, int dir, int node) {
    const CNodeTable table(*this);
    return FollowNet(table, pt, dir, node);
}

int CPcts::FollowNet(const CNodeTable& table, TPoint start, int startDir, int node) {
    CCmps* cmps = NetCmps(m_doc, m_pcts);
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
            if (node != 0) Renumber(cmps, node, 0);
            node = 0;
        } else if ((t == PCT_ELEMENT || t == PCT_LABEL) && p->m_cmp && k < p->m_cmp->node_count) {
            std::int32_t& n = p->m_cmp->nodes[std::size_t(k)];
            if (n < 0) {
                n = node;
            } else if (n > node) {
                Renumber(cmps, n, node);
                n = node;
            } else if (n < node) {
                const int lower = n;
                Renumber(cmps, node, lower);
                node = lower;
            }
        }
    }
    return node;
}
