#pragma once
// The saved settings of one window of a document: kind 0 schematic, 1 transient, 9 AC. The
// graph windows fill in the scale record and their switches.

#include "gui/analysis/Scale.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>

class CWinSettings {
public:
    explicit CWinSettings(int kind) : scale(std::make_unique<CScale>(kind)), m_kind(kind) {}
    virtual ~CWinSettings() = default;

    int Kind() const { return m_kind; }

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
