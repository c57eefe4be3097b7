#pragma once
// What a user sees wrong in a dialog's layout: two visible controls that overprint each
// other, or a text that does not fit the control that shows it. LayoutFaults walks the
// dialog's visible children and names each fault; CLargerAppFont makes the application's font
// 1.5 times larger while it lives, as a desktop with a larger font would; ExpectLaidOut shows
// a dialog made afresh and fails with each fault.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kx9test {

class CLargerAppFont {
public:
    explicit CLargerAppFont(double factor = 1.5) : m_old(QApplication::font()) {
        QFont f = m_old;
        if (f.pointSizeF() > 0)
            f.setPointSizeF(f.pointSizeF() * factor);
        else
            f.setPixelSize(int(f.pixelSize() * factor + 0.5));
        QApplication::setFont(f);
    }
    ~CLargerAppFont() { QApplication::setFont(m_old); }
    CLargerAppFont(const CLargerAppFont&) = delete;
    CLargerAppFont& operator=(const CLargerAppFont&) = delete;

private:
    QFont m_old;
};

namespace dialog_layout_detail {

inline std::string Name(const QWidget* w) {
    std::string name = w->metaObject()->className();
    if (!w->objectName().isEmpty()) name += " " + w->objectName().toStdString();
    if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty())
        name += " \"" + l->text().toStdString() + "\"";
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        name += " \"" + b->text().toStdString() + "\"";
    return name;
}

inline std::string Text(const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
}

// Controls that draw their own inside (an edit, a list, a tab row) count as one piece; the
// pages of a tab control count through their own controls.
inline bool IsWhole(const QWidget* w) {
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractButton*>(w);
}

inline void Collect(const QWidget* top, const QWidget* w, std::vector<const QWidget*>& out) {
    for (const QObject* o : w->children()) {
        auto* child = qobject_cast<const QWidget*>(o);
        if (!child || child->isWindow() || !child->isVisibleTo(top)) continue;
        // The stack of a tab control lies under the frame that its tabs overlap by design.
        if (!qobject_cast<const QStackedWidget*>(child) ||
            !qobject_cast<const QTabWidget*>(child->parentWidget()))
            out.push_back(child);
        if (!IsWhole(child)) Collect(top, child, out);
    }
}

inline bool IsAncestor(const QWidget* a, const QWidget* b) {
    for (const QWidget* p = b->parentWidget(); p; p = p->parentWidget())
        if (p == a) return true;
    return false;
}

