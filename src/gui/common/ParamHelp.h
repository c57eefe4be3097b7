#pragma once
// What each parameter of the element models means, in a sentence, for the element pages of
// the help, and which pin is the reference of a type's voltage and current traces.

#include <string_view>

struct SElemType;

// The meaning of the parameter name of a model (model name as the model table gives it) of
// the family with the letter ('l' the net label); empty when the table has none.
std::string_view ParamMeaning(char family, std::string_view model, std::string_view name);

// How V(X) and I(X) of a component of the type are counted; empty when its traces are not
// those of its first two pins.
std::string_view TraceReference(const SElemType& type);
// The type's V(X) is pin 1's potential minus pin 0's: its picture marks pin 1 with a +.
bool TraceFromPinOne(const SElemType& type);
