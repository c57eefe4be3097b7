#pragma once
// A component's own type record for a custom symbol: a rectangle of a chosen size with pins on
// its four sides, optional polarity dots and the names of its inputs, outputs and variables.
// The pins and views are laid out from these fields.

#include "document/ElemType.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cstdint>
#include <vector>

class CXMLNode;

// The largest width and height of a custom symbol's body, in grid units: the rows that the
// eight masks of a side hold.
inline constexpr std::int32_t kMaxSymbolSize = 256;

class CCustomElemType {
public:
    // Reading keeps each of them within 1 to kMaxSymbolSize.
    std::int32_t w = 1; // width of the body in grid units; XML "w"
    std::int32_t h = 1; // height; XML "h"
    // Pins on the left side: bit i of mask c puts a pin in row 32c + i; XML "l", "l1" to "l7".
    std::uint32_t left[8]{};
    std::uint32_t bottom = 0; // bit i: a pin in column i + 1; XML "b"
    std::uint32_t right[8]{}; // as left; XML "r", "r1" to "r7"
    std::uint32_t top = 0;    // as bottom; XML "t"
    // Bit i of left_dots[c]: the pin of row 32c + i on the left carries a dot; XML "ldot",
    // "ldot1" to "ldot7". Files of older versions have "ldot" alone, for the first 32 rows.
    std::uint32_t left_dots[8]{};
    std::uint32_t right_dots[8]{}; // the same for the right side; XML "rdot", "rdot1" to "rdot7"
    // From the layout: entry k is true when pin 2k or 2k + 1 carries a dot (winding k).
    std::vector<bool> dots;
    AnsiString in_names;  // comma text; child "Ins"
    AnsiString out_names; // child "Outs"
    AnsiString var_names; // child "Vars"
    bool default_names = true; // XML "d"
    // The component's own type record; its views point at pins, its body at body.
    SElemType record{};
    std::vector<CPin> pins; // in pin order
    TRect body{};

    explicit CCustomElemType(const char* code);
    CCustomElemType(const CCustomElemType&) = delete;
    CCustomElemType& operator=(const CCustomElemType&) = delete;
    virtual ~CCustomElemType() = default;

    // Frees the pins, the pictures and the views; the texts stay.
    void ClearCustomElemType();
    // Reads or writes the fields that have an XML form; false for a null node.
    bool SerializeCustomElemType(CXMLNode* node);
    // Lays out pins, body, dots and `views` views from the fields (no views when not positive).
    void UpdateCustomElemType(std::int32_t views);
    // Whether winding k (pins 2k and 2k + 1) carries a dot in the present layout.
    bool WindingDot(std::int32_t winding) const;

    // The pictures that the model draws for the symbol, owned here.
    void SetPicture(std::vector<SPicture> picture);
    void SetViewPictures(std::int32_t view, std::vector<SPicture> picture,
                         std::vector<SPicture> picture_on);

private:
    void FreeLayout();

    std::vector<SElemView> m_views; // views entries and the closing entry
    std::vector<SPicture> m_picture;
    std::vector<std::vector<SPicture>> m_view_pictures;
    std::vector<std::vector<SPicture>> m_view_pictures_on;
};
