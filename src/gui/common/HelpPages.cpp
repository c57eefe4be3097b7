/*
 * Builds the text of each help page and the symbol pictures in memory; nothing here writes to
 * disk. HelpFolderPages is the entry: it reads the hand-written pages and replaces their markers
 * with rows and anchors, makes the contents page itself, then adds one page per element family. A
 * family page is nested: FamilyPage calls TypeSection for each type, which calls PinsSection and,
 * for each model, ModelSection. Pin names and parameters are asked of components created just for
 * that, so the pages follow what the program's own element tables and classes answer. ElemPicture
 * is separate, and the pages refer to its image only by the name from ElemPictureFile.
 */
#include "gui/common/HelpPages.h"

#include "document/Cmp.h"
#include "document/ElemSet.h"
#include "document/ElemType.h"
#include "gui/common/GuiFuncs.h"
#include "gui/common/Help.h"
#include "gui/common/KeyMaps.h"
#include "gui/common/ParamHelp.h"
#include "gui/common/VC.h"
#include "platform/RegularFile.h"
#include "platform/gui/Canvas.h"
#include "values/NameValue.h"
#include "values/Param.h"
#include "values/TextFile.h"
#include "values/XMLEscape.h"

#include <algorithm>
#include <set>

namespace {

// Pixels per grid unit of the pictures.
constexpr int kPictureScale = 24;

// The text for an HTML page; a display name's line break becomes a blank.
AnsiString Escaped(std::string_view text) {
    // A copy is needed because the line breaks are replaced in place and the caller's text must
    // stay as it was.
    AnsiString one_line(text);
    std::replace(one_line.begin(), one_line.end(), '\n', ' ');
    AnsiString out;
    AppendEscaped(out, one_line);
    return out;
}

// Opens html and body and leaves both open, so a page begun with Head has to end with kFoot. The
// title is passed in plain, since it is escaped here for both places it appears.
AnsiString Head(const AnsiString& title) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(title) +
           "</title>\n</head>\n<body>\n<p><a href=\"index.html\">Contents</a></p>\n<h1>" +
           Escaped(title) + "</h1>\n";
}

const char* const kFoot = "</body>\n</html>\n";

// What a parameter of each kind holds, for the parameter tables.
struct SKindText {
    std::int32_t kind;
    const char* text;
};
// A kind without a row here still gets its line in the parameter table, with an empty Value cell.
constexpr SKindText kKindTexts[] = {
    {.kind = CParam::kText, .text = "text"},
    {.kind = CParam::kExpression, .text = "expression"},
    {.kind = CParam::kTextList, .text = "list of lines"},
    {.kind = CParam::kSourceList, .text = "list of values"},
    {.kind = CParam::kLogicList, .text = "list of logic states"},
    {.kind = CParam::kSwitchList, .text = "list of switch states"},
    {.kind = CParam::kTable, .text = "table"},
    {.kind = CParam::kTable2, .text = "table"},
    {.kind = CParam::kSubcircuitFile, .text = "subcircuit document"},
    {.kind = CParam::kDataFile, .text = "data file"},
    {.kind = CParam::kDllFile, .text = "native library"},
    {.kind = CParam::kCFile, .text = "C source file"},
    {.kind = CParam::kFormula, .text = "number or formula"},
    {.kind = CParam::kChoice, .text = "choice"},
    {.kind = CParam::kOnOff, .text = "On or Off"},
    {.kind = CParam::kYesNo, .text = "Yes or No"},
    {.kind = CParam::kHighLow, .text = "High or Low"},
    {.kind = CParam::kPWL, .text = "piecewise-linear table"},
    {.kind = CParam::kCode, .text = "C code"},
    {.kind = CParam::kRoots, .text = "zeros and poles"},
    {.kind = CParam::kTrace, .text = "trace name"},
};

const char* KindText(std::int32_t kind) {
    for (const SKindText& row : kKindTexts)
        if (row.kind == kind) return row.text;
    return "";
}

// A choice shows its current text and then all the options: with the options a, b, c and index 1
// the cell reads "b (a, b, c)". A row without a value gives an empty cell.
AnsiString DefaultText(const CParam& row) {
    if (!row.value) return {};
    if (row.kind == CParam::kChoice) {
        const SText* choice = row.Choice();
        AnsiString text = choice->Text();
        AnsiString all;
        for (int i = 0; i < choice->Count(); ++i) {
            // The index is stepped on a copy, so listing the options does not change the
            // component's own choice.
            SText other = *choice;
            other.index = i;
            all += (i ? ", " : "") + AnsiString(other.Text());
        }
        return text + " (" + all + ")";
    }
    // A text of size 60 is still shown whole; size 61, or a single line break in a shorter one,
    // gives "...".
    AnsiString text = row.GetText();
    // Long lists and code are shown by their editors, not in a table cell.
    if (text.size() > 60 || text.find('\n') != AnsiString::npos) return "...";
    return text;
}

