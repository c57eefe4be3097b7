#pragma once
// A paint box over one sheet, for tests that drive the sheet through real widget events: 32
// pixels per grid unit with grid (0, 0) at the top left pixel, so that grid point (x, y) lies
// at pixel (32 x, 32 y) and one picture unit is one pixel. Subclasses pass the events on.

#include "gui/schematic/Curs.h"
#include "gui/schematic/Pcts.h"
#include "gui/common/Preferences.h"
#include "gui/schematic/Sheet.h"
#include "gui/common/VC.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/DrawSurface.h"

#include <QColor>
#include <type_traits>
#include <utility>

namespace kx9test {

// The sheet's view set to 32 pixels per grid unit over a 640 x 480 image.
inline void ShowAt32Pixels(CSheet* sheet) {
    CVC* vc = sheet->VC();
    vc->m_size = 32;
    vc->m_centerX = 10;
    vc->m_centerY = 7.5;
    vc->UpdateVC({0, 0, 640, 480});
}

class SheetBoxBase : public kx9::CDrawSurface {
public:
    explicit SheetBoxBase(CSheet* sheet) : m_sheet(sheet) {
        SetBackground(Preferences.CirBckColor);
        resize(640, 480);
        ShowAt32Pixels(m_sheet);
        show();
        Repaint();
    }

    // Everything drawn again as the window's full repaint does.
    void Repaint() {
        ScreenImage().fill(QColor(0, 0, 0));
        kx9::CCanvas canvas(ScreenImage());
        m_sheet->DrawSheet(&canvas, -1, true);
        m_sheet->Curs()->DrawCurs(&canvas, m_sheet->VC(), true);
        if (m_sheet->Pcts()->m_linePointCount > 0)
            m_sheet->Pcts()->DrawLinePoints(&canvas, m_sheet->VC(), true);
    }

    // A repaint asked for while an event draws waits for the event's end, as the window's
    // paint event would.
    void RequestRepaint() {
        if (m_busy)
            m_pending = true;
        else
            Repaint();
    }

    // f runs with a canvas on the image, as an event of the window does; a true answer of f
    // (the sheet asking to be drawn again) or a repaint asked meanwhile repaints at the end.
    template <class F>
    bool With(F&& f) {
        m_busy = true;
        m_pending = false;
        bool result = false;
        {
            kx9::CCanvas canvas(ScreenImage());
            if constexpr (std::is_void_v<std::invoke_result_t<F, kx9::CCanvas*>>)
                std::forward<F>(f)(&canvas);
            else
                result = std::forward<F>(f)(&canvas);
            m_pending = result || m_pending;
        }
        m_busy = false;
        if (m_pending) Repaint();
        return result;
    }

protected:
    CSheet* m_sheet;

private:
    bool m_busy = false;
    bool m_pending = false;
};

} // namespace kx9test
