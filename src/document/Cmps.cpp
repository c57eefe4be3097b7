#include "document/Cmps.h"

#include "document/AttrCheck.h"
#include "document/Cmp.h"
#include "document/ElemSet.h"
#include "document/Variable.h"
#include "platform/CLocale.h"
#include "values/Cipher.h"
#include "values/NameValue.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <set>
#include <string_view>

CCmps::CCmps(CDoc* owner_doc) : CCmps(owner_doc, ElemSet) {}

CCmps::CCmps(CDoc* owner_doc, const CElemSet& elem_set) : doc(owner_doc), m_elem_set(&elem_set) {}

CCmps::~CCmps() {
    ClearCmps();
}

void CCmps::ClearCmps() {
    // One at a time and front first, as the components were made.
    for (auto& c : list)
        c.reset();
    list.clear();
}

CCmp* CCmps::GetAt(int i) const {
    return i >= 0 && i < Count() ? list[std::size_t(i)].get() : nullptr;
}

void CCmps::Add(std::unique_ptr<CCmp> c) {
    if (c) list.push_back(std::move(c));
}

namespace {

// Labels have no palette position, so whatever registry the list reads, they come from the
// process-wide one, where the label unit put their type.
std::unique_ptr<CCmp> NewLabel() {
    return ElemSet.NewLabel();
}

std::unique_ptr<CCmp> NewVariable() noexcept {
    try {
        return std::make_unique<CVariable>();
    } catch (...) {
        return nullptr;
    }
}

// A new label or variable named name with the next id, appended and sorted.
int AddOwn(CCmps& cmps, std::unique_ptr<CCmp> c, const AnsiString& name) {
    if (!c) return -1;
    c->owner = &cmps;
    c->name = name;
    c->id = cmps.GetNewCmpId();
    const int id = c->id;
    cmps.Add(std::move(c));
    cmps.ArrangeCmps();
    return id;
}

} // namespace

bool CCmps::SerializeCmps(CXMLNode* node) {
    if (!node) return false;
    if (node->write) {
        for (const auto& c : list) {
            CXMLNode* child = node->CreateNode("Cmp");
            if (!child) continue;
            c->SerializeCmp(child, false, true);
            if (c->enciphered) S(*child, nullptr);
        }
        return true;
    }

    std::set<std::int32_t> ids;
    for (const auto& c : list)
        ids.insert(c->id);
    for (int i = 0; i < node->ChildCount(); ++i) {
        CXMLNode* child = node->GetNode(i);
        const bool enciphered = child->AttributeExists("Encr1");
        // A cipher text whose check value differs was damaged: what it deciphers to is not
        // the component that was stored, so it is not loaded.
        if (enciphered && !t(*child, nullptr)) {
            AddNodeError(child, "Damaged component = " + child->GetAttributeSafe("name", ""));
            continue;
        }
        const AnsiString code = child->GetAttribute("type", "");
        std::unique_ptr<CCmp> c;
        if (code == "label")
            c = NewLabel();
        else if (code == "var")
            c = NewVariable();
        else
            c = m_elem_set->NewCmp(code, this);
        if (!c) {
            AddNodeError(child, "Unknown component type = " + code);
            continue;
        }
        c->owner = this;
        c->enciphered = enciphered;
        if (!c->SerializeCmp(child, false, true))
            AddNodeError(child, c->name + " : component not read completely");
        // Ids stay as stored (traces refer to them); a repeated one is reported.
        if (c->id > 0 && !ids.insert(c->id).second)
            AddNodeError(child, c->name + " : duplicate id = " + kx9::FormatC("%i", c->id));
        list.push_back(std::move(c));
    }
    ArrangeCmps();
    return true;
}

