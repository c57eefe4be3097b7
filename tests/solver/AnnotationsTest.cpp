/*
 * Checks the annotations of a solver run: their defaults, their way through an XML node and back,
 * copying, removal, and the hand-over to the trace when the run is deleted. SerializeAnnotations
 * works in both directions, writing or reading by the node's write flag, which the tests switch
 * off before they read. A list takes ownership of what is added and hands out plain pointers. Each
 * annotation also points to its run, whose trace decides the default offset.
 */
#include "solver/Annotations.h"

#include "document/Trace.h"
#include "solver/Data.h"
#include "values/XMLNode.h"

#include <gtest/gtest.h>

#include <memory>

namespace annotations_test {

namespace {

// The run may be null; the annotation then has no trace to take its offset from. The caller owns
// the result until it is moved into a list.
std::unique_ptr<CAnnotation> Make(CData* run, const char* text, double t) {
    auto a = std::make_unique<CAnnotation>(run);
    a->text = text;
    a->t = t;
    return a;
}

TEST(Annotations, DefaultOffsetFollowsTheTraceMode) {
    CTrace analog;
    CTrace digital;
    digital.mode = 1;
    CData a(&analog), d(&digital);
    // The constructor reaches the mode through the run's trace: the mode of a new trace gives
    // {-50, -50}, mode 1 gives {-30, 30}, and so does a missing run.
    EXPECT_EQ(CAnnotation(&a).offset, (TPoint{-50, -50}));
    EXPECT_EQ(CAnnotation(&d).offset, (TPoint{-30, 30}));
    EXPECT_EQ(CAnnotation(nullptr).offset, (TPoint{-30, 30}));
    CAnnotation plain(&a);
    EXPECT_EQ(plain.align, -1);
    EXPECT_EQ(plain.output, 1);
    EXPECT_EQ(plain.offset_smith, (TPoint{-50, -50}));
}

TEST(Annotations, EveryFieldSurvivesAWriteAndARead) {
    CTrace trace;
    CData run(&trace);
    CAnnotations list(&run);
    // The text holds quotes, angle brackets and a line break, which XML must escape to give them
    // back unchanged. The six offsets all differ, so that two of them swapped would show.
    auto a = Make(&run, "a \"quoted\" <text>,\r\nsecond line", 2.5e-3);
    a->align = 3;
    a->dir = 2;
    a->offset = {7, -8};
    a->output = 0;
    a->offset_xy = {1, 2};
    a->offset_ed = {3, 4};
    a->offset_ny = {5, 6};
    a->offset_ni = {-7, -9};
    a->offset_smith = {11, 12};
    list.AddAnnotation(std::move(a));
    // An annotation with an empty text still counts and must come back as the second child.
    list.AddAnnotation(Make(&run, "", 1.0));

    CXMLNode node("Annotations");
    ASSERT_TRUE(list.SerializeAnnotations(&node));
    ASSERT_NE(node.GetNode(0), nullptr);
    EXPECT_EQ(node.GetNode(0)->name, "Annotation");
    EXPECT_EQ(node.GetNode(2), nullptr);

    // The node just written becomes the source; its children stay in place, so it can be read more
    // than once.
    node.write = false;
    CAnnotations back(&run);
    ASSERT_TRUE(back.SerializeAnnotations(&node));
    ASSERT_EQ(back.GetAnnotationsSize(), 2);
    const CAnnotation& r = *back.GetAnnotationAt(0);
    EXPECT_EQ(r.text, "a \"quoted\" <text>,\r\nsecond line");
    EXPECT_EQ(r.t, 2.5e-3);
    EXPECT_EQ(r.align, 3);
    EXPECT_EQ(r.dir, 2);
    EXPECT_EQ(r.offset, (TPoint{7, -8}));
    EXPECT_EQ(r.output, 0);
    EXPECT_EQ(r.offset_xy, (TPoint{1, 2}));
    EXPECT_EQ(r.offset_ed, (TPoint{3, 4}));
    EXPECT_EQ(r.offset_ny, (TPoint{5, 6}));
    EXPECT_EQ(r.offset_ni, (TPoint{-7, -9}));
    EXPECT_EQ(r.offset_smith, (TPoint{11, 12}));
    // The pointer is not taken from the node: it is the run of the list that reads.
    EXPECT_EQ(r.run, &run);

    // Reading appends to what the list holds.
    ASSERT_TRUE(back.SerializeAnnotations(&node));
    EXPECT_EQ(back.GetAnnotationsSize(), 4);
}

TEST(Annotations, EmptyListsAndNullNodes) {
    CAnnotations list(nullptr);
    CXMLNode node("Annotations");
    ASSERT_TRUE(list.SerializeAnnotations(&node));
    EXPECT_EQ(node.GetNode(0), nullptr); // an empty list writes no child
    node.write = false;
    ASSERT_TRUE(list.SerializeAnnotations(&node));
    EXPECT_EQ(list.GetAnnotationsSize(), 0);
    // A null node is reported as a failure, unlike a node without children, which reads as an
    // empty list.
    EXPECT_FALSE(list.SerializeAnnotations(nullptr));
    CAnnotation a(nullptr);
    EXPECT_FALSE(a.SerializeAnnotation(nullptr));
}

TEST(Annotations, MissingOffsetKeepsTheDefaultOfTheRunsTrace) {
    CXMLNode node("Annotations");
    // Only the text is given, so the offset must come from the constructor, which sees mode 2
    // through the list's run.
    node.CreateNode("Annotation")->CreateAttributeSafe("txt", "x");
    node.write = false;
    CTrace bus;
    bus.mode = 2;
    CData busRun(&bus);
    CAnnotations list(&busRun);
    ASSERT_TRUE(list.SerializeAnnotations(&node));
    ASSERT_EQ(list.GetAnnotationsSize(), 1);
    EXPECT_EQ(list.GetAnnotationAt(0)->offset, (TPoint{-30, 30}));
    EXPECT_EQ(list.GetAnnotationAt(0)->text, "x");
}

TEST(Annotations, CopyKeepsTwelveDigitsAndBelongsToTheTarget) {
    CTrace digital;
    digital.mode = 1;
    CData runA(nullptr), runB(&digital);
    CAnnotations src(&runA), dst(&runB);
    auto a = Make(&runA, "t", 1.23456789012345);
    a->offset = {1, 1};
    src.AddAnnotation(std::move(a));
    dst.AddAnnotation(Make(&runB, "old", 0.0));
    dst.CopyAnnotations(&src);
    ASSERT_EQ(dst.GetAnnotationsSize(), 1);
    // The time is rounded to twelve significant digits on the way: 1.23456789012345 arrives as
    // 1.23456789012.
    EXPECT_EQ(dst.GetAnnotationAt(0)->t, 1.23456789012);
    EXPECT_EQ(dst.GetAnnotationAt(0)->run, &runB);
    EXPECT_EQ(dst.GetAnnotationAt(0)->text, "t");

    CAnnotations empty(nullptr);
    // A copy replaces the target's contents, so an empty source leaves the target empty.
    dst.CopyAnnotations(&empty);
    EXPECT_EQ(dst.GetAnnotationsSize(), 0);
}

// Copying a list onto itself used to empty it before reading it back.
TEST(Annotations, CopyingAListOntoItselfChangesNothing) {
    CAnnotations list(nullptr);
    list.AddAnnotation(Make(nullptr, "one", 1.0));
    list.AddAnnotation(Make(nullptr, "two", 2.0));
    CAnnotation* first = list.GetAnnotationAt(0);
    list.CopyAnnotations(&list);
    ASSERT_EQ(list.GetAnnotationsSize(), 2);
    // The same object, not an equal one made anew: pointers to the annotations stay valid.
    EXPECT_EQ(list.GetAnnotationAt(0), first);
    EXPECT_EQ(list.GetAnnotationAt(1)->text, "two");
}

TEST(Annotations, RemoveAndOutOfRange) {
    CAnnotations list(nullptr);
    for (const char* s : {"a", "b", "c"}) list.AddAnnotation(Make(nullptr, s, 0.0));
    // A null annotation is not stored and index 7 removes nothing, so three added less one removed
    // leaves two, with "c" moved from index 2 to 1.
    list.AddAnnotation(nullptr);
    list.RemoveAnnotationAt(1);
    list.RemoveAnnotationAt(7);
    ASSERT_EQ(list.GetAnnotationsSize(), 2);
    EXPECT_EQ(list.GetAnnotationAt(1)->text, "c");
    EXPECT_EQ(list.GetAnnotationAt(2), nullptr);
    EXPECT_EQ(list.GetAnnotationAt(-1), nullptr);
    list.ClearAnnotations();
    EXPECT_EQ(list.GetAnnotationsSize(), 0);
}

TEST(Annotations, DeletingTheCurrentRunHandsItsAnnotationsToTheTrace) {
    CTrace trace;
    trace.annotations->AddAnnotation(Make(nullptr, "old", 0.0));
    auto run = std::make_unique<CData>(&trace);
    trace.current_run = run.get();
    run->annotations->AddAnnotation(Make(run.get(), "new", 4.0));
    // The run is destroyed while the trace still names it as current, which is what passes its
    // list on. "new" takes the place of "old", and its run pointer becomes null because the run is
    // gone.
    run.reset();
    // The run no longer exists, so the trace must not keep its address.
    trace.current_run = nullptr;
    ASSERT_EQ(trace.annotations->GetAnnotationsSize(), 1);
    EXPECT_EQ(trace.annotations->GetAnnotationAt(0)->text, "new");
    EXPECT_EQ(trace.annotations->GetAnnotationAt(0)->run, nullptr);

    // A stored run leaves the trace's list alone.
    auto stored = std::make_unique<CData>(&trace);
    stored->annotations->AddAnnotation(Make(stored.get(), "stored", 1.0));
    stored.reset();
    EXPECT_EQ(trace.annotations->GetAnnotationAt(0)->text, "new");
}

} // namespace

} // namespace annotations_test
