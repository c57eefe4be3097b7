#pragma once
// The values that expressions read from a document: components inside V(), I(), P() and S()
// during a run, component parameters (R1.R), code-block variables, trace values by name and
// the trace references {n} and {n.m} of trace expressions. This unit registers its resolver
// as the evaluator's default, so every formula of the program reads them.

#include "values/Eval.h"

// The document layer's resolver; stateless, safe for every thread.
FormulaResolver& DocumentFormulaResolver();
