#pragma once
// A document whose active sheet is driven by the sheet's own mouse handlers over an image (32
// pixels per grid unit, grid (0, 0) at the top left pixel), for tests that build schematics the
// way a user does and compare what the document saves.

#include "document/Cmp.h"
#include "document/Cmps.h"
#include "document/Doc.h"
#include "gui/document/GuiDoc.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "platform/gui/Canvas.h"
#include "support/gui/SheetBox.h"
#include "values/XMLNode.h"

#include <QImage>
#include <string>
#include <vector>

namespace kx9test {

struct SheetDriver {
    CGuiDoc doc;
    QImage image{640, 480, QImage::Format_RGB32};

    SheetDriver() { Show(doc.GetSheet(-1)); }

    static void Show(CSheet* sheet) { ShowAt32Pixels(sheet); }
    CSheet* Sheet() { return doc.GetSheet(-1); }
    CCmps* Cmps() { return doc.m_doc->cmps.get(); }
    static TPoint Px(TPoint g) { return {32 * g.x, 32 * g.y}; }

    // A press at from, moves along path, the release at its end.
    void Mouse(TPoint from, const std::vector<TPoint>& path) {
        kx9::CCanvas canvas(image);
        CSheet* s = Sheet();
        s->OnLButtonDown(&canvas, Px(from));
        for (TPoint p : path)
            s->OnMouseMove(&canvas, Px(p));
        s->OnLButtonUp(&canvas, Px(path.empty() ? from : path.back()), false);
    }
    // A wire drawn in wire mode from a along path; select mode and nothing selected afterwards.
    void Wire(TPoint a, const std::vector<TPoint>& path) {
        {
            kx9::CCanvas canvas(image);
            Sheet()->SetSheetCursMode(true, &canvas, {0, 0}, 1);
        }
        Mouse(a, path);
        {
            kx9::CCanvas canvas(image);
            Sheet()->SetSheetCursMode(true, &canvas, {0, 0}, 0);
        }
        UnselectAll();
    }
    // A component of the type placed at g; the newest component, or null.
    CCmp* Place(const char* code, TPoint g) {
        Sheet()->Curs()->SetElem(code);
        Mouse(g, {});
        {
            kx9::CCanvas canvas(image);
            Sheet()->OnDblClick(&canvas, Px(g));
        }
        UnselectAll();
        return Cmps()->GetCmp(Cmps()->GetNewCmpId() - 1);
    }
    void UnselectAll() {
        kx9::CCanvas canvas(image);
        Sheet()->UnselectAll(&canvas);
    }

    // The saved components and sheets (names, views and pictures; the cursor left out, since
    // it follows the mouse).
    std::string Xml() {
        CXMLNode root("KX9");
        root.write = true;
        if (CXMLNode* cmps = root.CreateNode("Cmps")) {
            cmps->write = true;
            Cmps()->SerializeCmps(cmps);
        }
        for (int i = 0; i < doc.GetSheetCount(); ++i) {
            CXMLNode* node = root.CreateNode("Sheet");
            node->write = true;
            doc.GetSheet(i)->SerializeSheet(node);
            for (int k = node->ChildCount() - 1; k >= 0; --k)
                if (node->GetNode(k)->name == "Curs") node->DeleteNode(k);
        }
        AnsiString text;
        root.WriteToString(text);
        return text;
    }
};

} // namespace kx9test
