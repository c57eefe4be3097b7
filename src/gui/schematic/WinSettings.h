#pragma once
// The saved settings of one window of a document: kind 0 schematic, 1 transient, 9 AC. The
// graph windows fill in the scale record and their switches.

#include "gui/analysis/Scale.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>

class CXMLNode;
class QWidget;

class CWinSettings {
public:
    explicit CWinSettings(int kind) : scale(std::make_unique<CScale>(kind)), m_kind(kind) {}
    virtual ~CWinSettings() = default;

    int Kind() const { return m_kind; }

    // Reads or writes the settings inside node, by its direction: "Win" with "visible" and its
    // child "Normal" with the placement; the graph kinds add "Attributes". An absent element
    // or attribute leaves the value as it was. False for a null node.
    bool SerializeWinSettings(CXMLNode* node);
    // Takes whether the window exists, and its state and normal placement, from form.
    void GetWinSettings(QWidget* form);

    TRect placement{10, 10, 510, 410};
    std::int32_t state = 0; // 0 normal, 1 minimised, 2 maximised
    bool open = false;
    bool numbers = true;
    bool names = true;
    bool vert_grid = true;
    bool hor_grid = true;
    std::unique_ptr<CScale> scale; // the axis scales, of the window's kind

private:
    int m_kind;
};
