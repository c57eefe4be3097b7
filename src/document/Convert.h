#pragma once
// Upgrading documents of format versions 1 and 2 to version 3, as XML trees, in place, before
// any reader of the document body sees them. Only the tree is touched: no component or trace
// objects are made.

#include "platform/Text.h"

class CXMLNode;

// The conversion's message: emptied when a conversion starts; after a failure the reason, after
// a success the notes of the component rules, one line each. One text per thread, since
// subcircuit files are converted on analysis threads too.
extern thread_local AnsiString ConvertToVer3_str;

// Converts the document below root (the root element as read from a file). converted becomes
// true as soon as an old document is found, whatever the outcome. True: the tree is in
// version-3 layout (converted false: it already was, and nothing changed). False: the reason is
// in ConvertToVer3_str and the tree may be partly changed.
bool ConvertToVer3(CXMLNode* root, bool& converted);

// The component rules on every child of a "Cmps" element; false when, and just when, the
// conversion of an attached subcircuit document fails. Null gives true.
bool ConvertCmpsToVer3(CXMLNode* cmps);

// The picture rules on every child of a sheet's "Pcts" element; always true.
bool ConvertPctsToVer3(CXMLNode* pcts);

// The trace rules on every child of a "Traces" element, in the transient or the AC variant;
// always true, also for null.
bool ConvertTracesToVer3(CXMLNode* traces, bool transient);
