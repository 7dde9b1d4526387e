#pragma once

#include "XmlDocument.h"

#include <QLatin1StringView>

// Rows are counted in 16 bits: a result with more rows than this counts as a failed parse.
inline constexpr qsizetype kMaxResultRows = 32766;

// The container of a service result's rows: the first child of the element named ResultName
// (any case), found only along the chain of first children below the document node, pumping
// window messages at each step. Null when there is no document, no such element or it has no
// child (the worker's "Error" document, for example).
XmlNode FindResultContainer(const XmlDocument* Document, QLatin1StringView ResultName);

// True for an element; text and comments between rows are not rows.
bool IsElementNode(const XmlNode& Node);