// Creates a component of the type only to ask for its parameters and their defaults; it is
// destroyed on return. A type that cannot create one gets the model's heading alone, and a model
// with an empty list gets a sentence in place of the table.
AnsiString ModelSection(const SElemType& type, const SElemModel& model) {
    AnsiString html = "<h4>Model " + Escaped(model.name) + "</h4>\n";
    const std::unique_ptr<CCmp> cmp = type.createcmp ? type.createcmp(&type) : nullptr;
    if (!cmp) return html;
    // The model has to be set before the parameter list is asked for, or the list would be the one
    // of whatever model the new component starts with.
    cmp->model = model.id;
    const CParamRows rows = cmp->GetParamsList();
    if (rows.size() == 0) return html + "<p>No parameters.</p>\n";
    const SElemFamily* family = ElemFamilyOf(type.code);
    // A type outside the families looks up its meanings under a blank letter.
    const char letter = family ? family->letter : ' ';
    html += "<table border=\"1\" cellpadding=\"3\">\n<tr><th>Parameter</th><th>Unit</th>"
            "<th>Value</th><th>Default</th><th>Meaning</th></tr>\n";
    // A null unit becomes an empty cell. KindText goes in unescaped because its texts are fixed
    // words without markup characters.
    for (const CParam& row : rows)
        html += "<tr><td>" + Escaped(row.name) + "</td><td>" + Escaped(row.unit ? row.unit : "") +
                "</td><td>" + KindText(row.kind) + "</td><td>" + Escaped(DefaultText(row)) +
                "</td><td>" + Escaped(ParamMeaning(letter, model.name, row.name)) + "</td></tr>\n";
    return html + "</table>\n";
}

AnsiString PinsSection(const SElemType& type) {
    // The views are tested before their first entry is read, so a type with null views takes this
    // way out as well.
    if (type.pins == 0 || !type.views || !type.views[0].pins)
        return "<p>Its pins come from its own symbol, which the component editor draws.</p>\n";
    const std::unique_ptr<CCmp> cmp = type.createcmp ? type.createcmp(&type) : nullptr;
    AnsiString html = "<table border=\"1\" cellpadding=\"3\">\n<tr><th>Pin</th><th>Name</th>"
                      "<th>Position (grid)</th></tr>\n";
    // Pins are numbered from 0 and their positions are those of the first view only, which must
    // therefore hold at least type.pins entries. Without a component the name cells stay empty.
    for (int i = 0; i < type.pins; ++i) {
        const CPin& pin = type.views[0].pins[i];
        const AnsiString name = cmp ? cmp->GetPinName(i) : AnsiString();
        html += "<tr><td>" + std::to_string(i) + "</td><td>" + Escaped(name) + "</td><td>(" +
                std::to_string(pin.position.x) + ", " + std::to_string(pin.position.y) +
                ")</td></tr>\n";
    }
    return html + "</table>\n";
}

// The array of views has no stored length: it ends at the entry whose pins are null. With pins set
// in entries 0 and 1 and null in entry 2, the count is 2; a type with null views has 0.
int ViewCount(const SElemType& type) {
    int n = 0;
    if (type.views)
        while (type.views[n].pins)
            ++n;
    return n;
}

AnsiString TypeSection(const SElemType& type) {
    const AnsiString name = type.display_name ? type.display_name : type.code;
    // The anchor is the bare type code, the same text that FamilyPage's links and the page names
    // of the help contexts put after the "#".
    AnsiString html =
        "<h2><a name=\"" + AnsiString(type.code) + "\"></a>" + Escaped(name) + "</h2>\n";
    html += "<p><img src=\"" + ElemPictureFile(type) + "\" alt=\"" + Escaped(name) + "\"></p>\n";
    html += "<p>Type code " + AnsiString(type.code);
    if (type.code[0] == '_')
        html += " (the 45-degree variant: <span class=\"menu\">Edit &gt; Set at 45 degrees</span> "
                "turns a symbol to it and back)";
    html += ". Pins: " + std::to_string(type.pins) + ". Views: " + std::to_string(ViewCount(type)) +
            ".</p>\n";
    html += PinsSection(type);
    if (const std::string_view reference = TraceReference(type); !reference.empty())
        html += "<p>Reference: " + Escaped(reference) + "</p>\n";
    if (type.models) {
        html += "<h3>Models</h3>\n";
        // The models end at the entry with a null name, so a table without that entry would be
        // read past its end.
        for (const SElemModel* m = type.models; m->name; ++m)
            html += ModelSection(type, *m);
    }
    return html;
}

