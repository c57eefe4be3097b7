#pragma once
// The data texts of the data text editor (EditPWLStringsForm), without a widget: a value text
// of kinds 4 to 7 as lines of "x,y" pairs and back, the sort of those pairs, a kind 8 text as
// the cells of a grid over the X and Y lists and back, and the points the plot reads. Value
// texts are read with parse_params, as the elements read them; the lines as comma text.

#include "platform/Text.h"

#include <vector>

// The values of a text split as comma text: at commas, blanks and line breaks, a value in
// double quotes holding them.
std::vector<AnsiString> PwlDataValues(const AnsiString& text);

// The items of a value text as the elements read them (parse_params).
std::vector<AnsiString> PwlDataItems(const AnsiString& text);

// The items of a value text, two by two, one line per pair ("x,y", each quoted as comma text
// where it must be); a last odd item stands alone.
std::vector<AnsiString> PwlDataLines(const AnsiString& text);

// The values joined by commas so that parse_params gives them back: a value with blanks or
// commas in double quotes, as one that would take the next values in (an open bracket, an
// "=", an empty value). False, with message, for a value that holds a double quote and reads
// back only in quotes.
bool JoinPwlDataValues(const std::vector<AnsiString>& values, AnsiString& text,
                       AnsiString& message);

// The pairs of the lines sorted by their x (the first of equal x first); a first pair whose x
// is no number is a heading and stays first. False, the lines unchanged, with message for an x
// that is no number or an odd count of values (the last one has no pair).
bool SortPwlDataLines(std::vector<AnsiString>& lines, AnsiString& message);

// Kind 8: the heads of the columns (the X list) and the rows (the Y list), at least one each
// (empty heads where a list is empty), and the cells row by row, "0" where the text has none.
struct PwlDataGrid {
    std::vector<AnsiString> xHeads, yHeads;
    std::vector<AnsiString> cells; // yHeads.size() rows of xHeads.size() cells
};
PwlDataGrid ReadPwlDataGrid(const AnsiString& text, const AnsiString& xText,
                            const AnsiString& yText);

// A point of the plot.
struct PwlDataPoint {
    double x = 0.0, y = 0.0;
};
// The items read in pairs (x, y), a missing last y 0; a first pair whose x is no number is
// skipped (a heading). False with the reader's message for any other item that is no number.
bool ReadPwlDataPoints(const std::vector<AnsiString>& items, std::vector<PwlDataPoint>& points,
                       AnsiString& message);