namespace {

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at the start of text, as "%d" reads it, saturated to the int range.
long long LeadingNumber(const AnsiString& text, std::size_t from) {
    long long value = 0;
    for (std::size_t i = from; i < text.size() && IsDecimalDigit(text[i]); ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
    return value;
}

int Sign(long long d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

} // namespace

int CCmps::Compare(const CCmp* a, const CCmp* b) {
    const bool varA = a->IsVariable();
    const bool varB = b->IsVariable();
    if (varA != varB) return varA ? 1 : -1;
    if (varA) return Sign(kx9::CompareText(a->name, b->name));
    const bool labelA = a->IsLabel();
    const bool labelB = b->IsLabel();
    if (labelA != labelB) return labelA ? 1 : -1;
    if (labelA) return Sign(kx9::CompareText(a->name, b->name));

    const AnsiString& na = a->name;
    const AnsiString& nb = b->name;
    // An unnamed component comes first; two unnamed ones are equal.
    if (na.empty() || nb.empty()) return na.empty() == nb.empty() ? 0 : na.empty() ? -1 : 1;
    const auto ca = static_cast<signed char>(na[0]);
    const auto cb = static_cast<signed char>(nb[0]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (na.size() < 2 || nb.size() < 2) return 0;
    if (IsDecimalDigit(na[1]) && IsDecimalDigit(nb[1]))
        return Sign(LeadingNumber(na, 1) - LeadingNumber(nb, 1));
    return Sign(kx9::CompareText(na, nb));
}

namespace {

// An ordinary component with a name: the ones that Compare orders by their first character.
bool IsNamedOrdinary(const CCmp* c) {
    return !c->IsVariable() && !c->IsLabel() && !c->name.empty();
}

} // namespace

void CCmps::ArrangeCmps() {
    // The order is that of a bubble sort that exchanges neighbours when the later one is
    // smaller by Compare, until no pass exchanges any. A list read from a file is in that
    // order already. Compare is a strict weak order but for one thing: a one-character name
    // equals every name of its first character, which need not equal each other. So no name
    // of that character ever passes it: the bubble sort sorts the names between two of them
    // (each run keeping equal ones in order) and leaves the one-character names where they
    // are among the names of their character. A stable sort by the run, then by Compare, ends
    // in that same order.
    const auto less = [](const std::unique_ptr<CCmp>& a, const std::unique_ptr<CCmp>& b) {
        return Compare(a.get(), b.get()) < 0;
    };
    if (std::is_sorted(list.begin(), list.end(), less)) return;

    // run: 2k for a longer name after k one-character names of its first character, 2k + 1
    // for the one-character name that k others of its character come before.
    struct Entry {
        std::unique_ptr<CCmp> cmp;
        std::size_t run;
    };
    std::vector<Entry> entries;
    entries.reserve(list.size());
    std::array<std::size_t, 256> short_names{};
    for (auto& c : list) {
        std::size_t run = 0;
        if (IsNamedOrdinary(c.get())) {
            std::size_t& seen = short_names[static_cast<unsigned char>(c->name[0])];
            run = 2 * seen;
            if (c->name.size() == 1) {
                ++run;
                ++seen;
            }
        }
        entries.push_back({std::move(c), run});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.run != b.run && IsNamedOrdinary(a.cmp.get()) && IsNamedOrdinary(b.cmp.get()) &&
            a.cmp->name[0] == b.cmp->name[0])
            return a.run < b.run;
        return Compare(a.cmp.get(), b.cmp.get()) < 0;
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        list[i] = std::move(entries[i].cmp);
}

void CCmps::DeleteCmp(int id) {
    const auto it =
        std::find_if(list.begin(), list.end(), [id](const auto& c) { return c->id == id; });
    if (it != list.end()) list.erase(it);
}

void CCmps::DeleteCmps(const std::vector<std::int32_t>& ids,
                       const std::function<void(CCmp*)>& before) {
    if (ids.empty()) return;
    std::unordered_map<std::int32_t, std::size_t> wanted;
    for (const std::int32_t id : ids)
        ++wanted[id];
    std::vector<std::unique_ptr<CCmp>> gone;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto it = wanted.find(list[i]->id);
        if (it != wanted.end() && it->second > 0) {
            --it->second;
            gone.push_back(std::move(list[i]));
        } else {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    }
    list.resize(kept);
    // Told and deleted once the list holds none of them, in list order.
    for (auto& c : gone) {
        if (before) before(c.get());
        c.reset();
    }
}

CCmps::IdIndex::IdIndex(CCmps& cmps) : cmps_(cmps), outer_(cmps.id_index_) {
    ids_.reserve(cmps.list.size());
    // The first of repeated ids is the one found, as in the list.
    for (const auto& c : cmps.list)
        ids_.emplace(c->id, c.get());
    cmps_.id_index_ = &ids_;
}

CCmps::IdIndex::~IdIndex() {
    cmps_.id_index_ = outer_;
}

CCmp* CCmps::GetCmp(int id) const {
    if (id == 0) return nullptr;
    if (id_index_) {
        const auto it = id_index_->find(id);
        return it == id_index_->end() ? nullptr : it->second;
    }
    for (const auto& c : list)
        if (c->id == id) return c.get();
    return nullptr;
}

CCmp* CCmps::GetCmp(const AnsiString& name) const {
    if (name.empty()) return nullptr;
    for (const auto& c : list)
        if (kx9::SameText(c->name, name)) return c.get();
    return nullptr;
}

CCmp* CCmps::PathHead(const AnsiString& path, AnsiString& rest) const {
    AnsiString first;
    parse_name(path, first, rest);
    return GetCmp(first);
}

CCmp* CCmps::GetCmpName(const AnsiString& path) const {
    AnsiString rest;
    CCmp* c = PathHead(path, rest);
    if (!c || rest.empty()) return c;
    // The inside of a subcircuit is reached through its loaded list only.
    if (c->model == MODEL_SUBCIR && c->subcir.m_cmps) return c->subcir.m_cmps->GetCmpName(rest);
    return nullptr;
}

AnsiString CCmps::GetNewName(const AnsiString& prefix) const {
    // Among n components at most n numbers are taken, so one of 1 .. n + 1 is free. One pass
    // marks the numbers that names equal to prefix + "%i" of the number take (a name of a
    // large document must not search the list once per number tried).
    const std::size_t last = list.size() + 1;
    std::vector<bool> taken(last + 1, false);
    for (const auto& c : list) {
        const std::string_view name = c->name;
        if (name.size() <= prefix.size() || name.size() - prefix.size() > 10) continue;
        if (!kx9::SameText(name.substr(0, prefix.size()), prefix)) continue;
        const std::string_view digits = name.substr(prefix.size());
        // "%i" writes no leading zero.
        if (digits[0] == '0') continue;
        std::uint64_t n = 0;
        bool number = true;
        for (const char d : digits) {
            number = number && IsDecimalDigit(d);
            n = n * 10 + std::uint64_t(d - '0');
        }
        if (number && n <= last) taken[std::size_t(n)] = true;
    }
    for (std::size_t n = 1; n <= last; ++n)
        if (!taken[n]) return prefix + kx9::FormatC("%i", int(n));
    return prefix + kx9::FormatC("%i", Count() + 1);
}

AnsiString CCmps::GetNewName(char letter) const {
    return GetNewName(AnsiString(1, letter));
}

int CCmps::GetNewCmpId() const {
    int largest = 0;
    for (const auto& c : list)
        largest = std::max(largest, c->id);
    if (largest < INT_MAX) return largest + 1;
    // A stored id at the very top of the range: the smallest free id instead of an overflow.
    std::set<int> used;
    for (const auto& c : list)
        used.insert(c->id);
    int id = 1;
    while (used.count(id))
        ++id;
    return id;
}

int CCmps::AddLabel(const AnsiString& name) {
    return AddOwn(*this, NewLabel(), name);
}

int CCmps::AddVariable(const AnsiString& name) {
    return AddOwn(*this, NewVariable(), name);
}

CCmp* CCmps::AddCmp(const AnsiString& code) {
    std::unique_ptr<CCmp> c = m_elem_set->NewCmp(code, this);
    if (!c) return nullptr;
    c->name = GetNewName(c->GetLetter());
    c->id = GetNewCmpId();
    CCmp* added = c.get();
    list.push_back(std::move(c));
    ArrangeCmps();
    added->CreateCustom();
    added->UpdateCustom();
    return added;
}

int CCmps::CreateNewNodes(int offset) {
    int largest = offset;
    for (const auto& c : list) {
        for (std::int32_t i = 0; i < c->node_count; ++i) {
            std::int32_t& node = c->nodes[std::size_t(i)];
            if (node <= 0) continue;
            // Saturated: a node number from a damaged file must not overflow.
            node =
                std::int32_t(std::min<long long>(static_cast<long long>(node) + offset, INT_MAX));
            largest = std::max(largest, node);
        }
    }
    return largest;
}

void CCmps::ChangeCmpNode(int from, int to) {
    for (const auto& c : list)
        for (std::int32_t i = 0; i < c->node_count; ++i)
            if (c->nodes[std::size_t(i)] == from) c->nodes[std::size_t(i)] = to;
}

std::vector<std::int32_t> CCmps::SaveNodes() const {
    std::vector<std::int32_t> saved;
    for (const auto& c : list)
        for (std::int32_t i = 0; i < c->node_count; ++i)
            saved.push_back(c->nodes[std::size_t(i)]);
    return saved;
}

void CCmps::RestoreNodes(const std::vector<std::int32_t>& saved) {
    std::size_t k = 0;
    for (const auto& c : list)
        for (std::int32_t i = 0; i < c->node_count && k < saved.size(); ++i)
            c->nodes[std::size_t(i)] = saved[k++];
}
