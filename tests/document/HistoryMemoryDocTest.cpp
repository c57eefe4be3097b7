// A stored document whose delay or line cannot get the memory of its history's first chunk:
// the run stops with the component's message instead of losing the wave.

#include "document/Doc.h"
#include "document/FailingAlloc.h"
#include "solver/Delay.h"
#include "support/DocRunner.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace history_memory_doc_test {

namespace {

using namespace kx9test;

// Two lines of 1 us, one of no delay and the delay D1 with an initial condition.
const std::string kHistoryMemoryDoc = KX9_TEST_DATA_DIR "/../../models/data/LineStep.kx9";

struct HistoryMemoryCase {
    bool two_values; // a line's history of two waves, else the delay's of one value
    const char* error;
};

class HistoryMemoryDocument : public testing::TestWithParam<HistoryMemoryCase> {};

TEST_P(HistoryMemoryDocument, FailedChunkStopsTheRunWithTheComponentsMessage) {
    std::string warnings;
    std::unique_ptr<CDoc> doc = LoadDocument(kHistoryMemoryDoc, warnings);
    ASSERT_TRUE(doc) << warnings;
    // The delay writes its IC at the start and the lines their first waves at the first point;
    // the delay's chunk is the smaller, so the first allocation of a line's chunk size is the
    // first line's.
    const CDelay history(GetParam().two_values);
    FailNextAllocationFrom(std::size_t(history.ChunkBytes()));
    const RunResult r = RunDoc(*doc);
    FailNextAllocationFrom(0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, std::string("Transient error:\nt=0\n") + GetParam().error) << r.error;
    // The same document runs when the memory is there.
    const RunResult again = RunDoc(*doc);
    EXPECT_TRUE(again.ok) << again.error;
}

INSTANTIATE_TEST_SUITE_P(Histories, HistoryMemoryDocument,
                         testing::Values(HistoryMemoryCase{false, "D1 : No enough memory\n"},
                                         HistoryMemoryCase{true, "X1 : No enough memory\n"}));

} // namespace

} // namespace history_memory_doc_test