AnsiString FamilyPage(const SElemFamily& family) {
    AnsiString html = Head(family.title);
    std::vector<const SElemType*> types;
    // Families are compared by address, not by letter, so the argument must be the very element of
    // ElemFamilies() and not a copy; a copy would give a page without types.
    for (const SElemType* t : HelpElemTypes())
        if (ElemFamilyOf(t->code) == &family) types.push_back(t);
    html += "<p>";
    for (const SElemType* t : types)
        html += "<a href=\"#" + AnsiString(t->code) + "\">" +
                Escaped(t->display_name ? t->display_name : t->code) + "</a> ";
    html += "</p>\n<p>How to place and edit a component: <a href=\"schematic.html\">the "
            "schematic window</a>; its parameters: <a href=\"components.html\">the Components "
            "window</a>.</p>\n";
    for (const SElemType* t : types)
        html += TypeSection(*t);
    return html + kFoot;
}

AnsiString ContentsPage() {
    AnsiString html = Head("KX9 help");
    html += "<p>KX9 draws electronic circuits and simulates them: transient runs in time and AC "
            "runs over frequency. Press F1 in any window for its page.</p>\n<h2>Windows and "
            "tasks</h2>\n<ul>\n";
    // The contents page leaves itself out. The string_view makes this a comparison of characters
    // rather than of pointers.
    for (const SHelpPage& page : HelpPages())
        if (page.file != std::string_view("index.html"))
            html += "<li><a href=\"" + AnsiString(page.file) + "\">" + Escaped(page.title) +
                    "</a></li>\n";
    html += "</ul>\n<h2>Components</h2>\n<ul>\n";
    for (const SElemFamily& f : ElemFamilies())
        html += "<li><a href=\"" + AnsiString(f.file) + "\">" + Escaped(f.title) + "</a></li>\n";
    return html + "</ul>\n" + kFoot;
}

// The anchors of the words the code editor knows that the code page gives no topic of their
// own (the command words), put in place of the page's marker: F1 on them opens that place.
AnsiString OtherWordAnchors(const AnsiString& page) {
    AnsiString html;
    std::set<int> done;
    for (const SHelpWord& w : HelpWords()) {
        const AnsiString name = "w" + std::to_string(w.context);
        // The closing quote is part of the search, so context 25 is not taken as present because
        // the page has "w2581". Words that share a context get one anchor between them.
        if (page.find("name=\"" + name + "\"") != AnsiString::npos ||
            !done.insert(w.context).second)
            continue;
        html += "<a name=\"" + name + "\"></a>";
    }
    return html;
}

// The rows of a window's command keys, put in place of the marker "<!-- keys window -->"
// inside a key table of a hand-written page.
AnsiString KeyRows(const SKeyMap& map) {
    AnsiString html;
    for (const SActionKey& k : map.keys)
        html += "<tr><td>" + Escaped(KeyText(k.key).toStdString()) + "</td><td>" + Escaped(k.does) +
                "</td></tr>\n";
    return html;
}

// The search goes on from the start of the inserted rows, not from behind them, so rows must never
// contain the marker or the loop would not end. A text without the marker is left unchanged.
void PutRows(AnsiString& text, const AnsiString& marker, const AnsiString& rows) {
    for (auto at = text.find(marker); at != AnsiString::npos; at = text.find(marker, at))
        text.replace(at, marker.size(), rows);
}

// The rows of the keys a window's key handler reads, in place of "<!-- handled window -->".
AnsiString HandledRows(const SHandledKeyMap& map) {
    AnsiString html;
    for (const SHandledKey& k : map.keys)
        html += "<tr><td>" + Escaped(k.key) + "</td><td>" + Escaped(k.does) + "</td></tr>\n";
    return html;
}

// The line break belongs to the marker: one followed by anything else on its line is not replaced.
// Every map is tried on the page, so a page may hold the tables of several windows.
void PutKeyRows(AnsiString& text) {
    for (const SKeyMap& map : KeyMaps())
        PutRows(text, "<!-- keys " + AnsiString(map.window) + " -->\n", KeyRows(map));
    for (const SHandledKeyMap& map : HandledKeyMaps())
        PutRows(text, "<!-- handled " + AnsiString(map.window) + " -->\n", HandledRows(map));
}

