#include "gui/analysis/GraphWinBase.h"

#include "gui/analysis/WinSettings.h"
#include "gui/schematic/GuiDoc.h"
#include "gui/schematic/Preferences.h"
#include "platform/gui/Canvas.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <cstdlib>

TRect GraphDrawingLimits() {
    QRect desk(0, 0, 2000, 2000);
    if (const QScreen* s = QGuiApplication::primaryScreen()) desk = s->virtualGeometry();
    return {desk.left() - 10 * desk.width(), desk.top() - 10 * desk.height(),
            desk.left() + 10 * desk.width(), desk.top() + 10 * desk.height()};
}

int SetupGraphCanvas(kx9::CCanvas* canvas, TRect rect) {
    canvas->SetBrushColor(Preferences.TranBckColor);
    canvas->SetPenColor(Preferences.TranGridColor);
    canvas->SetPenWidth(1);
    canvas->SetPenStyle(kx9::PenStyle::Solid);
    canvas->SetFont(Preferences.TranFont, 2 * Preferences.TranFont.size);
    canvas->FillRect(rect);
    return std::abs(canvas->FontHeight()) + 2;
}

TGraphPaintBox::TGraphPaintBox(QWidget* parent) : QWidget(parent) {
    setObjectName("PaintBox");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraphPaintBox::paintEvent(QPaintEvent*) {
    if (on_paint) on_paint();
    if (!image) return;
    QPainter p(this);
    p.drawImage(0, 0, *image);
}

TGraphWinBase::TGraphWinBase(QMdiArea*, CGuiDoc* doc, CWinSettings* settings)
    : QWidget(nullptr), m_doc(doc), m_winSettings(settings) {}

TGraphWinBase::~TGraphWinBase() {
    // A window the document deletes leaves its empty frame behind unless it goes too.
    if (m_sub) {
        m_sub->setWidget(nullptr);
        m_sub->deleteLater();
        m_sub = nullptr;
    }
}

void TGraphWinBase::Embed(QMdiArea* area) {
    if (!area) return;
    m_sub = area->addSubWindow(this);
}

void TGraphWinBase::ShowNormal() {
    QWidget* f = Form();
    if (f->isMinimized()) f->showNormal();
    f->show();
    if (m_sub && m_sub->mdiArea()) m_sub->mdiArea()->setActiveSubWindow(m_sub);
}

void TGraphWinBase::CloseWindow() {
    // The document deletes the window after this call.
    m_closedByDoc = true;
    if (m_winSettings) m_winSettings->GetWinSettings(Form());
}

QWidget* TGraphWinBase::Form() {
    return m_sub ? static_cast<QWidget*>(m_sub) : this;
}

void TGraphWinBase::closeEvent(QCloseEvent* event) {
    event->accept();
    if (m_closedByDoc || !m_doc) return;
    if (m_winSettings) m_winSettings->GetWinSettings(Form());
    CGuiDoc* doc = m_doc;
    m_doc = nullptr;
    m_closedByDoc = true;
    // The document lets go of the window, which then deletes itself with its frame.
    doc->DestroyGuiDocForm(m_winSettings);
    if (m_sub) {
        QMdiSubWindow* sub = m_sub;
        m_sub = nullptr;
        sub->deleteLater();
    } else {
        deleteLater();
    }
}
