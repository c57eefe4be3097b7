// The symbol editor's working copy without its widget: a stored symbol read, edited by clicks,
// written as OK writes it, and stored again. Byte 0 picks the element type, bytes 1 and 2 the
// width and height chosen; the text up to the first line break is the symbol's element as
// stored; each two bytes after it are a click in picture units. The written symbol reads back
// to the same pins and text, holds no pin beyond its size, and a named type stores one name per
// pin.

#include "gui/editors/CmpSymbol.h"

#include "FuzzSupport.h"
#include "document/CustomElemType.h"
#include "platform/StringList.h"
#include "values/XMLNode.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct Type {
    const char* code;
    int id;
};
const Type kTypes[] = {
    {"X_KX9", kx9::kTypeXKx9},
    {"X_C", kx9::kTypeXC},
    {"X_DLL", kx9::kTypeXDll},
    {"F_CUSTOM", kx9::kTypeFCustom},
    {"Y_FUNCTION", kx9::kTypeYFunction},
    {"L_CUSTOM", kx9::kTypeLCustom},
    {"W_CUSTOM", kx9::kTypeWCustom},
    {"X_CUSTOM", kx9::kTypeXCustom},
    {"Y_CUSTOM", kx9::kTypeYCustom},
    {"Y_BUS", kx9::kTypeYBus},
    {"R_R", 0},
};

AnsiString Written(CCustomElemType& symbol) {
    CXMLNode node("Custom");
    symbol.SerializeCustomElemType(&node);
    return kx9fuzz::OneLine(node);
}

bool Read(const AnsiString& text, CCustomElemType& symbol) {
    CXMLNode node;
    if (node.ExecuteNode(text, 0) < 0) return false;
    node.write = false;
    return symbol.SerializeCustomElemType(&node);
}

int Names(const AnsiString& text) {
    kx9::StringList list;
    list.SetCommaText(text);
    return list.Count();
}

// No pin at a row from h on (rows counted over the family's rows) nor at a column from w on.
bool WithinSize(const kx9::SSymbolPins& p, int w, int h) {
    using kx9::SSymbolPins;
    const bool rows = SSymbolPins::Count(p.left, 256) == SSymbolPins::Count(p.left, h) &&
                      SSymbolPins::Count(p.right, 256) == SSymbolPins::Count(p.right, h);
    const bool columns = w >= 32 || ((p.bottom >> w) == 0 && (p.top >> w) == 0);
    return rows && columns;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || size > 4096) return 0;
    const Type& type = kTypes[data[0] % std::size(kTypes)];
    const kx9::ESymbolFamily family = kx9::SymbolFamily(type.id);
    const bool windings = family == kx9::ESymbolFamily::kWindings;
    const int w = windings ? 1 : 1 + data[1] % 32;
    const int h = 1 + data[2] % kx9::SymbolHeightChoices(type.id);
    const AnsiString rest = kx9fuzz::Input(data + 3, size - 3);
    if (rest.find('\0') != AnsiString::npos) return 0;
    const std::size_t end = std::min(rest.find('\n'), rest.size());

    CCustomElemType stored(type.code);
    if (!Read(rest.substr(0, end), stored)) return 0;
    // The stored symbol is laid out as read, whatever its size says.
    if (stored.w >= -1024 && stored.w <= 1024 && stored.h >= -1024 && stored.h <= 1024)
        stored.UpdateCustomElemType(1);

    kx9::SSymbolPins pins;
    pins.ReadFrom(stored);
    pins.Crop(w, h);
    kx9fuzz::Check(WithinSize(pins, w, h), "a cropped symbol has no pin beyond its size",
                   rest.substr(0, end));
    int view = 0;
    for (std::size_t at = end + 1; at + 1 < rest.size(); at += 2) {
        const int x = static_cast<std::uint8_t>(rest[at]) * (32 * w + 96) / 255 - 32;
        const int y = static_cast<std::uint8_t>(rest[at + 1]) * (32 * h + 96) / 255 - 48;
        kx9::EditableSpot(family, pins, view, w, h, x, y);
        kx9::ClickSymbol(family, pins, view, w, h, x, y);
    }
    if (windings) kx9::FinishWindings(pins);

    CCustomElemType edited(type.code);
    pins.WriteTo(edited, w, h, windings);
    kx9::StringList ins, outs;
    ins.SetCommaText(stored.in_names);
    outs.SetCommaText(stored.out_names);
    edited.in_names = stored.in_names;
    edited.out_names = stored.out_names;
    edited.var_names = stored.var_names;
    kx9::StoreSymbolNames(type.id, pins, ins, outs, edited);

    const AnsiString text = Written(edited);
    CCustomElemType back(type.code);
    kx9fuzz::Check(Read(text, back), "a written symbol reads", text);
    kx9fuzz::Check(Written(back) == text, "a written symbol reads back the same", text,
                   Written(back));
    kx9::SSymbolPins again;
    again.ReadFrom(back);
    kx9fuzz::Check(again.left == pins.left && again.right == pins.right &&
                       again.bottom == pins.bottom && again.top == pins.top,
                   "a written symbol keeps its pins", text);
    if (kx9::NamedSymbolType(type.id)) {
        const int rows = kx9::SymbolRows(family);
        kx9fuzz::Check(Names(back.in_names) == kx9::SSymbolPins::Count(pins.left, rows),
                       "one input name per left pin", text, back.in_names);
        kx9fuzz::Check(Names(back.out_names) == kx9::SSymbolPins::Count(pins.right, rows),
                       "one output name per right pin", text, back.out_names);
    }
    back.UpdateCustomElemType(1);
    return 0;
}