// The outcome of the read is not passed on; the caller sees only the text.
AnsiString ReadSource(const AnsiString& folder, const char* file) {
    AnsiString text;
    kx9::ReadRegularFile(folder + "/" + file, kMaxTextFileBytes, text, nullptr);
    return text;
}

} // namespace

AnsiString ElemPictureFile(const SElemType& type) {
    return "pict/" + AnsiString(type.code) + ".png";
}

QImage ElemPicture(const SElemType& type) {
    // A type without a body counts as 0 by 0 units, centred where a body with right edge 0 would
    // be: (0 + 1) / 2 = 0.5.
    int w = 0, h = 0;
    double cx = 0.5, cy = 0;
    if (type.body) {
        const TRect& b = *type.body;
        w = b.right - b.left;
        h = b.bottom - b.top;
        // As the component bar centres it.
        cx = (b.right + 1) / 2.0;
        cy = (b.top + b.bottom) / 2.0;
    }
    // Three grid units are added each way: a body 4 wide and 2 high gives 7 * 24 by 5 * 24, which
    // is 168 by 120 pixels.
    QImage image((w + 3) * kPictureScale, (h + 3) * kPictureScale, QImage::Format_RGB32);
    kx9::CCanvas canvas(image);
    // A new QImage has uninitialised pixels, so the whole area is filled before anything is drawn.
    canvas.SetBrushColor(0xFFFFFF);
    canvas.FillRect({0, 0, image.width(), image.height()});
    CVC vc;
    vc.m_size = kPictureScale;
    vc.m_centerX = cx;
    vc.m_centerY = cy;
    vc.UpdateVC({0, 0, image.width(), image.height()});
    // The type's common picture comes first, then the first view's own drawing over it at the same
    // origin.
    vc.PictDraw(&canvas, {0, 0}, 0, false, type.picture, 0x000000, 0, 0x000000);
    if (type.views && type.views[0].pins)
        vc.PictDraw(&canvas, {0, 0}, 0, false, type.views[0].picture, 0x000000, 0, 0x000000);
    // The + of the traces' reference beside pin 1, off the line to pin 0, towards the body.
    if (TraceFromPinOne(type) && type.pins >= 2 && type.views && type.views[0].pins) {
        const TPoint p1 = vc.GridToScreen(type.views[0].pins[1].position);
        const TPoint p0 = vc.GridToScreen(type.views[0].pins[0].position);
        // Each is -1, 0 or 1, the direction from pin 1 to pin 0 along that axis.
        const int ax = (p0.x > p1.x) - (p0.x < p1.x), ay = (p0.y > p1.y) - (p0.y < p1.y);
        const int arm = kPictureScale / 6;
        // A third of a unit (8 pixels) towards pin 0 and as much sideways. With pin 0 at a greater
        // x and the same y, ax is 1 and ay is 0, so the centre is p1 + (8, -8).
        const TPoint c{p1.x + ax * kPictureScale / 3 + ay * kPictureScale / 3,
                       p1.y + ay * kPictureScale / 3 - ax * kPictureScale / 3};
        canvas.SetPenColor(0x000000);
        canvas.SetPenWidth(2);
        canvas.MoveTo(c.x - arm, c.y);
        canvas.LineTo(c.x + arm + 1, c.y);
        canvas.MoveTo(c.x, c.y - arm);
        canvas.LineTo(c.x, c.y + arm + 1);
    }
    return image;
}

std::vector<std::pair<AnsiString, AnsiString>> HelpFolderPages(const AnsiString& sourceFolder) {
    std::vector<std::pair<AnsiString, AnsiString>> pages;
    for (const SHelpPage& page : HelpPages()) {
        if (page.file == std::string_view("index.html")) {
            // The contents are generated, so an index.html in the source folder is never read.
            pages.emplace_back(page.file, ContentsPage());
            continue;
        }
        AnsiString text = ReadSource(sourceFolder, page.file);
        static const AnsiString marker = "<!-- other words -->";
        // Only the first marker is replaced. The anchors are worked out from the page while it is
        // still whole, so the topics it already has are found wherever they stand.
        if (const auto at = text.find(marker); at != AnsiString::npos)
            text.replace(at, marker.size(), OtherWordAnchors(text));
        PutKeyRows(text);
        pages.emplace_back(page.file, std::move(text));
    }
    for (const SElemFamily& f : ElemFamilies())
        pages.emplace_back(f.file, FamilyPage(f));
    return pages;
}
