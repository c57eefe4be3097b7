#pragma once
// The element-type registry: every placeable element type in palette order. Each element unit
// adds the rows of its m_elemtype table by being linked in (ElemTypeRegistration); the
// registry is complete before the program's entry point and only read afterwards.

#include "document/ElemType.h"
#include "platform/Text.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class CCmp;
class CCmps;

class CElemSet {
public:
    // An empty registry; usable from every static initialiser, since it needs no code to run.
    constexpr CElemSet() = default;
    CElemSet(const CElemSet&) = delete;
    CElemSet& operator=(const CElemSet&) = delete;
    virtual ~CElemSet() = default;

    // Puts the row at its palette position. Rows whose code has no palette position (the
    // net label, the variable), whose type id differs from the palette's or whose code is
    // already present are refused and kept in Rejected().
    bool AddType(const SElemType* row);

    std::size_t Count() const { return m_types.size(); }
    // The row whose code equals code exactly; null for an empty or unknown code.
    const SElemType* GetElemType(std::string_view code) const;
    // The row at palette position i (0-based, among the types present); null outside.
    const SElemType* GetElemType(int i) const;
    const SElemType* GetElemTypeById(std::int32_t type_id) const;
    // The code of the next type after current that begins with letter, in palette order and
    // wrapping around; hidden 45-degree variants never match. "" when none.
    AnsiString FindNextType(char letter, std::string_view current) const;
    // A new component of the type, owned by the caller, with owner := list; null for an
    // unknown code or a failed construction. The component is not added to the list.
    std::unique_ptr<CCmp> NewCmp(std::string_view code, CCmps* list) const;
    // Turns a component of a palette alias type (inverted gates, comparators) into its real
    // type in place; any other component stays unchanged.
    void ConvertSelectionToCmp(CCmp* cmp) const;

    const std::vector<const SElemType*>& Rejected() const { return m_rejected; }

    // The net label's type, which has no palette position: its unit registers it with the
    // process-wide registry (LabelTypeRegistration), from which every component list makes its
    // labels. A second label type is refused.
    bool SetLabelType(const SElemType* row);
    // A new unnamed net label, owned by the caller; null without a label type or for a failed
    // construction.
    std::unique_ptr<CCmp> NewLabel() const;

    // Position of the code in the full palette of all placeable types; -1 when it has none.
    static int PalettePosition(std::string_view code);
    // The type id that the palette gives the code; 0 when it has no position.
    static std::int32_t PaletteTypeId(std::string_view code);
    // Number of placeable types of the full palette.
    static int PaletteSize();

private:
    // The first type present whose palette position is above position.
    std::vector<const SElemType*>::const_iterator UpperBound(int position) const;

    std::vector<const SElemType*> m_types; // in palette order
    std::vector<const SElemType*> m_rejected;
    const SElemType* m_label = nullptr;
};

// The one process-wide registry.
extern constinit CElemSet ElemSet;

// A file-scope object of an element unit adds the unit's rows to ElemSet:
//   static const ElemTypeRegistration registration(CElemR::m_elemtype);
class ElemTypeRegistration {
public:
    explicit ElemTypeRegistration(std::span<const SElemType> rows, CElemSet& set = ElemSet) {
        for (const SElemType& row : rows)
            set.AddType(&row);
    }
};

// A file-scope object of the label unit gives ElemSet the net label's type:
//   static const LabelTypeRegistration label_registration(CElemLabel::m_elemtype);
class LabelTypeRegistration {
public:
    explicit LabelTypeRegistration(const SElemType& row, CElemSet& set = ElemSet) {
        set.SetLabelType(&row);
    }
};
