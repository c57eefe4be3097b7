#pragma once
// The GUI side of one analysis of a document: readies its stored run, draws its graph and
// applies new preferences. The drawing belongs to the graph windows.

#include <chrono>

class CGuiDoc;

class CGuiTran {
public:
    CGuiTran(CGuiDoc* doc, bool transient) : m_doc(doc), m_transient(transient) {}
    virtual ~CGuiTran() = default;

    bool IsTransient() const { return m_transient; }
    CGuiDoc* Doc() const { return m_doc; }
    virtual void CreateRun() {}
    virtual void DrawTran(bool) {}
    virtual void DataChanged() {}
    virtual void NewPrefs(bool) {}

    // When the next live status is due; set before a worker starts.
    std::chrono::steady_clock::time_point next_status{};

private:
    CGuiDoc* m_doc;
    bool m_transient;
};
