// Writing and reading a document-sized XML tree: 5000 components with a
// dozen attributes each, as a file text and as a one-line text.

#include "values/XMLNode.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace {

// Builds one synthetic component tree and times three uses of it: writing it out as lines, parsing
// it back from a single string, and walking it through the read accessors. Each timing builds its
// tree before the loop starts, so construction is not counted. The tree's values follow from the
// component index, so every run works on the same data.
void BuildTree(CXMLNode& root, int components) {
    CXMLNode* cmps = root.CreateNode("Cir")->CreateNode("Cmps");
    for (int i = 0; i < components; ++i) {
        CXMLNode* cmp = cmps->CreateNode("Cmp");
        cmp->CreateAttribute("type", "R");
        cmp->CreateAttribute("name", "R" + std::to_string(i + 1));
        cmp->CreateAttributeInt("id", i + 1);
        cmp->CreateAttributeDouble("R", 1000.0 + i);
        cmp->CreateAttributeSafe("R_str", "=Rload*" + std::to_string(i));
        cmp->CreateAttributeBool("show", i % 2 == 0);
        // Gives p0 to p5 as multiples of the index: i = 3 stores 0, 3, 6, 9, 12, 15.
        for (int k = 0; k < 6; ++k)
            cmp->CreateAttributeInt("p" + std::to_string(k), k * i);
        cmp->CreateNode("Pin")->CreateAttributePoint("pos", TPoint{i, -i});
    }
}

void BM_WriteToList(benchmark::State& state) {
    CXMLNode root("KX9");
    BuildTree(root, int(state.range(0)));
    for (auto _ : state) {
        // A new list each pass, so filling and releasing it are both timed.
        TStringList lines;
        root.WriteToList(&lines, 0);
        benchmark::DoNotOptimize(lines.Count());
    }
}

void BM_ExecuteNode(benchmark::State& state) {
    CXMLNode root("KX9");
    BuildTree(root, int(state.range(0)));
    AnsiString text;
    root.WriteToString(text);
    for (auto _ : state) {
        // A new root each pass keeps one parse from adding to the tree of the one before.
        auto back = std::make_unique<CXMLNode>();
        benchmark::DoNotOptimize(back->ExecuteNode(text, 0));
        state.PauseTiming(); // releasing the tree is not reading it
        back.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

void BM_ReadAccessors(benchmark::State& state) {
    CXMLNode root("KX9");
    BuildTree(root, int(state.range(0)));
    root.write = false;
    for (auto _ : state) {
        double sum = 0;
        CXMLNode* cmps = root.Node("Cir")->Node("Cmps");
        // The walk steps on through cmps itself, so no other lookup on cmps may come between the
        // steps.
        for (CXMLNode* c = cmps->Node("Cmp"); c; c = cmps->GetNextNode())
            sum += c->AttributeDouble("R", 0) + c->AttributeInt("p5", 0);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_WriteToList)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteNode)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAccessors)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