// The part of a control that its text needs beyond the text itself.
inline bool TextFits(const QWidget* w, std::string* why) {
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap()) {
            const int h = label->heightForWidth(label->width());
            if (h > label->height()) {
                *why = "needs " + std::to_string(h) + " rows at its width";
                return false;
            }
            return true;
        }
        const QSize hint = label->sizeHint();
        if (hint.width() > label->width() || hint.height() > label->height()) {
            *why = "needs " + std::to_string(hint.width()) + "x" + std::to_string(hint.height());
            return false;
        }
        return true;
    }
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w)) {
        const auto* b = static_cast<const QAbstractButton*>(w);
        if (b->text().isEmpty()) return true;
        // A tool bar's picture button shows its text only as its tool tip.
        if (auto* tool = qobject_cast<const QToolButton*>(w);
            tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return true;
        // A text of several lines needs its widest line and a line height each.
        const QStringList lines = b->text().split('\n');
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, fm.horizontalAdvance(line));
        const int width = widest + 8, height = fm.height() * int(lines.size()) + 4;
        if (width > b->width() || height > b->height()) {
            *why = "its text needs " + std::to_string(width) + "x" + std::to_string(height);
            return false;
        }
        return true;
    }
    // A combo box shows the whole of its value, in its edit or in its field beside the arrow.
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        const QString text = combo->isEditable() && combo->lineEdit() ? combo->lineEdit()->text()
                                                                      : combo->currentText();
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        const int width = fm.horizontalAdvance(text) + 4;
        if (!text.isEmpty() && width > field.width()) {
            *why = "its text \"" + text.toStdString() + "\" needs " + std::to_string(width) +
                   " pixels of " + std::to_string(field.width());
            return false;
        }
    }
    // A list's or table's header shows each of its column titles whole.
    if (auto* view = qobject_cast<const QAbstractItemView*>(w)) {
        const QHeaderView* header = nullptr;
        if (auto* table = qobject_cast<const QTableView*>(w)) header = table->horizontalHeader();
        if (auto* tree = qobject_cast<const QTreeView*>(w)) header = tree->header();
        if (header && header->isVisibleTo(view) && view->model()) {
            const QFontMetrics hm(header->font());
            const int margin =
                2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                const QString title =
                    view->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
                const int width = hm.horizontalAdvance(title) + margin;
                // The part of the section that the view shows.
                const int shown =
                    std::min(header->sectionViewportPosition(i) + header->sectionSize(i),
                             header->viewport()->width()) -
                    std::max(0, header->sectionViewportPosition(i));
                if (!title.isEmpty() && width > shown) {
                    *why = "column title \"" + title.toStdString() + "\" needs " +
                           std::to_string(width) + " pixels of " + std::to_string(shown);
                    return false;
                }
            }
        }
    }
    // An edit shows the whole of the value it was given.
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        const int width = fm.horizontalAdvance(edit->text()) + 8;
        if (width > edit->width()) {
            *why = "its text needs " + std::to_string(width) + " pixels";
            return false;
        }
    }
    // A tab row shows every tab within itself; its least size only makes room for scroll
    // buttons.
    if (auto* tabs = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (!tabs->rect().contains(tabs->tabRect(i))) {
                *why = "tab " + std::to_string(i) + " lies outside it";
                return false;
            }
        return true;
    }
    // Check boxes, edits, lists: what their style says they need at the least.
    const QSize least =
        qobject_cast<const QAbstractButton*>(w) ? w->sizeHint() : w->minimumSizeHint();
    if (least.isValid() && (least.width() > w->width() || least.height() > w->height())) {
        *why = "needs " + std::to_string(least.width()) + "x" + std::to_string(least.height());
        return false;
    }
    return true;
}

} // namespace dialog_layout_detail

// The faults of a shown dialog, one text each; empty when none.
inline std::vector<std::string> LayoutFaults(const QWidget* dialog) {
    using namespace dialog_layout_detail;
    std::vector<const QWidget*> widgets;
    Collect(dialog, dialog, widgets);
    std::vector<std::string> faults;
    auto area = [dialog](const QWidget* w) {
        return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size());
    };
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const QWidget* a = widgets[i];
        const QRect ra = area(a);
        if (!dialog->rect().contains(ra))
            faults.push_back(Name(a) + " " + Text(ra) + " reaches out of the dialog " +
                             Text(dialog->rect()));
        std::string why;
        if (!TextFits(a, &why)) faults.push_back(Name(a) + " " + Text(ra) + " is clipped: " + why);
        for (std::size_t j = i + 1; j < widgets.size(); ++j) {
            const QWidget* b = widgets[j];
            if (IsAncestor(a, b) || IsAncestor(b, a)) continue;
            const QRect rb = area(b);
            if (ra.intersects(rb))
                faults.push_back(Name(a) + " " + Text(ra) + " overlaps " + Name(b) + " " +
                                 Text(rb));
        }
    }
    return faults;
}

struct SDialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    QSize least;                             // the client size the dialog keeps at the least
    std::function<void(QDialog*)> then = {}; // what the user does in the shown dialog
};

inline void ExpectLaidOut(const SDialogCase& c, const char* font) {
    SCOPED_TRACE(std::string(c.name) + " at the " + font + " font");
    const std::unique_ptr<QDialog> dialog = c.make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    if (c.then) c.then(dialog.get());
    QCoreApplication::processEvents();
    EXPECT_GE(dialog->width(), c.least.width());
    EXPECT_GE(dialog->height(), c.least.height());
    for (const std::string& fault : LayoutFaults(dialog.get()))
        ADD_FAILURE() << fault;
}

// Every case at the default font, then at a font 1.5 times larger.
template <std::size_t N>
void ExpectLaidOutAtBothFonts(const SDialogCase (&cases)[N]) {
    for (const SDialogCase& c : cases)
        ExpectLaidOut(c, "default");
    const CLargerAppFont larger;
    for (const SDialogCase& c : cases)
        ExpectLaidOut(c, "larger");
}

} // namespace kx9test
