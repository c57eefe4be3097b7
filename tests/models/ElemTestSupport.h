#pragma once
// Components of the linked element units made through the registry, and a solver sized for
// stamping them by hand.

#include "document/Cmp.h"
#include "document/Doc.h"
#include "document/ElemSet.h"
#include "solver/Calc.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kx9test {

template <class T>
std::unique_ptr<T> MakeElem(const char* code, const char* name) {
    std::unique_ptr<CCmp> cmp = ElemSet.NewCmp(code, nullptr);
    if (!cmp) return nullptr;
    cmp->name = name;
    return std::unique_ptr<T>(static_cast<T*>(cmp.release()));
}

// Gives the pins their nodes in pin order.
inline void SetNodes(CCmp& cmp, std::vector<int> nodes) {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        cmp.nodes[i] = nodes[i];
}

class ElemCalc : public testing::Test {
protected:
    CDoc doc;
    CCalc calc{&doc};
};

} // namespace kx9test
