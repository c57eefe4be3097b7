#pragma once
// Text labels pinned to a trace at a time (or frequency). A trace and each of
// its runs own one list; the lists travel with the document through their
// "Annotations" element.

#include "platform/Text.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CData;
class CXMLNode;

class CAnnotation {
public:
    // The default offset depends on the run's trace: analog traces place the
    // label up and left, digital and bus traces (and labels without a run) down.
    explicit CAnnotation(CData* run);

    CData* run;
    int align = -1;
    int dir = 0;
    TPoint offset;
    AnsiString text;
    double t = 0.0;
    int output = 1;
    TPoint offset_xy{-50, -50};
    TPoint offset_ed{-50, -50};
    TPoint offset_ny{-50, -50};
    TPoint offset_ni{-50, -50};
    TPoint offset_smith{-50, -50};

    // Reads or writes the eleven attributes; false only for a null node.
    bool SerializeAnnotation(CXMLNode* node);
};

class CAnnotations {
public:
    explicit CAnnotations(CData* run) : run_(run) {}
    CAnnotations(const CAnnotations&) = delete;
    CAnnotations& operator=(const CAnnotations&) = delete;

    CData* GetRun() const { return run_; }

    void ClearAnnotations() { list_.clear(); }
    int GetAnnotationsSize() const { return int(list_.size()); }
    // Null outside 0 .. size - 1.
    CAnnotation* GetAnnotationAt(int i) const;
    // Takes ownership; a null annotation is ignored.
    void AddAnnotation(std::unique_ptr<CAnnotation> a);
    // Nothing outside 0 .. size - 1.
    void RemoveAnnotationAt(int i);

    // Write direction: one "Annotation" child per annotation. Read direction:
    // every child, whatever its name, appended as a new annotation of this
    // list's run. False only for a null node.
    bool SerializeAnnotations(CXMLNode* node);

    // This list becomes a copy of the source, the copies belonging to this
    // list's run; fields survive as they survive a save and a reload.
    void CopyAnnotations(CAnnotations* source);

private:
    CData* run_;
    std::vector<std::unique_ptr<CAnnotation>> list_;
};
