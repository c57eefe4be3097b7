/*
 * Keeps a run's list of labels and moves it to and from XML. One attribute routine serves both
 * directions, the node's write flag choosing between them for the list. Copying is built on the
 * same pair: the source is written to a scratch node that the target then reads back.
 */
#include "solver/Annotations.h"

#include "document/Trace.h"
#include "solver/Data.h"
#include "values/XMLNode.h"

#include <new>

CAnnotation::CAnnotation(CData* owner) : run(owner) {
    const bool analog = run && run->trace && run->trace->mode == 0;
    offset = analog ? TPoint{-50, -50} : TPoint{-30, 30};
}

bool CAnnotation::SerializeAnnotation(CXMLNode* node) {
    if (!node) return false;
    // Each current value is passed in and the result stored back, so one call per field serves
    // reading and writing.
    align = node->AttributeInt("align", align);
    dir = node->AttributeInt("dir", dir);
    node->AttributePoint("offset", offset);
    text = node->AttributeSafe("txt", text);
    t = node->AttributeDouble("t", t);
    output = node->AttributeInt("output", output);
    node->AttributePoint("offset_xy", offset_xy);
    node->AttributePoint("offset_ed", offset_ed);
    node->AttributePoint("offset_ny", offset_ny);
    node->AttributePoint("offset_ni", offset_ni);
    node->AttributePoint("offset_smith", offset_smith);
    return true;
}

CAnnotation* CAnnotations::GetAnnotationAt(int i) const {
    return i >= 0 && i < int(list_.size()) ? list_[std::size_t(i)].get() : nullptr;
}

void CAnnotations::AddAnnotation(std::unique_ptr<CAnnotation> a) {
    if (a) list_.push_back(std::move(a));
}

void CAnnotations::RemoveAnnotationAt(int i) {
    // Destroys the annotation, so pointers to it from GetAnnotationAt dangle; later indexes move
    // down by one.
    if (i >= 0 && i < int(list_.size())) list_.erase(list_.begin() + i);
}

bool CAnnotations::SerializeAnnotations(CXMLNode* node) {
    if (!node) return false;
    if (node->write) {
        for (const auto& a : list_) a->SerializeAnnotation(node->CreateNode("Annotation"));
        return true;
    }
    for (int i = 0;; ++i) {
        CXMLNode* child = node->GetNode(i);
        if (!child) break;
        std::unique_ptr<CAnnotation> a(new (std::nothrow) CAnnotation(run_));
        if (!a) continue; // skipped; the others are still read
        a->SerializeAnnotation(child);
        list_.push_back(std::move(a));
    }
    return true;
}

void CAnnotations::CopyAnnotations(CAnnotations* source) {
    // A list copied onto itself stays as it is.
    if (source == this) return;
    // Cleared before the source is checked: a null or empty source leaves this list empty.
    ClearAnnotations();
    if (!source || source->list_.empty()) return;
    CXMLNode scratch("Annotations");
    scratch.write = true;
    if (!source->SerializeAnnotations(&scratch)) return;
    // Switched to reading, the same node yields annotations built with this list's run_.
    scratch.write = false;
    SerializeAnnotations(&scratch);
}
